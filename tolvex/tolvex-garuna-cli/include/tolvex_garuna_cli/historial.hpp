// The history of worlds: the world seeds the player has started, the most
// recently started first, kept in the per-user file "historial.obj".
//
// The file is the whole Historial in the compact record encoding and nothing
// else. Loading never fails: a missing, unreadable or undecodable file, or one
// of another version, gives the empty history; a FIFO, socket, device or folder
// at the path is read without waiting on it and loads as empty too. Saving
// replaces the file whole (a temporary of its own, flush, rename), so a crash,
// a full disk or a racing process leaves the old or a new history, never a
// cut one; an existing file that would not load (unreadable, undecodable,
// another version) is first moved aside as "historial.obj.ilegible" instead of
// being overwritten, and something that is no regular file makes the save fail.
// A "tolvex" folder made by saving is owner-only (it also holds the player's
// identity). Everything runs on the caller's thread; two processes sharing the
// file overwrite each other's saves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <vector>

#include "plat/compact/compact.hpp"
#include "plat/files/files.hpp"
#include "tolvex_garuna_cli/entorno.hpp"
#include "tolvex_garuna_core/juego/piso.hpp"

namespace tolvex_garuna_cli::historial {

using tolvex_garuna_core::juego::piso::Piso;

// The format version written and accepted.
inline constexpr std::uint16_t VERSION = 1;
// Worlds kept after any start.
inline constexpr std::size_t MAXIMO_INTENTOS = 200;

// A floor in three numbers; bit (and cell) i is y * 6 + x, bits 36..63 zero.
struct Miniatura {
  std::uint8_t jugador = 0;    // the player's cell
  std::uint64_t enemigos = 0;  // every enemy, mobile or frozen
  std::uint64_t figura = 0;    // the cells of the target figure

  [[nodiscard]] static Miniatura de_piso(const Piso& piso);

  friend bool operator==(const Miniatura&, const Miniatura&) = default;
  COMPACT_FIELDS(jugador, enemigos, figura)
};

// One remembered world.
struct Intento {
  std::uint64_t garuna = 0;      // the world seed, the key of the entry
  std::uint32_t fecha = 0;       // date number of the first start
  std::uint32_t ultima = 0;      // date number of the latest start
  std::uint32_t reintentos = 0;  // accepted floor restarts, all matches together
  std::uint32_t ganados = 0;     // best floors-won count
  Miniatura miniatura;           // the floor the world was first started on

  friend bool operator==(const Intento&, const Intento&) = default;
  COMPACT_FIELDS(garuna, fecha, ultima, reintentos, ganados, miniatura)
};

struct Historial {
  std::uint16_t version = VERSION;
  std::vector<Intento> intentos;  // most recently started first

  // "<data directory>/tolvex/historial.obj": XDG_DATA_HOME, else HOME joined
  // with ".local/share", else the working directory (a relative path).
  [[nodiscard]] static std::filesystem::path ruta();
  [[nodiscard]] static std::filesystem::path ruta(const Entorno& entorno);

  [[nodiscard]] static Historial cargar();
  [[nodiscard]] static Historial cargar(const Entorno& entorno);
  [[nodiscard]] static Historial cargar_de(const std::filesystem::path& archivo);

  // Creates the missing folders (the last one 0700), moves aside a file that
  // would not load, and replaces the file with the encoded history. Fails,
  // touching nothing, when the path names no regular file.
  [[nodiscard]] std::expected<void, plat::files::Error> guardar_en(const std::filesystem::path& archivo) const;

  // Records a start of world `garuna` on date `fecha` from floor `piso`: a
  // known world moves to the front with `ultima` updated; a new one is added
  // at the front. At most MAXIMO_INTENTOS are kept.
  void empezar(std::uint64_t garuna, std::uint32_t fecha, const Piso& piso);
  // One more accepted restart in the world (wrapping at 2^32).
  void reintento(std::uint64_t garuna);
  // Raises the world's best floors-won count to `ganados`.
  void ganados(std::uint64_t garuna, std::uint32_t ganados);
  // The entry of the world, if remembered.
  [[nodiscard]] std::optional<Intento> de(std::uint64_t garuna) const;

  friend bool operator==(const Historial&, const Historial&) = default;
  COMPACT_FIELDS(version, intentos)
};

}  // namespace tolvex_garuna_cli::historial
