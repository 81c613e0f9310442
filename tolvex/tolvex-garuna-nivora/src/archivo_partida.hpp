// Writing the signed match file on the writer thread, so that a match never
// replaces a file it did not write itself (plat::files::replace_own_file).
//
// A match holds the file it saves to for its whole life (the system lets go
// when the game ends): its first save takes `salida`, unless what is there
// may not be touched: a file another game running now holds, another user's
// file, or in a folder other users may write in another user's link, FIFO,
// socket, device or folder, or a file whose holder cannot be known (one the
// player may not open, any file where the file system has no locks). Then
// it takes the first free name beside it ("<stem>.<n><ext>", or past
// n = 1000 "<stem>.<16 random hex digits><ext>") for good, and its save
// lines say which of those the path holds while it holds it. A file of the
// player's found at its name that no running game holds (an earlier run's,
// an earlier match of the same world, or one put there by hand) is kept
// first, renamed beside it to the first free numbered name, and the save
// lines say where it went. So each match leaves one file, and two games on
// one path never replace or move each other's files.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "plat/files/files.hpp"
#include "tolvex_garuna_core/partida/partida_firmada.hpp"

namespace tolvex_garuna_nivora::detalle {

// One match's hold on its file. `propio` is touched by the writer thread
// only, one write at a time.
class ArchivoDeLaPartida {
 public:
  plat::files::OwnFile propio;  // the file this match holds; where the last one found at its name went

  // Where the match's saves go: `salida`, or the name beside it that the
  // first save took. Read from any thread.
  [[nodiscard]] std::filesystem::path ruta(const std::filesystem::path& salida) const;
  // Records propio.elsewhere for ruta(); by the writer thread after a save.
  void anotar_ruta();

 private:
  mutable std::mutex mutex_;
  std::optional<std::filesystem::path> en_otro_nombre_;
};

// Writes `registro` to `salida` as above and gives the save line:
//   "<file> · <n> jugadas · <bytes> bytes", or "no pude escribir <file>:
//   <why>" when the write fails; <file> is `salida`, or the name beside it,
//   followed, while the path it saves beside (<path>: `salida` with the
//   player's links followed) still holds what it keeps away from, by
//   " · <path> lo usa otra partida" (a file another game holds),
//   " · no se sabe si otra partida usa <path>" (a file whose holder cannot
//   be known) or " · <path> es de otro usuario"; either line followed by
//   " · la anterior quedo en <path>" once an earlier file was kept, so a
//   failed save still says where it went.
[[nodiscard]] std::string escribir_partida(const tolvex_garuna_core::partida::PartidaFirmada& registro,
                                           const std::filesystem::path& salida, ArchivoDeLaPartida& archivo);

}  // namespace tolvex_garuna_nivora::detalle
