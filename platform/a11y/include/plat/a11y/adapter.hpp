// The platform adapter of one window: serves the window's accessibility tree
// to screen readers as an AT-SPI2 application on the accessibility bus.
//
// Construction never blocks and never fails: the adapter starts one thread
// ("a11y-bus") that owns every bus connection. That thread looks for the
// session bus; without one (or without the accessibility bus launcher on it)
// the adapter stays inactive for good, silently. Otherwise it watches the
// launcher's IsEnabled and ScreenReaderEnabled properties: while either is
// true the adapter is active (connected to the accessibility bus, registered
// with the registry); when both turn false it unregisters and disconnects.
//
// Handlers (called on the bus thread; they must only hand work over, e.g.
// post into an event loop):
//   activated     the adapter became active: send the initial tree;
//   action        a client requested an action on a node;
//   deactivated   assistive technology went away.
//
// Tree updates (any one thread at a time, in practice the UI thread):
// `update_if_active` calls the builder only while active; each update is the
// complete tree; the returned events must be raised (`raise`) for clients to
// hear about the change. Inactive, the call costs one atomic load.
//
// Destruction unregisters, disconnects and joins the thread; no handler runs
// after the destructor returns.
#pragma once

#include <atomic>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "plat/a11y/published_tree.hpp"
#include "plat/a11y/tree.hpp"

namespace plat::a11y {

struct ActionRequest {
  Action action = Action::Click;
  NodeId target = 0;
  std::optional<std::string> data;
};

struct Handlers {
  std::function<void()> activated;
  std::function<void(ActionRequest)> action;
  std::function<void()> deactivated;
};

class Adapter;
namespace detail {
struct Shared;
}

// Events of one update, to be sent to clients.
class [[nodiscard]] QueuedEvents {
 public:
  // Hands the events to the bus thread.
  void raise() &&;
  [[nodiscard]] const std::vector<Change>& changes() const noexcept { return changes_; }

 private:
  friend class Adapter;
  QueuedEvents(std::shared_ptr<detail::Shared> shared, std::vector<Change> changes, std::vector<PublishedNode> added)
      : shared_(std::move(shared)), changes_(std::move(changes)), added_(std::move(added)) {}
  std::shared_ptr<detail::Shared> shared_;
  std::vector<Change> changes_;
  std::vector<PublishedNode> added_;  // the node of each `Added` change, in order
};

class Adapter {
 public:
  // `app_name` names the application object clients list.
  Adapter(std::string app_name, Handlers handlers);
  ~Adapter();
  Adapter(const Adapter&) = delete;
  Adapter& operator=(const Adapter&) = delete;

  [[nodiscard]] bool is_active() const noexcept;

  template <class Build>
    requires std::invocable<Build&> && std::convertible_to<std::invoke_result_t<Build&>, TreeUpdate>
  [[nodiscard]] std::optional<QueuedEvents> update_if_active(Build&& build) {
    if (!is_active()) return std::nullopt;
    return publish(TreeUpdate(build()));
  }

 private:
  std::optional<QueuedEvents> publish(TreeUpdate update);
  std::shared_ptr<detail::Shared> shared_;
  std::thread thread_;
};

}  // namespace plat::a11y
