/*
 * Each run publishes a numbered round under the mutex, wakes the parked helpers, does the caller's
 * share and waits until pending_ falls to zero. A helper runs at most the one job matching its
 * index, so no queue is needed. The destructor wakes and joins them all.
 */
#include "plat/base/crew.hpp"

#include <sched.h>

#include <algorithm>
#include <system_error>

namespace plat::base {

std::uint32_t usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<std::uint32_t>(std::max(1, CPU_COUNT(&set)));
  return std::max(1u, std::thread::hardware_concurrency());
}

Crew::~Crew() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
}

void Crew::run(std::uint32_t count, const std::function<void(std::uint32_t)>& job) {
  while (helpers_.size() + 1 < count) {
    try {
      helpers_.emplace_back([this, index = static_cast<std::uint32_t>(helpers_.size() + 1)] { serve(index); });
    } catch (const std::system_error&) {
      break;
    }
  }
  // Jobs past the helpers there are run here, after job 0.
  const std::uint32_t helped = std::min<std::uint32_t>(count - 1, static_cast<std::uint32_t>(helpers_.size()));
  {
    const std::lock_guard lock(mutex_);
    job_ = &job;
    count_ = helped + 1;
    pending_ = helped;
    ++round_;
  }
  if (helped > 0) wake_.notify_all();
  job(0);
  // With count 8 and 3 helpers, they take jobs 1 to 3 and the caller 0, then 4 to 7.
  for (std::uint32_t i = helped + 1; i < count; ++i) job(i);
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return pending_ == 0; });
  job_ = nullptr;
}

void Crew::serve(std::uint32_t index) {
  std::uint64_t seen = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || round_ != seen; });
    if (stopping_) return;
    seen = round_;
    // A helper started after earlier rounds may wake for a finished one; its index is at least
    // that count_, so the null job_ stays untouched.
    if (index >= count_) continue;  // a round with fewer bands
    const auto* job = job_;
    lock.unlock();
    (*job)(index);
    lock.lock();
    if (--pending_ == 0) done_.notify_one();
  }
}

}  // namespace plat::base
