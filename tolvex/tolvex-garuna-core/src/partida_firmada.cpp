/*
 * Converts a signed game between its in-memory log, its record and its bytes, and checks such a
 * record by replaying it. The record keeps the version, day, world and author's key next to the
 * signed entries, and the root of the log is computed again from the first three. The check goes
 * from the version and the key to the chain of signatures, and then plays each entry on a new game
 * engine. The first failure stops it and is returned with its cause and, for a bad move, the index
 * of the entry.
 */
#include "tolvex_garuna_core/partida/partida_firmada.hpp"

#include <algorithm>

#include "tembra_core/verify.hpp"
#include "tolvex_garuna_core/partida/genesis.hpp"

namespace tolvex_garuna_core::partida {

std::string ErrorLectura::texto() const {
  return "partida: " + std::string(plat::compact::to_string(causa)) + " en el byte " + std::to_string(posicion);
}

std::string FalloComprobacion::texto() const {
  const std::string de_la_entrada = "partida: entrada " + std::to_string(entrada) + ": ";
  switch (causa) {
    // A log failure is described by `error`, so it leaves this switch for the next one; the other
    // causes return their own text.
    case Causa::Log: break;
    case Causa::Version:
      return "partida: version " + std::to_string(version) + " desconocida (el juego escribe la " +
             std::to_string(VERSION_PARTIDA) + ")";
    case Causa::Autor: return "partida: el autor no es una clave ed25519 valida";
    case Causa::NoEsJugada: return de_la_entrada + "no es una jugada";
    case Causa::Rechazada: return de_la_entrada + "jugada rechazada por las reglas";
    case Causa::TrasElFinal: return de_la_entrada + "la partida ya habia terminado";
  }
  switch (error) {
    case tembra_log::ErrorLog::SecuenciaRota: return "partida: secuencia rota";
    case tembra_log::ErrorLog::PrevioRoto: return "partida: previo roto";
    case tembra_log::ErrorLog::FirmaInvalida: return "partida: firma invalida";
  }
  return "partida: log invalido";
}

PartidaFirmada PartidaFirmada::desde_log(std::uint32_t dia, std::uint64_t garuna, const tembra_log::LogFirmado& log) {
  PartidaFirmada p;
  p.version = VERSION_PARTIDA;
  p.dia = dia;
  p.garuna = garuna;
  p.autor = log.clave;
  p.entradas.reserve(log.entradas.size());
  for (const auto& e : log.entradas) {
    // The record holds the signature as a list of bytes with no fixed length, which is why a_log
    // has to check its size on the way back.
    p.entradas.push_back(EntradaWire{e.seq, e.prev, e.payload, {e.firma.begin(), e.firma.end()}});
  }
  return p;
}

void PartidaFirmada::serialize(std::vector<std::uint8_t>& salida) const { plat::compact::append_bytes(salida, *this); }

std::vector<std::uint8_t> PartidaFirmada::bytes() const { return plat::compact::to_bytes(*this); }

std::expected<PartidaFirmada, ErrorLectura> PartidaFirmada::leer(std::span<const std::uint8_t> bytes) {
  plat::compact::Reader lector(bytes);
  PartidaFirmada p;
  // The position is where the reader stood when decoding failed.
  if (auto r = plat::compact::decode(lector, p); !r) return std::unexpected(ErrorLectura{r.error(), lector.position()});
  return p;
}

// Derived from the record's own fields, so a change to the version, the day or the world gives
// another root, and the entries no longer chain from it.
std::array<std::uint8_t, 32> PartidaFirmada::raiz() const noexcept { return raiz_genesis(version, dia, garuna); }

std::expected<tembra_log::LogFirmado, tembra_log::ErrorLog> PartidaFirmada::a_log() const {
  tembra_log::LogFirmado log;
  log.clave = autor;
  log.entradas.reserve(entradas.size());
  for (const auto& e : entradas) {
    // The copy below takes as many bytes as the record holds, so the length must be right before
    // it. Whether the signature is genuine is decided later, by verificar_desde.
    if (e.firma.size() != tembra_core::SIGNATURE_BYTES) return std::unexpected(tembra_log::ErrorLog::FirmaInvalida);
    tembra_log::EntradaFirmada entrada{e.payload, e.seq, e.prev, {}};
    std::copy(e.firma.begin(), e.firma.end(), entrada.firma.begin());
    log.entradas.push_back(std::move(entrada));
  }
  return log;
}

// Reads the leading number of a payload, seven bits per byte with the lowest group first: bytes
// 0x85 0x01 give 5 + (1 << 7) = 133. An empty payload, or one still marked as continuing after
// five bytes, has no value. Bytes after the number are ignored.
std::optional<std::uint32_t> PartidaFirmada::esquema_de(std::span<const std::uint8_t> payload) noexcept {
  std::uint32_t valor = 0;
  for (std::size_t i = 0; i < 5 && i < payload.size(); ++i) {
    // Bits of the fifth byte above bit 31 fall off the 32-bit value.
    valor |= static_cast<std::uint32_t>(payload[i] & 0x7F) << (7 * i);
    if ((payload[i] & 0x80) == 0) return valor;
  }
  return std::nullopt;
}

// Returns the number of bytes in the record on success.
std::expected<std::size_t, plat::files::Error> PartidaFirmada::guardar(const std::filesystem::path& ruta) const {
  const std::vector<std::uint8_t> contenido = bytes();
  // An output such as --out /dev/stdout is written as it is; a regular file
  // only ever by rename.
  const plat::files::Options opciones{.special = plat::files::Special::WriteInPlace};
  if (auto r = plat::files::replace_file(ruta, contenido, opciones); !r) return std::unexpected(r.error());
  return contenido.size();
}

std::expected<juego::motor::Garuna, FalloComprobacion> comprobar(const PartidaFirmada& partida) {
  using Causa = FalloComprobacion::Causa;
  // Tested first because the rest of the check, from the root to the rules, assumes this version.
  if (partida.version != VERSION_PARTIDA) {
    return std::unexpected(FalloComprobacion{.causa = Causa::Version, .version = partida.version});
  }
  // A record without entries has nothing signed: its key is all that can be checked.
  if (!tembra_core::is_valid_public_key(partida.autor))
    return std::unexpected(FalloComprobacion{.causa = Causa::Autor});
  auto log = partida.a_log();
  if (!log) return std::unexpected(FalloComprobacion{.error = log.error()});
  // Signatures and chaining are settled for the whole log before any move is played.
  if (auto r = log->verificar_desde(partida.raiz()); !r) return std::unexpected(FalloComprobacion{.error = r.error()});

  auto motor = juego::motor::Garuna::nuevo(partida.garuna);
  for (std::uint64_t i = 0; i < log->entradas.size(); ++i) {
    const auto& payload = log->entradas[i].payload;
    const auto valor = PartidaFirmada::esquema_de(payload);
    // A move is a single byte. The value must be below the number of variants before the cast
    // further down turns it into a Jugada; a lone byte with its high bit set has no value and
    // fails here too.
    if (payload.size() != 1 || !valor || *valor >= compact_variant_count(juego::piso::Jugada{})) {
      return std::unexpected(FalloComprobacion{.causa = Causa::NoEsJugada, .entrada = i});
    }
    // Asked before playing the move, because the engine would answer Terminada and the entry would
    // be reported as Rechazada.
    if (motor.terminado) return std::unexpected(FalloComprobacion{.causa = Causa::TrasElFinal, .entrada = i});
    if (motor.aplicar(static_cast<juego::piso::Jugada>(*valor)) != Resultado::Aceptada) {
      return std::unexpected(FalloComprobacion{.causa = Causa::Rechazada, .entrada = i});
    }
  }
  // The state after the last entry. The game need not be over, and a record without entries gives
  // the opening position.
  return motor;
}

}  // namespace tolvex_garuna_core::partida
