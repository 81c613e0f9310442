// Long-lived helper threads for work split into parts that run at once (the
// bands of a frame, the pieces of a long line to measure).
//
// Starting a thread per part costs more than a short part saves (the clone,
// its stack faulted in, the allocator's arenas and any per-thread caches set
// up anew): helpers are started at the first run that needs them and parked
// between runs.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace plat::base {

// The cores this process may run on (its affinity mask), at least one.
[[nodiscard]] std::uint32_t usable_cores();

class Crew {
 public:
  Crew() = default;
  ~Crew();
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;

  // Runs job(0) on the calling thread and job(1) … job(count - 1) on helpers,
  // all at once, and returns when every one has returned. A helper that
  // cannot be started leaves its jobs to the calling thread.
  void run(std::uint32_t count, const std::function<void(std::uint32_t)>& job);

 private:
  void serve(std::uint32_t index);

  std::mutex mutex_;
  std::condition_variable wake_;  // a new round, or the end
  std::condition_variable done_;  // the last helper of a round finished
  std::vector<std::thread> helpers_;
  const std::function<void(std::uint32_t)>* job_ = nullptr;
  std::uint32_t count_ = 0;    // jobs of the current round
  std::uint64_t round_ = 0;    // bumped for each run
  std::uint32_t pending_ = 0;  // helpers' jobs not yet finished
  bool stopping_ = false;
};

}  // namespace plat::base
