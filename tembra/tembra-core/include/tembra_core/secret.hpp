// Holders of secret key material.
//
// SecretBytes<N> owns N secret bytes: it cannot be copied, a move leaves the
// source zeroed, and the bytes are overwritten with zeros (sodium_memzero, which
// the optimiser may not drop) when the holder is released. The bytes live in
// pages kept for secrets, locked in memory where the limit allows and left out
// of core dumps (MADV_DONTDUMP): a crash report never carries them. It has no
// printing operator: its bytes never reach a log or a test report by accident.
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

namespace detail {
// `size` zeroed bytes of memory kept out of core dumps; the program stops when
// none can be had. Released, once wiped, by free_secret.
[[nodiscard]] std::uint8_t* allocate_secret(std::size_t size) noexcept;
void free_secret(std::uint8_t* bytes) noexcept;
}  // namespace detail

template <std::size_t N>
class SecretBytes {
 public:
  SecretBytes() noexcept : bytes_(detail::allocate_secret(N)) {}
  explicit SecretBytes(std::span<const std::uint8_t, N> bytes) noexcept : SecretBytes() {
    for (std::size_t i = 0; i < N; ++i) bytes_[i] = bytes[i];
  }

  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;

  // Every holder keeps its own guarded bytes: a move copies and wipes.
  SecretBytes(SecretBytes&& other) noexcept : SecretBytes(std::span<const std::uint8_t, N>(other.bytes())) {
    other.wipe();
  }
  SecretBytes& operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
      for (std::size_t i = 0; i < N; ++i) bytes_[i] = other.bytes_[i];
      other.wipe();
    }
    return *this;
  }

  ~SecretBytes() {
    wipe();
    detail::free_secret(bytes_);
  }

  [[nodiscard]] std::span<std::uint8_t, N> bytes() noexcept { return std::span<std::uint8_t, N>(bytes_, N); }
  [[nodiscard]] std::span<const std::uint8_t, N> bytes() const noexcept {
    return std::span<const std::uint8_t, N>(bytes_, N);
  }

  void wipe() noexcept { tembra_core::wipe(std::as_writable_bytes(bytes())); }

 private:
  std::uint8_t* bytes_;
};

}  // namespace tembra_core
