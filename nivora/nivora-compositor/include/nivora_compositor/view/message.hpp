// AnyMsg: an application message with its type erased, so that mounting,
// painting, hit testing and animation compile once for every application.
//
// A message enters the compositor typed (View<Msg> builders), travels as an
// AnyMsg, and is cast back to Msg by the runtime when it is dispatched. Copying
// an AnyMsg copies the message (the copy constructor of Msg); moving it moves
// the pointer. Casting to the wrong type is a program fault.
#pragma once

#include <type_traits>
#include <utility>

#include "plat/base/invariant.hpp"

namespace nivora_compositor::view {

class AnyMsg {
 public:
  AnyMsg() = delete;

  template <class M>
    requires(!std::is_same_v<std::remove_cvref_t<M>, AnyMsg>)
  explicit AnyMsg(M&& msg) : value_(new std::remove_cvref_t<M>(std::forward<M>(msg))), ops_(&ops_for<std::remove_cvref_t<M>>) {
    static_assert(std::is_copy_constructible_v<std::remove_cvref_t<M>>, "a message type must be copyable");
  }

  AnyMsg(const AnyMsg& other)
      : value_(other.value_ ? other.ops_->clone(other.value_) : nullptr), ops_(other.ops_) {}
  AnyMsg(AnyMsg&& other) noexcept : value_(std::exchange(other.value_, nullptr)), ops_(other.ops_) {}
  AnyMsg& operator=(const AnyMsg& other) {
    if (this != &other) *this = AnyMsg(other);
    return *this;
  }
  AnyMsg& operator=(AnyMsg&& other) noexcept {
    std::swap(value_, other.value_);
    std::swap(ops_, other.ops_);
    return *this;
  }
  ~AnyMsg() {
    if (value_) ops_->destroy(value_);
  }

  // Whether the message is of type M.
  template <class M>
  [[nodiscard]] bool holds() const noexcept {
    return ops_ == &ops_for<M>;
  }
  // The message as M; nullptr when it holds another type (or was moved from).
  template <class M>
  [[nodiscard]] const M* get() const noexcept {
    return holds<M>() && value_ ? static_cast<const M*>(value_) : nullptr;
  }
  // A copy of the message as M; the type must match.
  template <class M>
  [[nodiscard]] M as() const& {
    const M* m = get<M>();
    INVARIANT(m != nullptr, "message of the application's type");
    return *m;
  }
  // The message moved out as M; the type must match.
  template <class M>
  [[nodiscard]] M as() && {
    INVARIANT(get<M>() != nullptr, "message of the application's type");
    return std::move(*static_cast<M*>(value_));
  }

 private:
  struct Ops {
    void* (*clone)(const void*);
    void (*destroy)(void*);
  };
  template <class M>
  static constexpr Ops ops_for{
      [](const void* p) -> void* { return new M(*static_cast<const M*>(p)); },
      [](void* p) { delete static_cast<M*>(p); },
  };

  void* value_;
  const Ops* ops_;
};

}  // namespace nivora_compositor::view
