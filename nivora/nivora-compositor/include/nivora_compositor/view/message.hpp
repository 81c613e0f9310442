// AnyMsg: an application message with its type erased, so that mounting,
// painting, hit testing and animation compile once for every application.
//
// A message enters the compositor typed (View<Msg> builders), travels as an
// AnyMsg, and is cast back to Msg by the runtime when it is dispatched. Copying
// an AnyMsg copies the message (the copy constructor of Msg); moving it moves
// the pointer (or the small message itself). Casting to the wrong type is a
// program fault.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "plat/base/invariant.hpp"

namespace nivora_compositor::view {

class AnyMsg {
 public:
  AnyMsg() = delete;

  template <class M>
    requires(!std::is_same_v<std::remove_cvref_t<M>, AnyMsg>)
  explicit AnyMsg(M&& msg) : ops_(&ops_for<std::remove_cvref_t<M>>) {
    using T = std::remove_cvref_t<M>;
    static_assert(std::is_copy_constructible_v<T>, "a message type must be copyable");
    if constexpr (kInline<T>)
      ::new (static_cast<void*>(data_.small)) T(std::forward<M>(msg));
    else
      data_.heap = new T(std::forward<M>(msg));
  }

  AnyMsg(const AnyMsg& other) : ops_(other.ops_) {
    if (ops_ == nullptr || ops_->inline_value)
      data_ = other.data_;
    else
      data_.heap = ops_->clone(other.data_.heap);
  }
  AnyMsg(AnyMsg&& other) noexcept : data_(other.data_), ops_(std::exchange(other.ops_, nullptr)) {}
  AnyMsg& operator=(const AnyMsg& other) {
    if (this != &other) *this = AnyMsg(other);
    return *this;
  }
  AnyMsg& operator=(AnyMsg&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(ops_, other.ops_);
    return *this;
  }
  ~AnyMsg() {
    if (ops_ != nullptr && !ops_->inline_value) ops_->destroy(data_.heap);
  }

  // Whether the message is of type M (a moved-from message holds none).
  template <class M>
  [[nodiscard]] bool holds() const noexcept {
    return ops_ == &ops_for<M>;
  }
  // The message as M; nullptr when it holds another type (or was moved from).
  template <class M>
  [[nodiscard]] const M* get() const noexcept {
    return holds<M>() ? std::launder(static_cast<const M*>(address())) : nullptr;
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
    return std::move(*std::launder(static_cast<M*>(const_cast<void*>(address()))));
  }

 private:
  // Small plain messages (an index, an enum, a pair of shorts) live in the
  // record itself: a view tree carries one per clickable node, and a heap
  // block each would be allocated and freed with every frame's tree.
  static constexpr std::size_t kInlineSize = sizeof(void*);
  template <class M>
  static constexpr bool kInline =
      std::is_trivially_copyable_v<M> && sizeof(M) <= kInlineSize && alignof(M) <= alignof(void*);

  struct Ops {
    void* (*clone)(const void*);
    void (*destroy)(void*);
    bool inline_value;
  };
  template <class M>
  static constexpr Ops ops_for{
      [](const void* p) -> void* { return new M(*static_cast<const M*>(p)); },
      [](void* p) { delete static_cast<M*>(p); },
      kInline<M>,
  };

  [[nodiscard]] const void* address() const noexcept {
    return ops_->inline_value ? static_cast<const void*>(data_.small) : data_.heap;
  }

  union Data {
    void* heap;
    alignas(void*) unsigned char small[kInlineSize];
  };
  Data data_{};
  const Ops* ops_;
};

}  // namespace nivora_compositor::view
