#include "tembra_core/secret.hpp"

#include <sodium.h>
#include <sys/mman.h>

#include <mutex>
#include <utility>
#include <vector>

#include "plat/base/invariant.hpp"
#include "tembra_core/sodium.hpp"

namespace tembra_core {

void wipe(std::span<std::byte> bytes) noexcept {
  // sodium_memzero needs no initialisation and is never optimised away.
  if (!bytes.empty()) sodium_memzero(bytes.data(), bytes.size());
}

namespace detail {
namespace {

// Secrets are seeds and keys of at most 64 bytes. Each takes a slot of pages
// mapped for secrets alone: marked MADV_DONTDUMP, so a core dump leaves them
// out, and locked in memory where the limit allows, so they are not swapped
// out. Mapping pages for every secret would cost system calls each time a key
// is made; slots are reused instead. Larger secrets get libsodium's guarded
// allocation, which marks its pages the same way.
constexpr std::size_t kSlot = 64;
constexpr std::size_t kChunk = 64 * 1024;

class Slots {
 public:
  std::uint8_t* take() noexcept {
    const std::lock_guard hold(lock_);
    if (free_.empty() && !grow()) return nullptr;
    std::uint8_t* slot = free_.back();
    free_.pop_back();
    return slot;
  }

  // False when `bytes` is not a slot of these pages.
  bool give_back(std::uint8_t* bytes) noexcept {
    const std::lock_guard hold(lock_);
    for (const auto& [start, end] : chunks_) {
      if (bytes >= start && bytes < end) {
        free_.push_back(bytes);
        return true;
      }
    }
    return false;
  }

 private:
  bool grow() noexcept {
    void* mapped = ::mmap(nullptr, kChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return false;
    (void)::madvise(mapped, kChunk, MADV_DONTDUMP);
    (void)::mlock(mapped, kChunk);
    auto* start = static_cast<std::uint8_t*>(mapped);
    try {
      chunks_.emplace_back(start, start + kChunk);
      for (std::size_t at = kChunk; at >= kSlot; at -= kSlot) free_.push_back(start + at - kSlot);
    } catch (...) {
      return false;
    }
    return true;
  }

  std::mutex lock_;
  std::vector<std::pair<std::uint8_t*, std::uint8_t*>> chunks_;
  std::vector<std::uint8_t*> free_;
};

// Never destroyed: a secret held by a static object may be released after it.
Slots& slots() noexcept {
  static Slots* const all = new Slots;
  return *all;
}

}  // namespace

std::uint8_t* allocate_secret(std::size_t size) noexcept {
  std::uint8_t* bytes = nullptr;
  if (size <= kSlot) {
    bytes = slots().take();
  } else {
    start();  // the guarded allocation needs the library ready
    bytes = static_cast<std::uint8_t*>(sodium_malloc(size));
  }
  INVARIANT(bytes != nullptr, "no memory for a secret");
  sodium_memzero(bytes, size);
  return bytes;
}

void free_secret(std::uint8_t* bytes) noexcept {
  if (!slots().give_back(bytes)) sodium_free(bytes);
}

}  // namespace detail

}  // namespace tembra_core
