// The thread-safe way into an event loop: a queue of custom events under a
// mutex, shared by the loop and every copy of its proxy.
//
// `EventLoopProxy::post` may be called from any thread. It hands the event
// back once the loop is gone (the queue was closed), so a sender can tell and
// stop. A post that turns the queue from empty to non-empty wakes the loop
// once through its `Waker`; the loop then drains the whole queue, so a flood
// of posts costs one wake-up per drained batch, not one per event. The wake
// happens under the queue's lock, and the loop closes the queue before it
// shuts the platform down: no sender ever touches a platform that is gone.
// Events still queued when the loop closes are dropped with it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace plat::window {

// Wakes a loop that may be sleeping. Called from any thread, under the
// queue's lock: it must not post into the same queue.
class Waker {
 public:
  virtual ~Waker() = default;
  virtual void wake() noexcept = 0;
};

template <class T>
class ProxyQueue {
 public:
  explicit ProxyQueue(std::shared_ptr<Waker> waker) : waker_(std::move(waker)) {}

  // Queues `event`; answers it back when the queue is closed.
  [[nodiscard]] std::expected<void, T> post(T event) {
    std::lock_guard lock(mutex_);
    if (closed_) return std::unexpected(std::move(event));
    const bool was_empty = events_.empty();
    events_.push_back(std::move(event));
    if (was_empty && waker_) waker_->wake();
    return {};
  }

  // The oldest queued event, if any. Loop side.
  [[nodiscard]] std::optional<T> pop() {
    std::lock_guard lock(mutex_);
    if (events_.empty()) return std::nullopt;
    T event = std::move(events_.front());
    events_.pop_front();
    return event;
  }

  [[nodiscard]] bool empty() const {
    std::lock_guard lock(mutex_);
    return events_.empty();
  }

  // Refuses every later post and drops what is queued; wakes every sender
  // waiting in `wait_closed_for`. Loop side; idempotent.
  void close() {
    std::deque<T> dropped;
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
      dropped.swap(events_);
    }
    closed_cv_.notify_all();
    // `dropped` is released outside the lock: an event's destructor may be
    // arbitrary application code.
  }

  [[nodiscard]] bool closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
  }

  // Waits up to `duration`; true as soon as the queue is closed.
  [[nodiscard]] bool wait_closed_for(std::chrono::nanoseconds duration) const {
    std::unique_lock lock(mutex_);
    return closed_cv_.wait_for(lock, duration, [this] { return closed_; });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable closed_cv_;
  std::deque<T> events_;
  bool closed_ = false;
  std::shared_ptr<Waker> waker_;
};

// A cloneable sender of custom events into one loop.
template <class T>
class EventLoopProxy {
 public:
  explicit EventLoopProxy(std::shared_ptr<ProxyQueue<T>> queue) : queue_(std::move(queue)) {}

  // Delivers `event` to the loop's user-event callback; answers it back once
  // the loop is gone.
  [[nodiscard]] std::expected<void, T> post(T event) const { return queue_->post(std::move(event)); }

  // Sleeps up to `duration`, ending early (true) when the loop goes away: a
  // sender that waits between posts need not outlive the loop by a period.
  [[nodiscard]] bool wait_closed_for(std::chrono::nanoseconds duration) const {
    return queue_->wait_closed_for(duration);
  }

 private:
  std::shared_ptr<ProxyQueue<T>> queue_;
};

}  // namespace plat::window
