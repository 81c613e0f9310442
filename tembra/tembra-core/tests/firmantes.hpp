// A few fixed key pairs and an offset-table check for the lifecycle tests.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tembra_core/keypair.hpp"

namespace tembra_core::testing {

using Bytes = std::vector<std::uint8_t>;

// Fills the whole seed with one byte, so the same argument gives the same key pair in every test
// and every run.
inline Keypair par(std::uint8_t semilla) {
  std::array<std::uint8_t, SEED_BYTES> seed{};
  seed.fill(semilla);
  return Keypair::from_seed(seed);
}

inline Bytes repetido(std::size_t n, std::uint8_t b) { return Bytes(n, b); }

// Least significant byte first: le64(7) is the byte 7 followed by seven zeros.
inline Bytes le64(std::uint64_t v) {
  Bytes out;
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return out;
}

template <std::size_t N>
Bytes como_bytes(std::span<const std::uint8_t, N> s) {
  return Bytes(s.begin(), s.end());
}

struct Tramo {
  std::size_t offset;
  Bytes esperado;
};

// Every tramo in place, one after the other, covering the message exactly.
inline void comprobar_tramos(std::span<const std::uint8_t> mensaje, const std::vector<Tramo>& tramos) {
  // Holds the end of the part checked so far. With pieces of 18, 1 and 32 bytes, the offsets must
  // be 0, 18 and 19, and the message must end at 51.
  std::size_t cubierto = 0;
  for (const auto& tramo : tramos) {
    SCOPED_TRACE("offset " + std::to_string(tramo.offset));
    EXPECT_EQ(tramo.offset, cubierto);
    // Stops before the iterators below could run past the end of the message. ASSERT returns from
    // this helper only; the calling test goes on.
    ASSERT_LE(tramo.offset + tramo.esperado.size(), mensaje.size());
    EXPECT_EQ(Bytes(mensaje.begin() + tramo.offset, mensaje.begin() + tramo.offset + tramo.esperado.size()),
              tramo.esperado);
    cubierto = tramo.offset + tramo.esperado.size();
  }
  EXPECT_EQ(cubierto, mensaje.size());
}

}  // namespace tembra_core::testing
