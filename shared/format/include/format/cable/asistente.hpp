// format::cable assistant messages: what a bridge message carries between the
// platform and its assistant. A query with its context, the proposal of one
// action, or an error; every variant starts with the same u64 `id`, carried
// without interpretation.
//
// Encoding: the compact record encoding, fields in declaration order, variants
// by index (MensajeAsistente: 0 Consulta, 1 Propuesta, 2 Error;
// AccionPropuesta: 0 LanzarApp, 1 CambiarConfiguracion, 2 InstalarApp,
// 3 Notar). The proposal's float travels as its four IEEE-754 bytes,
// little-endian, and is carried by its bits (NaN payloads included). Unlike
// the stored records, a message has no version field. Bytes after the end of a
// message are ignored. Pure and thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "plat/base/numeric.hpp"
#include "plat/compact/codec.hpp"

namespace format::cable {

struct Contexto {
  std::vector<std::string> textos;
  std::optional<std::array<std::uint8_t, 32>> primera_referencia;
  std::optional<std::array<std::uint8_t, 32>> segunda_referencia;
  friend bool operator==(const Contexto&, const Contexto&) = default;
  COMPACT_FIELDS(textos, primera_referencia, segunda_referencia)
};

struct LanzarApp {  // 0
  std::uint32_t app = 0;
  friend bool operator==(const LanzarApp&, const LanzarApp&) = default;
  COMPACT_FIELDS(app)
};
struct CambiarConfiguracion {  // 1
  std::array<std::uint8_t, 32> configuracion{};
  friend bool operator==(const CambiarConfiguracion&, const CambiarConfiguracion&) = default;
  COMPACT_FIELDS(configuracion)
};
struct InstalarApp {  // 2
  std::array<std::uint8_t, 32> paquete{};
  friend bool operator==(const InstalarApp&, const InstalarApp&) = default;
  COMPACT_FIELDS(paquete)
};
struct Notar {  // 3
  std::string nota;
  friend bool operator==(const Notar&, const Notar&) = default;
  COMPACT_FIELDS(nota)
};
using AccionPropuesta = std::variant<LanzarApp, CambiarConfiguracion, InstalarApp, Notar>;

struct Consulta {  // 0
  std::uint64_t id = 0;
  std::string texto;
  Contexto contexto;
  friend bool operator==(const Consulta&, const Consulta&) = default;
  COMPACT_FIELDS(id, texto, contexto)
};
struct Propuesta {  // 1
  std::uint64_t id = 0;
  AccionPropuesta accion;
  std::string motivo;
  float confianza = 0.0F;
  // The float compares by its bits, as it travels.
  friend bool operator==(const Propuesta& a, const Propuesta& b) noexcept {
    return a.id == b.id && a.accion == b.accion && a.motivo == b.motivo && plat::base::same_bits(a.confianza, b.confianza);
  }
  COMPACT_FIELDS(id, accion, motivo, confianza)
};
struct Error {  // 2
  std::uint64_t id = 0;
  std::string mensaje;
  friend bool operator==(const Error&, const Error&) = default;
  COMPACT_FIELDS(id, mensaje)
};

struct MensajeAsistente {
  std::variant<Consulta, Propuesta, Error> contenido;

  // The message's bytes, or the encoding's failure (never, for an in-memory
  // writer; kept for the shape of the interface).
  [[nodiscard]] std::expected<std::vector<std::uint8_t>, plat::compact::Error> serializar() const;
  // Reads from the first byte; nothing decoded is kept on failure.
  [[nodiscard]] static std::expected<MensajeAsistente, plat::compact::Error> deserializar(
      std::span<const std::uint8_t> bytes);

  friend bool operator==(const MensajeAsistente&, const MensajeAsistente&) = default;
  COMPACT_FIELDS(contenido)
};

}  // namespace format::cable
