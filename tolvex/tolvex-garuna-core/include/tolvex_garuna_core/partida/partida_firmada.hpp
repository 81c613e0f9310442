// The signed match file: the portable form of a match, read by a separate
// verification tool to check a claimed score.
//
// The file is exactly the compact record encoding of one PartidaFirmada:
//   version (varint, 1), dia (varint), garuna (varint), autor (32 raw bytes),
//   the entry count (varint), then each entry: seq (varint), prev (32 raw
//   bytes), payload (length + bytes), firma (length + bytes; 64 in every file
//   the game writes).
// No magic, no checksum: authenticity comes from the signatures and the
// genesis root.
//
// Checking a record, in this order: raiz(), a_log(), verificar_desde(raiz) on
// the rebuilt log, then replay each entry's move (esquema_de) on a new engine;
// comprobar() does all of it for the game's engine, and refuses what the game
// never writes.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "plat/compact/compact.hpp"
#include "plat/files/files.hpp"
#include "tembra_log/tembra_log.hpp"
#include "tolvex_garuna_core/juego/motor.hpp"

namespace tolvex_garuna_core::partida {

struct EntradaWire {
  std::uint64_t seq = 0;
  std::array<std::uint8_t, 32> prev{};
  std::vector<std::uint8_t> payload;
  std::vector<std::uint8_t> firma;

  friend bool operator==(const EntradaWire&, const EntradaWire&) = default;
  COMPACT_FIELDS(seq, prev, payload, firma)
};

// Why the bytes of a match file could not be read: the codec's reason and the
// byte offset where reading stopped.
struct ErrorLectura {
  plat::compact::Error causa = plat::compact::Error::Truncated;
  std::size_t posicion = 0;
  // "partida: entrada truncada en el byte 12"
  [[nodiscard]] std::string texto() const;
};
[[nodiscard]] inline std::string to_string(const ErrorLectura& error) { return error.texto(); }
inline std::ostream& operator<<(std::ostream& out, const ErrorLectura& error) { return out << to_string(error); }

// Why a record does not check, as verification reports it.
struct FalloComprobacion {
  enum class Causa : std::uint8_t {
    Log,          // the log does not verify from the record's root: `error`
    Version,      // a format version the game does not write: `version`
    Autor,        // the author's key cannot verify any signature
    NoEsJugada,   // the payload of entry `entrada` is not one move byte
    Rechazada,    // the rules refuse the move of entry `entrada`
    TrasElFinal,  // entry `entrada` follows the end of the match
  };
  Causa causa = Causa::Log;
  tembra_log::ErrorLog error = tembra_log::ErrorLog::FirmaInvalida;
  std::uint64_t entrada = 0;  // the entry's position in the log, 0 first
  std::uint16_t version = 0;
  // "partida: firma invalida", "partida: entrada 12: jugada rechazada por las reglas"
  [[nodiscard]] std::string texto() const;
};
[[nodiscard]] inline std::string to_string(const FalloComprobacion& error) { return error.texto(); }
inline std::ostream& operator<<(std::ostream& out, const FalloComprobacion& error) { return out << to_string(error); }

struct PartidaFirmada {
  std::uint16_t version = 1;
  std::uint32_t dia = 0;
  std::uint64_t garuna = 0;
  std::array<std::uint8_t, 32> autor{};
  std::vector<EntradaWire> entradas;

  // The record of a match's log; nothing dropped or added.
  [[nodiscard]] static PartidaFirmada desde_log(std::uint32_t dia, std::uint64_t garuna,
                                                const tembra_log::LogFirmado& log);

  // Appends the record's encoding to `salida`.
  void serialize(std::vector<std::uint8_t>& salida) const;
  [[nodiscard]] std::vector<std::uint8_t> bytes() const;

  // Reads a record from the start of `bytes` (bytes after its end are
  // ignored). Any input is safe: counts are checked before anything is sized.
  [[nodiscard]] static std::expected<PartidaFirmada, ErrorLectura> leer(std::span<const std::uint8_t> bytes);

  // The genesis root of the record's own version, date and seed.
  [[nodiscard]] std::array<std::uint8_t, 32> raiz() const noexcept;

  // The signed log the record carries, keyed by `autor`; FirmaInvalida for
  // the first entry whose signature is not 64 bytes. Nothing is verified here.
  [[nodiscard]] std::expected<tembra_log::LogFirmado, tembra_log::ErrorLog> a_log() const;

  // The move value at the start of an entry's payload: an unsigned varint of
  // at most five bytes; bits above 31 are dropped; none when empty,
  // truncated or longer.
  [[nodiscard]] static std::optional<std::uint32_t> esquema_de(std::span<const std::uint8_t> payload) noexcept;

  // Writes the record as the whole file at `ruta`, replacing it atomically
  // (a crash, a full disk or a second saver leaves the previous proof or a
  // new one, never neither; a failed save leaves the old file byte for byte).
  // A path that names an output stream rather than a regular file (a pipe or
  // terminal behind /dev/stdout, a FIFO with a reader, a device) is written
  // in place; a FIFO without reader fails at once. Returns the number of
  // bytes written.
  [[nodiscard]] std::expected<std::size_t, plat::files::Error> guardar(const std::filesystem::path& ruta) const;

  friend bool operator==(const PartidaFirmada&, const PartidaFirmada&) = default;
  COMPACT_FIELDS(version, dia, garuna, autor, entradas)
};

// The full check of a record for the game's engine: the version the game
// writes, an author key that can verify signatures, the log rebuilt and
// verified from the record's genesis root, then every entry replayed on a new
// engine of the record's world. The game logs only the moves its engine
// accepted, so the replay holds every entry to that: its payload is one move
// byte, the match is not over yet and the engine accepts the move. The
// engine's fields then give the floors won and the bonus the record claims.
[[nodiscard]] std::expected<juego::motor::Garuna, FalloComprobacion> comprobar(const PartidaFirmada& partida);

}  // namespace tolvex_garuna_core::partida
