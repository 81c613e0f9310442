/*
 * Writes and reads the bodies of bridge requests and responses, and pads data into block-sized
 * records. Each text follows its big-endian u16 length, while the body is whatever bytes remain
 * and has no length of its own. The bridge writers check every size before the first byte, so a
 * refusal leaves the buffer untouched. The readers check each length before using it and return
 * views into the input, which must outlive them.
 */
#include "format/cable/cuerpos.hpp"

#include <algorithm>
#include <limits>

#include "cable_orden.hpp"
#include "plat/base/utf8.hpp"

namespace format::cable {

using detalle::leer_be;
using detalle::poner_be;

namespace {

// The largest length a u16 prefix can hold; refusing longer texts keeps the narrowing casts below
// lossless.
constexpr std::size_t LARGO_MAXIMO_TEXTO = std::numeric_limits<std::uint16_t>::max();

// Returns the offset just past the copied bytes, so that calls can be chained. The caller has
// already checked the room.
std::size_t copiar(std::span<std::uint8_t> destino, std::size_t offset, std::span<const std::uint8_t> bytes) noexcept {
  std::copy(bytes.begin(), bytes.end(), destino.begin() + static_cast<std::ptrdiff_t>(offset));
  return offset + bytes.size();
}

std::size_t copiar(std::span<std::uint8_t> destino, std::size_t offset, std::string_view texto) noexcept {
  return copiar(destino, offset, std::span(reinterpret_cast<const std::uint8_t*>(texto.data()), texto.size()));
}

// A view of `largo` bytes at `offset` as text, or nothing when not UTF-8. The
// caller has checked that the bytes are there.
std::optional<std::string_view> texto_en(std::span<const std::uint8_t> entrada, std::size_t offset,
                                         std::size_t largo) noexcept {
  const auto bytes = entrada.subspan(offset, largo);
  if (!plat::base::is_valid_utf8(bytes)) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

std::optional<std::size_t> escribir_solicitud_puente(std::span<std::uint8_t> destino,
                                                     const SolicitudPuente& solicitud) noexcept {
  const std::size_t l1 = solicitud.primer_texto.size();
  const std::size_t l2 = solicitud.segundo_texto.size();
  if (l1 > LARGO_MAXIMO_TEXTO || l2 > LARGO_MAXIMO_TEXTO) return std::nullopt;
  // The 5 is the kind byte and two u16 lengths: texts of 3 and 2 bytes with a 10-byte body need
  // 20.
  const std::size_t necesario = l1 + l2 + 5 + solicitud.cuerpo.size();
  if (destino.size() < necesario) return std::nullopt;

  destino[0] = solicitud.tipo;
  poner_be(destino, 1, static_cast<std::uint16_t>(l1));
  std::size_t offset = copiar(destino, 3, solicitud.primer_texto);
  poner_be(destino, offset, static_cast<std::uint16_t>(l2));
  offset = copiar(destino, offset + 2, solicitud.segundo_texto);
  copiar(destino, offset, solicitud.cuerpo);
  return necesario;
}

std::optional<SolicitudPuente> leer_solicitud_puente(std::span<const std::uint8_t> entrada) noexcept {
  // Five bytes is the smallest request, with both texts and the body empty.
  if (entrada.size() < 5 || entrada[0] < 1 || entrada[0] > 5) return std::nullopt;
  const std::size_t l1 = leer_be<std::uint16_t>(entrada, 1);
  // The 5 already counts the second length field, so the read at 3 + l1 stays inside the input.
  if (entrada.size() < l1 + 5) return std::nullopt;
  const auto primero = texto_en(entrada, 3, l1);
  if (!primero) return std::nullopt;
  const std::size_t l2 = leer_be<std::uint16_t>(entrada, 3 + l1);
  if (entrada.size() < l1 + l2 + 5) return std::nullopt;
  const auto segundo = texto_en(entrada, 5 + l1, l2);
  if (!segundo) return std::nullopt;
  // With l1 = 3 and l2 = 2, the second text starts at 8 and the body at 10.
  return SolicitudPuente{
      .tipo = entrada[0], .primer_texto = *primero, .segundo_texto = *segundo, .cuerpo = entrada.subspan(5 + l1 + l2)};
}

std::optional<std::size_t> escribir_respuesta_puente(std::span<std::uint8_t> destino,
                                                     const RespuestaPuente& respuesta) noexcept {
  const std::size_t largo = respuesta.texto.size();
  if (largo > LARGO_MAXIMO_TEXTO) return std::nullopt;
  const std::size_t necesario = largo + 4 + respuesta.cuerpo.size();
  if (destino.size() < necesario) return std::nullopt;

  poner_be(destino, 0, respuesta.codigo);
  poner_be(destino, 2, static_cast<std::uint16_t>(largo));
  // The inner call writes the text and returns the offset where the body starts.
  copiar(destino, copiar(destino, 4, respuesta.texto), respuesta.cuerpo);
  return necesario;
}

// Any codigo is accepted, unlike the kind of a request.
std::optional<RespuestaPuente> leer_respuesta_puente(std::span<const std::uint8_t> entrada) noexcept {
  if (entrada.size() < 4) return std::nullopt;
  const std::size_t largo = leer_be<std::uint16_t>(entrada, 2);
  if (entrada.size() < largo + 4) return std::nullopt;
  const auto texto = texto_en(entrada, 4, largo);
  if (!texto) return std::nullopt;
  return RespuestaPuente{
      .codigo = leer_be<std::uint16_t>(entrada, 0), .texto = *texto, .cuerpo = entrada.subspan(4 + largo)};
}

std::vector<std::uint8_t> componer_registro(std::span<const std::uint8_t> datos) {
  const std::size_t sin_relleno = datos.size() + 4;
  // Rounds up to whole blocks. If a block were 512 bytes, 508 data bytes would fill one and 509
  // would take two.
  const std::size_t total = (sin_relleno + BLOQUE_REGISTRO - 1) / BLOQUE_REGISTRO * BLOQUE_REGISTRO;
  std::vector<std::uint8_t> registro(total, 0);
  const auto largo = static_cast<std::uint32_t>(datos.size());  // low 32 bits, by the format
  // Little-endian, unlike the bridge bodies above. The stored length tells the data from the zero
  // padding.
  for (std::size_t i = 0; i < 4; ++i) registro[i] = static_cast<std::uint8_t>(largo >> (8 * i));
  std::copy(datos.begin(), datos.end(), registro.begin() + 4);
  return registro;
}

}  // namespace format::cable
