// The primary window's accessibility adapter as the runtime holds it, and the
// two things the runtime does with it: create it for a window (its handlers
// post `UserEvent::A11y` through the loop's proxy, tagged with the window's
// id) and publish the tree of the last frame.
//
// The cell gives one exclusive user at a time; using it again from inside a
// use is a program fault. Creating the adapter never blocks and never fails:
// without a session bus it simply never becomes active, and publishing then
// costs one atomic load.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "nivora_ui/a11y/tree.hpp"
#include "nivora_ui/a11y_event.hpp"
#include "nivora_ui/user_event.hpp"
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
using SharedAdapter = std::shared_ptr<AdapterCell>;

[[nodiscard]] A11yAction action_of(plat::a11y::Action action) noexcept;

// The adapter of window `window_id`, named `app_name` to clients. Create it
// before the window is first shown.
template <class Msg>
[[nodiscard]] SharedAdapter make_adapter(std::string app_name, const Proxy<Msg>& proxy, std::uint64_t window_id) {
  auto post = [window_id](const Proxy<Msg>& to, decltype(A11yEvent::kind) kind) {
    // A refused post means the loop is gone; the event is dropped with it.
    (void)to.post(UserEvent<Msg>(A11yEvent{window_id, std::move(kind)}));
  };
  plat::a11y::Handlers handlers{
      .activated = [post, proxy] { post(proxy, A11yEvent::InitialTreeRequested{}); },
      .action =
          [post, proxy](plat::a11y::ActionRequest request) {
            post(proxy, A11yEvent::ActionRequested{action_of(request.action), request.target, std::move(request.data)});
          },
      .deactivated = [post, proxy] { post(proxy, A11yEvent::Deactivated{}); },
  };
  return std::make_shared<AdapterCell>(std::make_unique<plat::a11y::Adapter>(std::move(app_name), std::move(handlers)));
}

// Builds the tree of `mounted` (focus: the first node carrying the focus id)
// and hands it to the adapter when assistive technology is active, raising
// the events of the change at once.
void publish_tree(AdapterCell& cell, const Mounted& mounted, const ComputedLayout& layout,
                  std::optional<std::uint64_t> focus);

}  // namespace nivora_ui::a11y
