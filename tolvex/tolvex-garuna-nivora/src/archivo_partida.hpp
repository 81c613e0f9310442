// Writing the signed match file on the writer thread, so that a match never
// replaces a file it did not write itself.
//
// Before the first save of a match succeeds, a regular file found at its
// path is kept: renamed beside it to the first free "<stem>.<n><ext>"
// (plat::files::set_aside, which resolves the path as the save does). Once
// the match wrote its file, later saves (an undo's included) rewrite it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "tolvex_garuna_core/partida/partida_firmada.hpp"

namespace tolvex_garuna_nivora::detalle {

// One match's hold on its file. Touched by the writer thread only, one
// write at a time.
struct ArchivoDeLaPartida {
  bool escrito = false;                           // this match saved its file
  std::optional<std::filesystem::path> anterior;  // where the file found there before went
};

// Writes `registro` to `salida` as above and gives the save line:
//   "<salida> · <n> jugadas · <bytes> bytes", plus " · la anterior quedo en
//   <path>" once an earlier file was kept;
//   "no pude apartar <salida>: <why>" when the earlier file cannot be kept
//   (nothing is written);
//   "no pude escribir <salida>: <why>" when the write fails.
[[nodiscard]] std::string escribir_partida(const tolvex_garuna_core::partida::PartidaFirmada& registro,
                                           const std::filesystem::path& salida, ArchivoDeLaPartida& archivo);

}  // namespace tolvex_garuna_nivora::detalle
