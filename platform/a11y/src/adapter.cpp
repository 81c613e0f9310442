#include "plat/a11y/adapter.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <iterator>
#include <utility>

#include "shared.hpp"

namespace plat::a11y {

namespace detail {
void Shared::wake() const noexcept {
  if (wake_fd < 0) return;
  const std::uint64_t one = 1;
  // A full counter already means "awake"; nothing else can fail here.
  (void)!::write(wake_fd, &one, sizeof one);
}
}  // namespace detail

Adapter::Adapter(std::string app_name, Handlers handlers) : shared_(std::make_shared<detail::Shared>()) {
  shared_->app_name = std::move(app_name);
  shared_->handlers = std::move(handlers);
  shared_->wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (shared_->wake_fd < 0) return;  // no thread, no bus: the adapter stays inactive
  thread_ = std::thread([shared = shared_] { detail::serve(*shared); });
}

Adapter::~Adapter() {
  shared_->stopping.store(true);
  shared_->wake();
  if (thread_.joinable()) thread_.join();
  if (shared_->wake_fd >= 0) ::close(shared_->wake_fd);
  shared_->wake_fd = -1;
}

bool Adapter::is_active() const noexcept { return shared_->active.load(std::memory_order_acquire); }

std::optional<QueuedEvents> Adapter::publish(TreeUpdate update) {
  std::vector<Change> changes;
  std::vector<PublishedNode> added;
  {
    std::lock_guard lock(shared_->mutex);
    if (!shared_->active.load()) return std::nullopt;  // deactivated meanwhile
    changes = shared_->tree.apply(std::move(update));
    // A later tree may hold another node under the same id by the time the
    // events go out; clients must first hear of this one.
    for (const Change& c : changes)
      if (c.kind == Change::Kind::Added) added.push_back(*shared_->tree.find(c.node));
  }
  return QueuedEvents(shared_, std::move(changes), std::move(added));
}

void QueuedEvents::raise() && {
  if (!shared_ || changes_.empty()) return;
  {
    std::lock_guard lock(shared_->mutex);
    if (!shared_->active.load()) return;
    shared_->outbox.insert(shared_->outbox.end(), changes_.begin(), changes_.end());
    shared_->outbox_added.insert(shared_->outbox_added.end(), std::make_move_iterator(added_.begin()),
                                 std::make_move_iterator(added_.end()));
  }
  changes_.clear();
  added_.clear();
  shared_->wake();
}

}  // namespace plat::a11y
