// The signals that ask a desktop program to end (SIGTERM at logout or from a
// plain kill, SIGINT from a terminal, SIGHUP when the terminal goes) end the
// SDL loop the way closing its window does: the loop returns normally, the
// application's teardown runs (pending writes included) and the process ends
// with its normal status.
//
// The handler does only what a signal handler may: it notes the signal in a
// lock-free flag and writes one byte into a pipe. A thread of this object
// waits on that pipe and wakes the loop through its waker, which takes locks
// and so cannot be called from the handler. Later signals change nothing
// (a logout sends SIGHUP and SIGTERM together), also while the teardown
// waits for its writes: the earlier actions come back only when this object
// goes. A signal the process was told to ignore (nohup) stays ignored.
#pragma once

#include <memory>
#include <thread>

#include "plat/window/proxy.hpp"

namespace plat::window::sdl {

class StopSignals {
 public:
  // Null when no pipe or thread can be made: the signals then keep their
  // earlier actions. One at a time per process.
  static std::unique_ptr<StopSignals> install(std::shared_ptr<Waker> waker);
  // Gives the signals their earlier actions back and ends the thread.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Whether one of the signals came since `install`. Any thread.
  [[nodiscard]] static bool received();

 private:
  StopSignals() = default;

  std::thread watcher_;
};

}  // namespace plat::window::sdl
