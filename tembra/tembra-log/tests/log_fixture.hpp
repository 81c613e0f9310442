// A small signed log shared by the tests: four entries of 0, 1, 1,500 and 1
// bytes (the 1,500-byte one makes its digest input span two BLAKE3 chunks),
// written from a non-zero root by the hashed-key writer.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "format/cable.hpp"
#include "tembra_core/tembra_core.hpp"
#include "tembra_log/tembra_log.hpp"

namespace tembra_log::testing {

inline constexpr std::array<std::uint8_t, 32> SEMILLA{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb,
                                                      0xcc, 0xdd, 0xee, 0xff, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                                      0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10, 0x20};
inline constexpr std::array<std::uint8_t, 32> OTRA_SEMILLA{0x01};
inline constexpr Hash RAIZ{0xca, 0xfe, 0xba, 0xbe, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
                           7,    7,    7,    7,    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 0x42};
inline constexpr Hash OTRA_RAIZ{0xca, 0xfe};

inline std::vector<std::vector<std::uint8_t>> payloads() {
  std::vector<std::uint8_t> grande(1500);
  for (std::size_t i = 0; i < grande.size(); ++i) grande[i] = static_cast<std::uint8_t>(i * 31 + 5);
  return {{}, {0x41}, grande, {0x02}};
}

inline Escritor escritor_con_entradas(const std::array<std::uint8_t, 32>& semilla = SEMILLA, const Hash& raiz = RAIZ) {
  auto escritor = Escritor::desde_garuna_con_raiz(semilla, raiz);
  for (auto& p : payloads()) escritor.anexar(p);
  return escritor;
}

// The pair the hashed constructors must derive: BLAKE3 of the seed as Ed25519 seed.
inline tembra_core::Keypair par_hasheado(const std::array<std::uint8_t, 32>& semilla) {
  return tembra_core::Keypair::from_seed(format::cable::hash(semilla));
}

}  // namespace tembra_log::testing
