#include "plat/fsnotify/fsnotify.hpp"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "plat/base/invariant.hpp"

namespace plat::fsnotify {
namespace {

// What a directory watch asks the kernel for: every change to the entries,
// none of the read-only accesses (opening or reading a file is no change).
constexpr std::uint32_t kWatchMask = IN_CREATE | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE |
                                     IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

std::unexpected<Error> fail(std::string_view step, int code = errno) { return std::unexpected(Error{code, step}); }

class Fd {
 public:
  explicit Fd(int fd = -1) noexcept : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int get() const noexcept { return fd_; }
  void reset(int fd) noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

EventKind kind_of(std::uint32_t mask) noexcept {
  if (mask & (IN_CREATE | IN_MOVED_TO)) return EventKind::Create;
  if (mask & (IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF)) return EventKind::Remove;
  if (mask & (IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB)) return EventKind::Modify;
  return EventKind::Other;
}

}  // namespace

std::string Error::message() const { return std::string(step) + ": " + std::strerror(code); }

struct Watcher::Impl {
  Fd inotify;
  Fd wake;
  Handler handler;
  std::mutex mutex;  // guards directories
  std::unordered_map<int, std::filesystem::path> directories;
  std::thread thread;

  void run() {
    name_this_thread("fsnotify");
    alignas(inotify_event) std::array<char, 16 * 1024> buffer;
    std::array<pollfd, 2> fds{pollfd{inotify.get(), POLLIN, 0}, pollfd{wake.get(), POLLIN, 0}};
    for (;;) {
      if (::poll(fds.data(), fds.size(), -1) < 0) {
        if (errno == EINTR) continue;
        handler(fail("poll"));
        return;
      }
      if (fds[1].revents != 0) return;
      if (fds[0].revents == 0) continue;
      const ssize_t n = ::read(inotify.get(), buffer.data(), buffer.size());
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        // The descriptor is broken for good; polling it again would spin.
        handler(fail("read"));
        return;
      }
      dispatch(std::span(buffer.data(), static_cast<std::size_t>(n)));
    }
  }

  void dispatch(std::span<const char> bytes) {
    std::size_t offset = 0;
    while (offset + sizeof(inotify_event) <= bytes.size()) {
      inotify_event header;
      std::memcpy(&header, bytes.data() + offset, sizeof header);
      const char* name = bytes.data() + offset + sizeof(inotify_event);
      offset += sizeof(inotify_event) + header.len;
      INVARIANT(offset <= bytes.size(), "inotify returned a truncated event");

      if (header.mask & IN_Q_OVERFLOW) {
        handler(Event{EventKind::Other, {}});
        continue;
      }
      if (header.mask & IN_IGNORED) {
        std::lock_guard lock(mutex);
        directories.erase(header.wd);
        continue;
      }
      std::filesystem::path directory;
      {
        std::lock_guard lock(mutex);
        const auto it = directories.find(header.wd);
        if (it == directories.end()) continue;  // a watch removed meanwhile
        directory = it->second;
      }
      Event event{kind_of(header.mask), {}};
      // The name is NUL-padded to `len`; an event about the directory itself has none.
      const std::size_t name_length = header.len == 0 ? 0 : ::strnlen(name, header.len);
      event.paths.push_back(name_length == 0 ? directory : directory / std::string_view(name, name_length));
      handler(event);
    }
  }
};

Watcher::Watcher(std::unique_ptr<Impl> impl) noexcept : impl_(std::move(impl)) {}
Watcher::Watcher(Watcher&&) noexcept = default;
Watcher& Watcher::operator=(Watcher&& other) noexcept {
  if (this != &other) {
    Watcher dropped(std::move(*this));
    impl_ = std::move(other.impl_);
  }
  return *this;
}

Watcher::~Watcher() {
  if (!impl_) return;
  if (impl_->thread.joinable()) {
    INVARIANT(impl_->thread.get_id() != std::this_thread::get_id(), "a watcher destroyed by its own handler");
    const std::uint64_t one = 1;
    while (::write(impl_->wake.get(), &one, sizeof one) < 0 && errno == EINTR) {
    }
    impl_->thread.join();
  }
}

std::expected<Watcher, Error> Watcher::create(Handler handler) {
  auto impl = std::make_unique<Impl>();
  impl->handler = std::move(handler);
  impl->inotify.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (impl->inotify.get() < 0) return fail("inotify_init1");
  impl->wake.reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (impl->wake.get() < 0) return fail("eventfd");
  try {
    impl->thread = std::thread([raw = impl.get()] { raw->run(); });
  } catch (const std::system_error& e) {
    return fail("thread", e.code().value());
  }
  return Watcher(std::move(impl));
}

std::expected<void, Error> Watcher::watch(const std::filesystem::path& directory) {
  INVARIANT(impl_ != nullptr, "watch() on a moved-from watcher");
  // Held across the call so the thread never sees the descriptor unnamed.
  std::lock_guard lock(impl_->mutex);
  const int wd = ::inotify_add_watch(impl_->inotify.get(), directory.c_str(), kWatchMask);
  if (wd < 0) return fail("inotify_add_watch");
  impl_->directories[wd] = directory;
  return {};
}

bool name_this_thread(std::string_view name) noexcept {
  char cut[16] = {};
  std::memcpy(cut, name.data(), std::min(name.size(), sizeof cut - 1));
  return ::pthread_setname_np(::pthread_self(), cut) == 0;
}

}  // namespace plat::fsnotify
