/*
 * Builds immutable byte blocks that copies share, each tagged with an id from one process-wide
 * counter unless replaced() passes the old id on.
 */
#include "plat/scene/blob.hpp"

#include <atomic>

namespace plat::scene {
namespace {

std::uint64_t next_id() {
  // Starts at 1 so that 0 never names data; 2^64 ids outlast any process.
  static std::atomic<std::uint64_t> counter{1};
  return counter.fetch_add(1, std::memory_order_relaxed);
}

// One shared empty vector for the default and null cases, so bytes_ still points at something
// there.
const std::shared_ptr<const std::vector<std::uint8_t>>& empty_bytes() {
  static const auto empty = std::make_shared<const std::vector<std::uint8_t>>();
  return empty;
}

}  // namespace

Blob::Blob() : bytes_(empty_bytes()), id_(next_id()) {}

Blob::Blob(std::vector<std::uint8_t> bytes)
    : bytes_(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))), id_(next_id()) {}

Blob::Blob(std::shared_ptr<const std::vector<std::uint8_t>> bytes)
    : bytes_(bytes ? std::move(bytes) : empty_bytes()), id_(next_id()) {}

Blob::Blob(std::shared_ptr<const std::vector<std::uint8_t>> bytes, std::uint64_t id)
    : bytes_(std::move(bytes)), id_(id) {}

// Leaves this blob's bytes alone; code that caches by id must expect different bytes under the
// same id.
Blob Blob::replaced(std::vector<std::uint8_t> bytes) const {
  return Blob(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)), id_);
}

}  // namespace plat::scene
