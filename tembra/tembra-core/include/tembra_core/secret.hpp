// Holders of secret key material.
//
// SecretBytes<N> owns N secret bytes: it cannot be copied, a move leaves the
// source zeroed, and the bytes are overwritten with zeros (sodium_memzero, which
// the optimiser may not drop) when the holder is released. It has no printing
// operator: its bytes never reach a log or a test report by accident.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tembra_core {

// Overwrites the bytes with zeros in a way the compiler cannot elide.
void wipe(std::span<std::byte> bytes) noexcept;

// Wipes the object representation of a local that held secrets (a hasher
// state, a digest) before it goes out of scope.
template <class T>
void wipe_object(T& object) noexcept {
  wipe(std::as_writable_bytes(std::span<T, 1>(&object, 1)));
}

template <std::size_t N>
class SecretBytes {
 public:
  SecretBytes() noexcept = default;
  explicit SecretBytes(std::span<const std::uint8_t, N> bytes) noexcept {
    for (std::size_t i = 0; i < N; ++i) bytes_[i] = bytes[i];
  }

  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;

  SecretBytes(SecretBytes&& other) noexcept : bytes_(other.bytes_) { other.wipe(); }
  SecretBytes& operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
      bytes_ = other.bytes_;
      other.wipe();
    }
    return *this;
  }

  ~SecretBytes() { wipe(); }

  [[nodiscard]] std::span<std::uint8_t, N> bytes() noexcept { return bytes_; }
  [[nodiscard]] std::span<const std::uint8_t, N> bytes() const noexcept { return bytes_; }

  void wipe() noexcept { tembra_core::wipe(std::as_writable_bytes(std::span(bytes_))); }

 private:
  std::array<std::uint8_t, N> bytes_{};
};

}  // namespace tembra_core
