// SharedFn<R(A...)>: an immutable callable shared by reference counting.
//
// Handlers and painters are built once with the view and then shared by the
// mounted tree, hit caches and memo copies without copying what they capture.
// Calls are const: a closure keeps plain values, and one that needs state
// shares it explicitly. An empty SharedFn is "no handler".
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "plat/base/invariant.hpp"

namespace nivora_compositor::view {

template <class Sig>
class SharedFn;

template <class R, class... A>
class SharedFn<R(A...)> {
 public:
  SharedFn() = default;

  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, SharedFn> && std::is_invocable_r_v<R, const std::remove_cvref_t<F>&, A...>)
  explicit SharedFn(F&& f) : impl_(std::make_shared<const Impl<std::remove_cvref_t<F>>>(std::forward<F>(f))) {}

  R operator()(A... args) const {
    INVARIANT(impl_ != nullptr, "handler to call");
    return impl_->call(std::forward<A>(args)...);
  }

  explicit operator bool() const noexcept { return impl_ != nullptr; }
  // Whether both refer to the same closure (not whether they behave alike).
  [[nodiscard]] bool same(const SharedFn& other) const noexcept { return impl_ == other.impl_; }
  [[nodiscard]] long use_count() const noexcept { return impl_.use_count(); }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual R call(A... args) const = 0;
  };
  template <class F>
  struct Impl final : Base {
    template <class G>
    explicit Impl(G&& g) : f(std::forward<G>(g)) {}
    R call(A... args) const override { return std::invoke(f, std::forward<A>(args)...); }
    F f;
  };

  std::shared_ptr<const Base> impl_;
};

}  // namespace nivora_compositor::view
