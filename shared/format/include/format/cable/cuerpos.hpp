// format::cable bridge bodies: the request and the response carried by a
// bridge message, and the length-prefixed record padded to 512-byte blocks.
//
//   request:  tipo (u8) | L1 (u16 BE) | primer_texto | L2 (u16 BE) | segundo_texto | cuerpo
//   response: codigo (u16 BE) | L (u16 BE) | texto | cuerpo
//   record:   N (u32 LE) | data | zeros up to the next multiple of 512
//
// `cuerpo` is everything after the last text, unframed. The readers copy
// nothing: what they return are views into their input, valid while it lives;
// they never read past its end and refuse texts that are not UTF-8. The writers
// copy from the caller's views and write nothing when they refuse. Pure and
// thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace format::cable {

inline constexpr std::size_t BLOQUE_REGISTRO = 512;

struct SolicitudPuente {
  std::uint8_t tipo = 0;  // the reader accepts 1 to 5; the writer writes any value
  std::string_view primer_texto;
  std::string_view segundo_texto;
  std::span<const std::uint8_t> cuerpo;
};

struct RespuestaPuente {
  std::uint16_t codigo = 0;  // carried unchanged
  std::string_view texto;
  std::span<const std::uint8_t> cuerpo;
};

// Bytes written, or nothing when a text exceeds 65,535 bytes or `destino` is
// too short.
[[nodiscard]] std::optional<std::size_t> escribir_solicitud_puente(std::span<std::uint8_t> destino,
                                                                   const SolicitudPuente& solicitud) noexcept;
[[nodiscard]] std::optional<SolicitudPuente> leer_solicitud_puente(std::span<const std::uint8_t> entrada) noexcept;

[[nodiscard]] std::optional<std::size_t> escribir_respuesta_puente(std::span<std::uint8_t> destino,
                                                                   const RespuestaPuente& respuesta) noexcept;
[[nodiscard]] std::optional<RespuestaPuente> leer_respuesta_puente(std::span<const std::uint8_t> entrada) noexcept;

// The padded record of `datos`. Data of 4 GiB or more is outside the format:
// only the low 32 bits of its length are stored.
[[nodiscard]] std::vector<std::uint8_t> componer_registro(std::span<const std::uint8_t> datos);

}  // namespace format::cable
