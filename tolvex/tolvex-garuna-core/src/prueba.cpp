/*
 * A small engine with predictable moves: it counts, rotates a shuffled list, refuses or ends.
 * huella turns its whole state into bytes, so two engines can be compared.
 */
#include "tolvex_garuna_core/partida/prueba.hpp"

#include <algorithm>
#include <numeric>

#include "tolvex_garuna_core/azar.hpp"

namespace tolvex_garuna_core::prueba {

MotorContador MotorContador::nuevo(std::uint64_t semilla) {
  MotorContador m;
  std::iota(m.lista.begin(), m.lista.end(), std::uint8_t{1});
  azar::SplitMix64{semilla}.barajar(m.lista);
  return m;
}

// The ended state is tested first, so even Rechazar answers Terminada afterwards.
partida::Resultado MotorContador::aplicar(Jugada jugada) {
  using partida::Resultado;
  if (terminado) return Resultado::Terminada;
  switch (jugada) {
    case Jugada::Contar: ++cuenta; return Resultado::Aceptada;
    case Jugada::Rotar:
      std::rotate(lista.begin(), lista.begin() + 1, lista.end());
      ++rotaciones;
      return Resultado::Aceptada;
    case Jugada::Rechazar: return Resultado::Ilegal;
    case Jugada::Terminar: terminado = true; return Resultado::Aceptada;
  }
  return Resultado::Ilegal;
}

std::vector<std::uint8_t> MotorContador::huella() const {
  std::vector<std::uint8_t> out;
  out.reserve(49);
  for (std::uint64_t palabra : {cuenta, rotaciones}) {
    // Low byte first, whatever the machine: a count of 258 gives 2, 1 and six zeros.
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(palabra >> (8 * i)));
  }
  out.push_back(terminado ? 1 : 0);
  out.insert(out.end(), lista.begin(), lista.end());
  return out;
}

}  // namespace tolvex_garuna_core::prueba
