// State kept once per thread behind a single-owner borrow: created on first
// use, released when the thread ends. Borrowing it twice at once, or after its
// thread has begun tearing it down, is a broken invariant.
#pragma once

#include "plat/base/invariant.hpp"

namespace nivora_widget_text_editor_core::detail {

template <class T>
class PerThread {
 public:
  class Borrow {
   public:
    explicit Borrow(PerThread& cell) : cell_(cell) {
      INVARIANT(!cell_.borrowed_, "per-thread highlighter state free (it is already borrowed)");
      cell_.borrowed_ = true;
    }
    ~Borrow() { cell_.borrowed_ = false; }
    Borrow(const Borrow&) = delete;
    Borrow& operator=(const Borrow&) = delete;
    T& operator*() const { return cell_.value_; }
    T* operator->() const { return &cell_.value_; }

   private:
    PerThread& cell_;
  };

  [[nodiscard]] static Borrow borrow() {
    INVARIANT(!gone_, "per-thread highlighter state alive (its thread is ending)");
    thread_local PerThread cell;
    return Borrow(cell);
  }

  ~PerThread() { gone_ = true; }

 private:
  PerThread() = default;
  T value_{};
  bool borrowed_ = false;
  // Trivially destructible, so it can still be read while the cell is torn down.
  static inline thread_local bool gone_ = false;
};

}  // namespace nivora_widget_text_editor_core::detail
