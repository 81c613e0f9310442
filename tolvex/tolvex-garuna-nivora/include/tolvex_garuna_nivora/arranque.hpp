// The game's start-up, before the first model exists: the command line, the
// signing identity and the model of the day's world.
//
// Command line (every other argument is ignored; the program path counts as
// an argument, so "--date" as the program's name would be read as the flag):
//   --date N   the date number YYYYMMDD of the match: one optional "+", then
//              digits only, at most 4294967295, not checked to be a calendar
//              date. A missing flag, a flag at the end or any other value
//              means today (silently).
//   --out P    the match file of the day's world, used unchanged (relative to
//              the working directory). Missing or at the end:
//              "tolvex-garuna-<date>.obj".
// Only the first "--date" and the first "--out" count; each takes the
// argument right after it, whatever that is ("--out --date" names a file
// "--date", and the date is still read after that same "--date").
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tolvex_garuna_cli/identidad.hpp"
#include "tolvex_garuna_nivora/conductor.hpp"
#include "tolvex_garuna_nivora/modelo.hpp"

namespace tolvex_garuna_nivora {

// The line written to standard error when no identity can be resolved.
inline constexpr std::string_view SIN_IDENTIDAD = "no pude resolver una identidad: pasa TOLVEX_ID con 64 hex";
// The exit status that goes with it.
inline constexpr int ESTADO_SIN_IDENTIDAD = 2;

// The interval of the animation tick: 33,333,335 ns.
inline constexpr std::chrono::nanoseconds INTERVALO_TICK{33'333'335};

// Standard input, output or error that the process was started without are
// opened onto /dev/null. Otherwise the next file the process opens (the
// display connection, a match file) would take the number, and the exit
// summary would be written into it.
void abrir_flujos_cerrados() noexcept;

// The process's arguments, program path first. main stores them once,
// before the runtime starts; until then they are empty.
void fijar_argumentos(int argc, const char* const* argv);
[[nodiscard]] std::span<const std::string> argumentos();

// The date "--date" asks for, or none (then the game plays today).
[[nodiscard]] std::optional<std::uint32_t> fecha_pedida(std::span<const std::string> argumentos);
// The match file of the day's world.
[[nodiscard]] std::filesystem::path salida_pedida(std::span<const std::string> argumentos, std::uint32_t fecha);

// Ends the process at once: SIN_IDENTIDAD on standard error, exit status 2.
// Nothing else runs (no static destructors), since the tick thread may be
// posting at that moment.
[[noreturn]] void terminar_sin_identidad();

// The whole start-up of the game (the application's init): the tick thread
// through `handle`, the date, the identity (or the end of the process, see
// terminar_sin_identidad), the match file path and the model.
[[nodiscard]] Modelo arrancar(const Handle& handle);

// The model of the day's world of `fecha`, written to the file the
// arguments name, signed with `identidad` (whose origin it records). Reads
// the history file; writes nothing.
[[nodiscard]] Modelo modelo_de_arranque(std::span<const std::string> argumentos, std::uint32_t fecha,
                                        tolvex_garuna_cli::Identidad identidad);

}  // namespace tolvex_garuna_nivora
