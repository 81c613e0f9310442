// Writing the signed match file on the writer thread, so that a match never
// replaces a file it did not write itself.
//
// Every save replaces the file at the match's path only when it is the one
// this match's last save put there (its device and inode, found through the
// same walk as the save). Any other regular file there (an earlier run's, or
// a second game's saving to the same path meanwhile) is kept first: renamed
// beside it to the first free "<stem>.<n><ext>" (plat::files::replace_own_file),
// and the save line says where it went.
#pragma once

#include <filesystem>
#include <string>

#include "plat/files/files.hpp"
#include "tolvex_garuna_core/partida/partida_firmada.hpp"

namespace tolvex_garuna_nivora::detalle {

// One match's hold on its file. Touched by the writer thread only, one
// write at a time.
struct ArchivoDeLaPartida {
  plat::files::OwnFile propio;  // the file this match put there last; where the last one found there went
};

// Writes `registro` to `salida` as above and gives the save line:
//   "<salida> · <n> jugadas · <bytes> bytes", or "no pude escribir <salida>:
//   <why>" when the write fails; either followed by " · la anterior quedo en
//   <path>" once an earlier file was kept, so a failed save still says where
//   it went.
[[nodiscard]] std::string escribir_partida(const tolvex_garuna_core::partida::PartidaFirmada& registro,
                                           const std::filesystem::path& salida, ArchivoDeLaPartida& archivo);

}  // namespace tolvex_garuna_nivora::detalle
