#include "plat/base/prefault.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace plat::base {

bool prefault(void* data, std::size_t bytes) noexcept {
#ifdef MADV_POPULATE_WRITE
  static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + page - 1) / page * page;
  const std::uintptr_t end = (start + bytes) / page * page;
  // Fewer pages are left to be backed as they are written: the call would
  // cost about what it saves.
  constexpr std::uintptr_t kFewestPages = 16;
  if (end <= first || end - first < kFewestPages * page) return false;
  // Writes nothing: the pages are made present and writable, as a write
  // would make them, with what they held.
  return madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE) == 0;
#else
  (void)data;
  (void)bytes;
  return false;
#endif
}

}  // namespace plat::base
