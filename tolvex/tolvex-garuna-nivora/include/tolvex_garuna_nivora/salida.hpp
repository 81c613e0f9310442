// What the game prints on standard output when the player quits: the score
// line, then, when the match file was saved (or failed to be), the save line
// and the hint to verify the file.
//
//   pisos ganados <n>   puntaje <n × 1000 + bonus>
//   score firmado en <guardado>
//   verificalo con: tolvex-garuna-verify <the match's file>
//
// The match's file is `salida`, or the numbered name beside it that the
// match saves to because another game held `salida` (its save line says so).
#pragma once

#include <string>

#include "tolvex_garuna_nivora/modelo.hpp"

namespace tolvex_garuna_nivora {

// The exit summary of a model, every line ending in "\n".
[[nodiscard]] std::string resumen_de_salida(const Modelo& modelo);

}  // namespace tolvex_garuna_nivora
