#include "plat/fsnotify/fsnotify.hpp"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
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

// One directory asked for, and how it is watched right now.
struct Watched {
  std::filesystem::path path;
  int wd = -1;  // the watch on the directory itself; -1 while it is gone
  dev_t device = 0;
  ino_t inode = 0;
  int anchor_wd = -1;  // while it is gone: the watch on its nearest existing ancestor
  std::filesystem::path anchor;
};

struct Watcher::Impl {
  Fd inotify;
  Fd wake;
  Handler handler;
  std::mutex mutex;  // guards watched
  std::vector<Watched> watched;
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
      // The name is NUL-padded to `len`; an event about the directory itself has none.
      const std::string_view entry(name, header.len == 0 ? 0 : ::strnlen(name, header.len));
      std::vector<Event> events;
      {
        std::lock_guard lock(mutex);
        if (header.mask & IN_Q_OVERFLOW) {
          events.push_back(Event{EventKind::Overflow, {}});
          // A deletion may be among what was lost: check every watch.
          for (Watched& w : watched) rearm(w, events);
        } else {
          route(header, entry, events);
        }
      }
      for (const Event& event : events) handler(event);
    }
  }

  // The events of one inotify record, for every directory it concerns.
  void route(const inotify_event& header, std::string_view entry, std::vector<Event>& events) {
    const bool self_gone = (header.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) != 0;
    for (Watched& w : watched) {
      if (w.wd == header.wd) {
        if (self_gone) {
          if (header.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) events.push_back(Event{EventKind::Remove, {w.path}});
          // A moved directory is still watched where it went: not ours any more.
          release(std::exchange(w.wd, -1), header.mask & IN_IGNORED);
          rearm(w, events);
        } else if (!entry.empty()) {
          events.push_back(Event{kind_of(header.mask), {w.path / entry}});
        }
      }
      if (w.wd < 0 && w.anchor_wd == header.wd) {
        if (self_gone) {
          release(std::exchange(w.anchor_wd, -1), header.mask & IN_IGNORED);
          rearm(w, events);
        } else if (!entry.empty() && entry == first_step(w)) {
          rearm(w, events);
        }
      }
    }
  }

  // The name of the next directory from the anchor down to the watched path.
  static std::string first_step(const Watched& w) {
    const auto rest = w.path.lexically_relative(w.anchor);
    return rest.empty() ? std::string() : rest.begin()->string();
  }

  // Drops a watch descriptor nobody else uses; `already_gone` when the kernel
  // dropped it itself.
  void release(int wd, bool already_gone) {
    if (wd < 0 || already_gone) return;
    for (const Watched& other : watched) {
      if (other.wd == wd || other.anchor_wd == wd) return;
    }
    ::inotify_rm_watch(inotify.get(), wd);
  }

  // Makes sure `w` watches the directory now at its path, or watches the
  // nearest ancestor for its return. A directory found again is reported
  // with its entries.
  void rearm(Watched& w, std::vector<Event>& events) {
    struct stat st{};
    if (w.wd >= 0) {
      if (::stat(w.path.c_str(), &st) == 0 && st.st_dev == w.device && st.st_ino == w.inode) return;
      release(std::exchange(w.wd, -1), false);
    }
    // Bounded: a directory that keeps vanishing between the two steps is
    // caught by the anchor's next event.
    for (int attempt = 0; attempt < 4; ++attempt) {
      const int wd = ::inotify_add_watch(inotify.get(), w.path.c_str(), kWatchMask);
      if (wd >= 0 && ::stat(w.path.c_str(), &st) == 0) {
        w.wd = wd;
        w.device = st.st_dev;
        w.inode = st.st_ino;
        release(std::exchange(w.anchor_wd, -1), false);
        w.anchor.clear();
        report_return(w, events);
        return;
      }
      if (wd >= 0) release(wd, false);
      std::filesystem::path ancestor = w.path.parent_path();
      int anchor = -1;
      for (;; ancestor = ancestor.parent_path()) {
        anchor = ::inotify_add_watch(inotify.get(), ancestor.c_str(), kWatchMask);
        if (anchor >= 0 || ancestor == ancestor.root_path() || !ancestor.has_relative_path()) break;
      }
      if (anchor != w.anchor_wd) release(std::exchange(w.anchor_wd, anchor), false);
      w.anchor = ancestor;
      if (anchor < 0) return;  // nothing to stand on: nothing more can be done
    }
  }

  static void report_return(const Watched& w, std::vector<Event>& events) {
    events.push_back(Event{EventKind::Create, {w.path}});
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(w.path, ec)) {
      events.push_back(Event{EventKind::Create, {entry.path()}});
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
  struct stat st{};
  if (::stat(directory.c_str(), &st) != 0) return fail("stat");
  impl_->watched.push_back(Watched{directory, wd, st.st_dev, st.st_ino, -1, {}});
  return {};
}

bool name_this_thread(std::string_view name) noexcept {
  char cut[16] = {};
  std::memcpy(cut, name.data(), std::min(name.size(), sizeof cut - 1));
  return ::pthread_setname_np(::pthread_self(), cut) == 0;
}

}  // namespace plat::fsnotify
