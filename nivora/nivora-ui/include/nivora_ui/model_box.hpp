// ModelBox: the application's model with its type erased, so that the
// runtime's state and every step that keeps or moves the model compile once
// for every application.
//
// The box owns one heap block for the model, made the first time a model is
// put in and kept until the box is destroyed: `reset` ends the model's
// lifetime but keeps the block, so the update step (model out, box emptied,
// the next model in) allocates nothing. Moving a box moves the block. Reading
// the model as another type than the one put in is a program fault.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "plat/base/invariant.hpp"

namespace nivora_ui {

class ModelBox {
 public:
  ModelBox() = default;
  // A box holding `model` (a state is built from the application's model).
  template <class M>
    requires(!std::is_same_v<std::remove_cvref_t<M>, ModelBox>)
  ModelBox(M&& model) {  // NOLINT: implicit on purpose
    emplace<std::remove_cvref_t<M>>(std::forward<M>(model));
  }
  ModelBox(const ModelBox&) = delete;
  ModelBox& operator=(const ModelBox&) = delete;
  ModelBox(ModelBox&& other) noexcept
      : block_(std::exchange(other.block_, nullptr)),
        ops_(std::exchange(other.ops_, nullptr)),
        alive_(std::exchange(other.alive_, false)) {}
  ModelBox& operator=(ModelBox&& other) noexcept {
    if (this != &other) {
      release();
      block_ = std::exchange(other.block_, nullptr);
      ops_ = std::exchange(other.ops_, nullptr);
      alive_ = std::exchange(other.alive_, false);
    }
    return *this;
  }
  ~ModelBox() { release(); }

  [[nodiscard]] bool has_value() const noexcept { return alive_; }

  // Ends the model's lifetime; the block stays for the next one.
  void reset() noexcept {
    if (!alive_) return;
    ops_->destroy(block_);
    alive_ = false;
  }

  // Puts a model of type M in (the box must be empty or hold an M).
  template <class M, class... Args>
  M& emplace(Args&&... args) {
    reset();
    if (block_ != nullptr && ops_ != &ops_for<M>) release();
    if (block_ == nullptr) {
      block_ = ::operator new(sizeof(M), std::align_val_t{alignof(M)});
      ops_ = &ops_for<M>;
    }
    M* model = ::new (block_) M(std::forward<Args>(args)...);
    alive_ = true;
    return *model;
  }

  // The model as M; the box must hold an M.
  template <class M>
  [[nodiscard]] M& as() {
    INVARIANT(alive_ && ops_ == &ops_for<M>, "model");
    return *std::launder(static_cast<M*>(block_));
  }
  template <class M>
  [[nodiscard]] const M& as() const {
    INVARIANT(alive_ && ops_ == &ops_for<M>, "model");
    return *std::launder(static_cast<const M*>(block_));
  }

 private:
  struct Ops {
    void (*destroy)(void*) noexcept;
    void (*free)(void*) noexcept;
  };
  template <class M>
  static constexpr Ops ops_for{
      [](void* p) noexcept { std::launder(static_cast<M*>(p))->~M(); },
      [](void* p) noexcept { ::operator delete(p, std::align_val_t{alignof(M)}); },
  };

  void release() noexcept {
    reset();
    if (block_ != nullptr) ops_->free(block_);
    block_ = nullptr;
    ops_ = nullptr;
  }

  void* block_ = nullptr;
  const Ops* ops_ = nullptr;
  bool alive_ = false;
};

}  // namespace nivora_ui
