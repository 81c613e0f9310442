// tolvex-garuna-verify: checks a signed match file and states the score it
// proves.
//
// The check is the match record's own, in its order: the file must be
// exactly the encoding of one record (no bytes after it, every number in its
// shortest form), then the record must be one the game writes: its version,
// an author key that can verify signatures, its log verified from the
// record's genesis root (chain and Ed25519 signatures), and every entry a move
// the engine of the record's world accepts while the match is still on. A
// match without moves has nothing signed: it checks, and the report says that
// its author is not proven.
//
// A file is sized before it is read: one larger than a record of its entry
// count can be, or too small to hold that many entries, is refused from its
// first bytes.
//
// Links only the game core, so that a player's claim can be checked without
// the window toolkit.
#pragma once

#include <cstdint>
#include <expected>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace tolvex_garuna_nivora::verificador {

// What a match file that checks proves.
struct Informe {
  std::string autor;         // the signing key, 64 lower-case hex digits
  std::uint32_t fecha = 0;   // YYYYMMDD
  std::uint64_t garuna = 0;  // the world seed
  std::size_t jugadas = 0;   // signed moves
  std::uint32_t ganados = 0;
  std::uint64_t puntaje = 0;  // ganados × 1000 + the bonus
};

// The check of a match file's bytes; the error is one line of text naming
// the fault ("partida: firma invalida").
[[nodiscard]] std::expected<Informe, std::string> verificar(std::span<const std::uint8_t> bytes);

// The report printed for a file that checks, every line ending in "\n". Its
// first line is "partida valida", or for a match without moves the line that
// says nothing in it is signed.
[[nodiscard]] std::string texto(const Informe& informe);

// The whole program: `argumentos` without the program name. "-h" and
// "--help" print the usage line to `salida`; "--" ends the options; any other
// argument starting with "-" before it is wrong usage. Writes the report to
// `salida` or one error line to `errores`; returns the exit status: 0 the
// file checks (or help was asked for), 1 it does not (or cannot be read, or
// the report cannot be written), 2 wrong usage.
[[nodiscard]] int ejecutar(std::span<const std::string_view> argumentos, std::ostream& salida, std::ostream& errores);

}  // namespace tolvex_garuna_nivora::verificador
