// The frontend model: everything the game window shows and the message
// handler changes, passed by value through every update.
//
// A model owns its match (engine and signed log writer, which holds the
// player's signing key), so it is move-only. It is built by con_sesion (or by
// con_garuna / nuevo, which go through it) and rebuilt whenever the player
// opens another world or undoes a move. Invariants: `jugadas` replayed on a
// fresh match of (fecha, identidad, seed) reproduces `sesion`; `traje` < 3;
// the camera stays inside its limits.
//
// Files: building a model only reads the history file. The signed match file
// at `salida` (whole-file replacement, the directory is not created) and the
// history file are written by one writer thread, so the update that asks
// (guardar, anotar_mundos) does not wait for the disk. The saves of one file
// are done in the order they were asked for; a newer save of a file replaces
// one of that file still waiting (and takes its place in the queue), so the
// writer is never more than the write under way and one write per file
// behind. The line a write leaves reaches `guardado` at the first message
// handled after it is done (recoger_escrituras). No write raises an error to
// the caller: a failure becomes the `guardado` line and the game goes on.
// Quitting waits for the writes still to do (esperar_escrituras), and so does
// the last model of a run when it is destroyed.
//
// A match never replaces a file it did not write itself, and holds its file
// for as long as the game runs: its first save takes `salida`, or, when what
// is there may not be touched (a file another running game holds, another
// user's file or object, a file whose holder cannot be known), the first
// free name beside it ("<stem>.<n><ext>") for good. A file of the player's
// found at its name that no running game holds (left by an earlier run, by
// an earlier match of the same world, or put there by hand) is first renamed
// beside it to the first free numbered name. The save lines say both. When
// the earlier file cannot be moved, the match is not written over it and the
// line says why.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nivora_clipboard/system_clipboard.hpp"
#include "nivora_widget_text_input/state.hpp"
#include "tolvex_garuna_cli/hex.hpp"
#include "tolvex_garuna_cli/historial.hpp"
#include "tolvex_garuna_core/juego/motor.hpp"
#include "tolvex_garuna_core/partida/sesion.hpp"
#include "tolvex_garuna_nivora/animacion.hpp"
#include "tolvex_garuna_nivora/camara.hpp"

