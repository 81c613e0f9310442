// Shared immutable bytes with a process-unique identity.
//
// Images and fonts reach the scene as Blobs: copying one shares the bytes (a
// reference count, never a copy of the data), and every Blob made from new
// bytes gets a fresh 64-bit id from a process-wide counter. Consumers that cache
// work per image or font (uploaded textures, font faces, fingerprints) key on
// the id, never on the address, so a freed and reused address can never be
// mistaken for the old data. Blobs may be shared between threads.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace plat::scene {

class Blob {
 public:
  // Empty bytes with an id of their own.
  Blob();
  explicit Blob(std::vector<std::uint8_t> bytes);
  explicit Blob(std::shared_ptr<const std::vector<std::uint8_t>> bytes);

  [[nodiscard]] std::span<const std::uint8_t> data() const { return *bytes_; }
  [[nodiscard]] std::size_t size() const { return bytes_->size(); }
  [[nodiscard]] std::uint64_t id() const { return id_; }

  // New contents that keep this blob's identity: the same image rewritten.
  // Whoever caches by id must be told that the id is dirty (the rasteriser's
  // mark_image_dirty).
  [[nodiscard]] Blob replaced(std::vector<std::uint8_t> bytes) const;

  // Same identity (and so, by contract, the same data).
  friend bool operator==(const Blob& x, const Blob& y) { return x.id_ == y.id_; }

 private:
  Blob(std::shared_ptr<const std::vector<std::uint8_t>> bytes, std::uint64_t id);

  std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
  std::uint64_t id_ = 0;
};

}  // namespace plat::scene
