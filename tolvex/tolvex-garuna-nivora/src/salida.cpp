#include "tolvex_garuna_nivora/salida.hpp"

namespace tolvex_garuna_nivora {

std::string resumen_de_salida(const Modelo& modelo) {
  const std::uint32_t ganados = modelo.motor().ganados;
  const std::uint64_t puntaje = std::uint64_t{ganados} * 1000 + modelo.motor().bonus;
  std::string texto = "pisos ganados " + std::to_string(ganados) + "   puntaje " + std::to_string(puntaje) + "\n";
  if (modelo.guardado) {
    texto += "score firmado en " + *modelo.guardado + "\n";
    texto += "verificalo con: tolvex-garuna-verify " + modelo.archivo_de_la_partida().string() + "\n";
  }
  return texto;
}

}  // namespace tolvex_garuna_nivora
