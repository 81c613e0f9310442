// The platform adapter as the runtime holds it, and the two things the
// runtime does with it: hand it handlers that post `A11yEvent`s tagged with
// the window's id (activation → initial tree requested, action, deactivation)
// and publish the tree of the last frame.
//
// The cell gives one exclusive user at a time; using it again from inside a
// use is a program fault. The adapter never blocks its creator: without a
// session bus it simply never becomes active, and publishing then costs one
// atomic load.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "nivora_ui/a11y/tree.hpp"
#include "nivora_ui/a11y_event.hpp"
#include "plat/a11y/adapter.hpp"
#include "plat/base/invariant.hpp"

namespace nivora_ui::a11y {

// The identifier sent with every update: all zero, the window's own tree.
inline constexpr plat::a11y::TreeId kTreeId{};

class AdapterCell {
 public:
  explicit AdapterCell(std::unique_ptr<plat::a11y::Adapter> adapter) : adapter_(std::move(adapter)) {}

  template <class F>
  decltype(auto) with(F&& use) {
    INVARIANT(!busy_.exchange(true), "accessibility adapter not already in use");
    struct Release {
      std::atomic<bool>& busy;
      ~Release() { busy.store(false); }
    } release{busy_};
    return std::forward<F>(use)(*adapter_);
  }

 private:
  std::unique_ptr<plat::a11y::Adapter> adapter_;
  std::atomic<bool> busy_{false};
};

[[nodiscard]] A11yAction action_of(plat::a11y::Action action) noexcept;

// Handlers that turn the adapter's reports into events of window
// `window_id`, each handed to its own posting function (called on the
// adapter's thread).
using Post = std::function<void(A11yEvent)>;
[[nodiscard]] plat::a11y::Handlers posting_handlers(std::uint64_t window_id, Post activation, Post action,
                                                    Post deactivation);

// Builds the tree of `mounted` (focus: the first node carrying the focus id)
// and hands it to the adapter when assistive technology is active, raising
// the events of the change at once.
void publish_tree(AdapterCell& cell, const Mounted& mounted, const ComputedLayout& layout,
                  std::optional<std::uint64_t> focus, const plat::a11y::TreeId& tree_id = kTreeId);

}  // namespace nivora_ui::a11y
