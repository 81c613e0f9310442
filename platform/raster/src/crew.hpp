// Long-lived helper threads for the bands of a whole frame.
//
// Starting a thread per band per frame costs more than the band saves (the
// clone, its stack faulted in, the allocator's arenas set up anew): helpers
// are started at the first frame that needs them and parked between frames.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace plat::raster::detail {

class BandCrew {
 public:
  BandCrew() = default;
  ~BandCrew();
  BandCrew(const BandCrew&) = delete;
  BandCrew& operator=(const BandCrew&) = delete;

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

}  // namespace plat::raster::detail
