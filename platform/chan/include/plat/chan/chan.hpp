// An unbounded multi-producer, single-consumer channel.
//
// channel<T>() gives a Sender and a Receiver sharing one queue. Senders are
// copied freely and counted: when the last one is destroyed the channel is
// closed, and the receiver, once it has taken every queued message, learns it
// (recv() gives nullopt, recv_for() gives RecvError::Closed). When the
// receiver is destroyed, send() returns false and drops the message.
//
// Sending never blocks. Timed waits run on the monotonic clock (steady_clock),
// so changing the wall clock neither shortens nor stretches them. Every member
// is safe to call from any thread; one Receiver is used by one thread at a time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string_view>
#include <utility>

namespace plat::chan {

enum class RecvError : std::uint8_t {
  Timeout = 0,  // the wait ended with the channel still open and empty
  Closed = 1,   // every sender is gone and the queue is empty
};
[[nodiscard]] constexpr std::string_view to_string(RecvError error) noexcept {
  switch (error) {
    case RecvError::Timeout: return "channel: no message before the wait ended";
    case RecvError::Closed: return "channel: closed, every sender is gone";
  }
  return "channel: unknown error";
}
inline std::ostream& operator<<(std::ostream& out, RecvError error) { return out << to_string(error); }

namespace detail {

template <class T>
struct Shared {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<T> queue;
  std::size_t senders = 1;
  bool receiver_alive = true;
};

}  // namespace detail

template <class T>
class Receiver;

template <class T>
class Sender {
 public:
  Sender(const Sender& other) noexcept : shared_(other.shared_) { add_sender(); }
  Sender(Sender&& other) noexcept = default;
  Sender& operator=(const Sender& other) noexcept {
    if (this != &other) {
      release();
      shared_ = other.shared_;
      add_sender();
    }
    return *this;
  }
  Sender& operator=(Sender&& other) noexcept {
    if (this != &other) {
      release();
      shared_ = std::move(other.shared_);
    }
    return *this;
  }
  ~Sender() { release(); }

  // Queues `message`; false (message dropped) when the receiver is gone.
  bool send(T message) {
    if (!shared_) return false;
    {
      std::lock_guard lock(shared_->mutex);
      if (!shared_->receiver_alive) return false;
      shared_->queue.push_back(std::move(message));
    }
    shared_->ready.notify_one();
    return true;
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> channel();

  explicit Sender(std::shared_ptr<detail::Shared<T>> shared) noexcept : shared_(std::move(shared)) {}

  void add_sender() noexcept {
    if (!shared_) return;
    std::lock_guard lock(shared_->mutex);
    ++shared_->senders;
  }

  void release() noexcept {
    if (!shared_) return;
    bool closed = false;
    {
      std::lock_guard lock(shared_->mutex);
      closed = --shared_->senders == 0;
    }
    if (closed) shared_->ready.notify_all();
    shared_.reset();
  }

  std::shared_ptr<detail::Shared<T>> shared_;
};

template <class T>
class Receiver {
 public:
  Receiver(Receiver&& other) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      release();
      shared_ = std::move(other.shared_);
    }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { release(); }

  // Waits without a time limit; nullopt once the channel is closed and drained.
  [[nodiscard]] std::optional<T> recv() {
    std::unique_lock lock(shared_->mutex);
    shared_->ready.wait(lock, [&] { return !shared_->queue.empty() || shared_->senders == 0; });
    if (shared_->queue.empty()) return std::nullopt;
    return pop(lock);
  }

  [[nodiscard]] std::expected<T, RecvError> recv_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(shared_->mutex);
    const bool woken = shared_->ready.wait_until(
        lock, deadline, [&] { return !shared_->queue.empty() || shared_->senders == 0; });
    if (!shared_->queue.empty()) return pop(lock);
    return std::unexpected(woken ? RecvError::Closed : RecvError::Timeout);
  }

  template <class Rep, class Period>
  [[nodiscard]] std::expected<T, RecvError> recv_for(std::chrono::duration<Rep, Period> timeout) {
    return recv_until(std::chrono::steady_clock::now() + timeout);
  }

  // Never waits: Timeout here means "nothing queued yet".
  [[nodiscard]] std::expected<T, RecvError> try_recv() {
    std::unique_lock lock(shared_->mutex);
    if (!shared_->queue.empty()) return pop(lock);
    return std::unexpected(shared_->senders == 0 ? RecvError::Closed : RecvError::Timeout);
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> channel();

  explicit Receiver(std::shared_ptr<detail::Shared<T>> shared) noexcept : shared_(std::move(shared)) {}

  T pop(std::unique_lock<std::mutex>&) {
    T message = std::move(shared_->queue.front());
    shared_->queue.pop_front();
    return message;
  }

  void release() noexcept {
    if (!shared_) return;
    std::deque<T> dropped;
    {
      std::lock_guard lock(shared_->mutex);
      shared_->receiver_alive = false;
      dropped.swap(shared_->queue);  // destroyed outside the lock
    }
    shared_.reset();
  }

  std::shared_ptr<detail::Shared<T>> shared_;
};

template <class T>
[[nodiscard]] std::pair<Sender<T>, Receiver<T>> channel() {
  auto shared = std::make_shared<detail::Shared<T>>();
  return {Sender<T>(shared), Receiver<T>(shared)};
}

}  // namespace plat::chan