namespace tolvex_garuna_nivora {

namespace detalle {
class Escrituras;
class PisoSiguiente;
class ArchivoDeLaPartida;
}  // namespace detalle

using tolvex_garuna_cli::Semilla;
using tolvex_garuna_cli::historial::Historial;
using tolvex_garuna_core::juego::motor::Garuna;
using tolvex_garuna_core::juego::nonograma::Celdas;
using tolvex_garuna_core::partida::SesionGaruna;

// The floor whose winning raised the best count, with that count.
struct PisoGanado {
  Celdas figura{};
  std::uint32_t ganados = 0;
};

// Where the level list hangs: left and bottom edge of its trigger and its width.
struct AnclaNiveles {
  float x = 0.0f;
  float y = 0.0f;
  float ancho = 0.0f;
};

// Where the seed box's edit menu opens, in window pixels.
struct AnclaMenu {
  float x = 0.0f;
  float y = 0.0f;
};

struct Modelo {
  // The seed box: a single-line input whose text is the world seed in decimal.
  nivora_widget_text_input::TextInputState caja_garuna;
  SesionGaruna sesion;
  std::filesystem::path salida;  // where the signed match is written
  std::string autor;             // first 16 hex digits of the match's signing key
  Historial historial;
  std::filesystem::path ruta_historial;
  std::vector<Jugada> jugadas;  // accepted moves of this world since it was opened
  std::optional<PisoGanado> piso_ganado;
  std::optional<std::string> guardado;  // last save line, or the last save or history error
  std::optional<Turno> turno;
  bool niveles_abierto = false;
  AnclaNiveles ancla_niveles;
  Semilla identidad;  // the signing seed, kept to rebuild matches; wiped when released
  std::uint8_t traje = 0;  // row of TRAJES: 0 kay, 1 hanan, 2 uku
  Camara camara;
  std::optional<std::string_view> mensaje;  // the last refusal (a fixed text)
  std::optional<Paseo> paseo;
  bool menu_abierto = false;
  AnclaMenu ancla_menu;
  std::uint32_t fecha = 0;
  std::uint32_t mejor = 0;     // most floors won seen in this world by this model
  float reposo = 0.0f;         // seconds since the last Msg::Jugar
  float festejo = 0.0f;        // celebration countdown, 1.6 s when `mejor` rises
  float desde_fin = 0.0f;      // seconds since the match ended, at most 1.2
  float sentado = 0.0f;        // 0..1: how far the player figure has sat down
  bool vista_iso = true;       // false: the flat board
  bool identidad_local = true;  // the identity came from TOLVEX_ID or the local file
  std::optional<Celda> descanso;  // where the figure stands after its last stroll
  bool foco = false;              // the seed box has the keyboard focus
  // The system clipboard, lent to the seed box for cut, copy and paste.
  // Copies share the one clipboard, so a rebuilt model keeps the handle.
  nivora_clipboard::SystemClipboard portapapeles;
  bool costado_abierto = true;
  std::uint8_t diente = 0;  // selected tab of the side rail
  // The floor after the current one, generated ahead on a worker thread so
  // that winning a floor does not generate it on the UI thread.
  std::shared_ptr<const detalle::PisoSiguiente> piso_siguiente;
  // The writer of the match file and the history, started at the first write
  // and handed on to the model of the next world or of an undo, so that the
  // writes of every model go through it in order. Lines of writes handed
  // over in another `tanda` (by an earlier model) are not this model's.
  std::shared_ptr<detalle::Escrituras> escrituras;
  std::uint64_t tanda = 0;
  // The match's hold on its file: which file it wrote last, where (at
  // `salida` or beside it), and where the file found there before was kept.
  // Shared by the models of one match (an undo continues it; another world
  // starts its own), written by the writer thread only; the hold ends with
  // the last of them.
  std::shared_ptr<detalle::ArchivoDeLaPartida> archivo;
  // Msg::Salir was handled: the game is ending, and whatever message still
  // arrives changes nothing (the summary is printed once).
  bool saliendo = false;

  // The model of a match; loads the history file, writes nothing.
  [[nodiscard]] static Modelo con_sesion(SesionGaruna sesion, std::uint32_t fecha, Semilla identidad,
                                         std::filesystem::path salida);
  // The model of any world, written to archivo_del_mundo(fecha, garuna).
  [[nodiscard]] static Modelo con_garuna(std::uint32_t fecha, Semilla identidad, std::uint64_t garuna);
  // The model of the day's world, written to `salida`.
  [[nodiscard]] static Modelo nuevo(std::uint32_t fecha, Semilla identidad, std::filesystem::path salida);

  // Asks the writer to rewrite the signed match file as the log is now; its
  // line "<file> · <n> jugadas · <bytes> bytes" (<file> being `salida`, or
  // the name beside it, followed by what the path holds while it holds what
  // the match saves beside, such as " · <path> lo usa otra partida"; then
  // " · la anterior quedo en <path>" once an earlier file was kept), or the
  // error, reaches `guardado` once written (detalle::escribir_partida).
  void guardar();
  // The same for the history file as it is now; only a failure leaves a line.
  void anotar_mundos();
  // The lines of the writes finished by now, in the order they were done,
  // reach `guardado`; never waits.
  void recoger_escrituras();
  // Waits for every write asked for, then as recoger_escrituras.
  void esperar_escrituras();
  // The file the match is saved to: `salida`, or the name beside it that its
  // first save took because what was at `salida` may not be touched.
  [[nodiscard]] std::filesystem::path archivo_de_la_partida() const;

  [[nodiscard]] const Garuna& motor() const noexcept { return sesion.motor; }
  // The match's world is the seed of the day of its date.
  [[nodiscard]] bool es_del_dia() const noexcept;
  // The match is over, or the floor shows a warning that it can no longer be won.
  [[nodiscard]] bool perdido() const;
  // The world seed in decimal.
  [[nodiscard]] std::string garuna() const;
};

// The seed box's text, and replacing it whole.
[[nodiscard]] std::string texto_de_caja(const Modelo& modelo);
void poner_texto_de_caja(Modelo& modelo, std::string_view texto);

}  // namespace tolvex_garuna_nivora
