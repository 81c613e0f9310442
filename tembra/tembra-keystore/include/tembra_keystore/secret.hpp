// Secret byte strings: identity seeds and derived keys.
//
// SecretBytes<N> holds N bytes that are overwritten with zeros whenever the
// value is released (destroyed, moved from or assigned over), so no copy of a
// seed or key outlives its owner in memory. It has no stream output; test
// frameworks print it as a placeholder, never as its bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <span>

namespace tembra_keystore {

// Overwrites `size` bytes at `data` with zeros in a way the compiler cannot
// elide.
void wipe(void* data, std::size_t size) noexcept;

// Writes "<N secret bytes>" to `out`.
void print_secret_placeholder(std::ostream* out, std::size_t size);

template <std::size_t N>
class SecretBytes {
 public:
  static constexpr std::size_t size = N;

  SecretBytes() noexcept = default;
  explicit SecretBytes(std::span<const std::uint8_t, N> bytes) noexcept {
    for (std::size_t i = 0; i < N; ++i) bytes_[i] = bytes[i];
  }
  SecretBytes(const SecretBytes&) noexcept = default;
  SecretBytes& operator=(const SecretBytes&) noexcept = default;
  SecretBytes(SecretBytes&& other) noexcept : bytes_(other.bytes_) { other.clear(); }
  SecretBytes& operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
      bytes_ = other.bytes_;
      other.clear();
    }
    return *this;
  }
  ~SecretBytes() { clear(); }

  [[nodiscard]] const std::array<std::uint8_t, N>& bytes() const noexcept { return bytes_; }
  [[nodiscard]] std::uint8_t* data() noexcept { return bytes_.data(); }
  [[nodiscard]] const std::uint8_t* data() const noexcept { return bytes_.data(); }

  void clear() noexcept { wipe(bytes_.data(), N); }

  friend bool operator==(const SecretBytes&, const SecretBytes&) = default;

  // GoogleTest's printer: a failing comparison must not print key material.
  friend void PrintTo(const SecretBytes&, std::ostream* out) { print_secret_placeholder(out, N); }

 private:
  std::array<std::uint8_t, N> bytes_{};
};

// The 32-byte Ed25519 seed of an identity.
using Seed = SecretBytes<32>;
// The 32-byte ChaCha20-Poly1305 key derived from a passphrase.
using DerivedKey = SecretBytes<32>;

}  // namespace tembra_keystore
