#include "stop_signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <system_error>

#include "plat/base/invariant.hpp"

namespace plat::window::sdl {
namespace {

constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};
constexpr char kSignalled = 's';
constexpr char kStop = 'q';

// What the handler touches: lock-free atomics only.
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
std::atomic<bool> signalled{false};
std::atomic<int> pipe_write{-1};

// The rest belongs to the one installed object (UI thread).
bool installed = false;
std::array<bool, kSignals.size()> handled{};
std::array<struct sigaction, kSignals.size()> previous{};

void on_signal(int) {
  const int saved_errno = errno;
  if (!signalled.exchange(true)) {
    const char byte = kSignalled;
    (void)!::write(pipe_write.load(), &byte, 1);
  }
  errno = saved_errno;
}

}  // namespace

std::unique_ptr<StopSignals> StopSignals::install(std::shared_ptr<Waker> waker) {
  INVARIANT(!installed, "one set of stop signals per process");
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return nullptr;
  // The handler never blocks on a full pipe: what it holds already wakes.
  (void)::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  std::unique_ptr<StopSignals> stops(new StopSignals());
  try {
    stops->watcher_ = std::thread([read_end = fds[0], waker = std::move(waker)] {
      for (;;) {
        char byte = 0;
        const ssize_t got = ::read(read_end, &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || byte == kStop) return;
        waker->wake();
      }
    });
  } catch (const std::system_error&) {
    ::close(fds[0]);
    ::close(fds[1]);
    return nullptr;
  }
  installed = true;
  pipe_write = fds[1];
  signalled = false;

  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  // A system call the signal interrupts elsewhere in the program (a save's
  // write or fsync on another thread) goes on as if nothing happened.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    struct sigaction current {};
    handled[i] = ::sigaction(kSignals[i], nullptr, &current) == 0 && current.sa_handler != SIG_IGN &&
                 ::sigaction(kSignals[i], &action, &previous[i]) == 0;
  }
  return stops;
}

StopSignals::~StopSignals() {
  for (std::size_t i = 0; i < kSignals.size(); ++i)
    if (handled[i]) (void)::sigaction(kSignals[i], &previous[i], nullptr);
  handled = {};
  const char byte = kStop;
  while (::write(pipe_write.load(), &byte, 1) < 0 && (errno == EAGAIN || errno == EINTR)) std::this_thread::yield();
  watcher_.join();
  // The pipe stays open for the rest of the process: a handler still running
  // on another thread may write to it yet, and must not meet a descriptor
  // number used for something else since.
  installed = false;
}

bool StopSignals::received() { return signalled.load(); }

}  // namespace plat::window::sdl
