// Seals for the tests: signed with the key a counter made from SEMILLA uses
// (BLAKE3 of the seed as Ed25519 seed), so any field values can be given a
// valid signature, and answers printed as their display form for tables.
#pragma once

#include <sstream>
#include <string>

#include "log_fixture.hpp"
#include "tembra_log/tembra_log.hpp"

namespace tembra_log::testing {

inline void firmar(SelloEpoca& sello, const std::array<std::uint8_t, 32>& semilla = SEMILLA) {
  const auto par = par_hasheado(semilla);
  sello.clave = par.public_key();
  sello.firma = par.sign(sello.mensaje());
}

inline SelloEpoca firmado(SelloEpoca sello, const std::array<std::uint8_t, 32>& semilla = SEMILLA) {
  firmar(sello, semilla);
  return sello;
}

template <class T>
std::string texto(const T& valor) {
  std::ostringstream out;
  out << valor;
  return out.str();
}

}  // namespace tembra_log::testing
