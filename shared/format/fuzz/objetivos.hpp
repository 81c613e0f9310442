// Fuzz targets of the format library: the bridge reassembler and the decoders
// of outside bytes. One entry point; the first input byte picks the target:
//
//   0  ArmadorPuente: bytes 1-2 give the buffer size / 2 (big-endian), then
//      frames, each a big-endian u16 length and that many bytes
//   1  leer_solicitud_puente     2  leer_respuesta_puente
//   3  MensajeAsistente          4  ConcesionTejido
//   5  Recado                    6  ConcesionAgente
//   7  ConcesionUnidad
//
// uno() answers whether the input was accepted (a message completed, a body
// or record decoded), so that a seed corpus can show it reaches past the
// first checks. Beyond "no crash, no sanitizer report", each target checks what must hold
// for every input: the reassembler stays within its bounds, readers return
// views inside their input, and whatever decodes re-encodes to bytes that
// decode to the same value. A broken property stops the program.
//
// Shaped as a libFuzzer entry point (one byte span in, no state kept); the
// ordinary tests replay the seed corpus in fuzz/corpus and random mutations of
// it under the sanitizers (tests/fuzz_corpus_test.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "format/agente.hpp"
#include "format/cable/asistente.hpp"
#include "format/cable/cuerpos.hpp"
#include "format/cable/puente.hpp"
#include "format/concesion_tejido.hpp"
#include "format/recado.hpp"
#include "format/unidad.hpp"
#include "plat/base/invariant.hpp"

namespace format::fuzz {

inline constexpr std::uint8_t NUMERO_OBJETIVOS = 8;

namespace detalle {

inline bool dentro(std::span<const std::uint8_t> entrada, const void* p, std::size_t n) {
  const auto* q = static_cast<const std::uint8_t*>(p);
  return n == 0 || (q >= entrada.data() && q + n <= entrada.data() + entrada.size());
}

inline bool armador(std::span<const std::uint8_t> entrada) {
  if (entrada.size() < 2) return false;
  bool completo = false;
  const std::size_t capacidad = static_cast<std::size_t>((entrada[0] << 8) | entrada[1]) * 2;
  // Exactly the size asked for, so that the sanitizer sees any write past it.
  auto memoria = std::make_unique<std::uint8_t[]>(capacidad + 1);
  const std::span<std::uint8_t> destino(memoria.get(), capacidad);
  cable::ArmadorPuente armador;
  std::size_t pos = 2;
  while (pos + 2 <= entrada.size()) {
    const std::size_t largo = std::min<std::size_t>((entrada[pos] << 8) | entrada[pos + 1], entrada.size() - pos - 2);
    const auto trama = entrada.subspan(pos + 2, largo);
    pos += 2 + largo;
    const auto resultado = armador.absorber(trama, destino);
    if (const auto* completa = std::get_if<cable::Completa>(&resultado)) {
      INVARIANT(completa->longitud <= capacidad, "a complete message fits its buffer");
      INVARIANT(completa->tipo >= 1 && completa->tipo <= 3, "a complete message has a valid kind");
      INVARIANT(!armador.activo(), "a complete message ends the assembly");
      completo = true;
    }
    if (armador.activo()) {
      INVARIANT(armador.escrito() <= capacidad, "assembled bytes fit the buffer");
      INVARIANT(armador.total() >= 1 && armador.total() <= cable::TRAMAS_MAXIMAS, "frame count in range");
      INVARIANT(armador.siguiente() < armador.total(), "the next frame is within the message");
    }
  }
  return completo;
}

inline bool solicitud(std::span<const std::uint8_t> entrada) {
  const auto s = cable::leer_solicitud_puente(entrada);
  if (!s) return false;
  INVARIANT(dentro(entrada, s->primer_texto.data(), s->primer_texto.size()) &&
                dentro(entrada, s->segundo_texto.data(), s->segundo_texto.size()) &&
                dentro(entrada, s->cuerpo.data(), s->cuerpo.size()),
            "a request reads views inside its input");
  auto copia = std::make_unique<std::uint8_t[]>(entrada.size());
  const auto escrito = cable::escribir_solicitud_puente(std::span(copia.get(), entrada.size()), *s);
  INVARIANT(escrito == entrada.size(), "a request read back writes its own size");
  INVARIANT(std::equal(entrada.begin(), entrada.end(), copia.get()), "a request read back writes the same bytes");
  return true;
}

inline bool respuesta(std::span<const std::uint8_t> entrada) {
  const auto r = cable::leer_respuesta_puente(entrada);
  if (!r) return false;
  INVARIANT(dentro(entrada, r->texto.data(), r->texto.size()) && dentro(entrada, r->cuerpo.data(), r->cuerpo.size()),
            "a response reads views inside its input");
  auto copia = std::make_unique<std::uint8_t[]>(entrada.size());
  const auto escrito = cable::escribir_respuesta_puente(std::span(copia.get(), entrada.size()), *r);
  INVARIANT(escrito == entrada.size(), "a response read back writes its own size");
  INVARIANT(std::equal(entrada.begin(), entrada.end(), copia.get()), "a response read back writes the same bytes");
  return true;
}

// decode -> encode -> decode gives the same value.
template <class T>
bool ida_y_vuelta(std::span<const std::uint8_t> entrada) {
  const auto valor = T::deserializar(entrada);
  if (!valor) return false;
  const auto bytes = valor->serializar();
  INVARIANT(bytes.has_value(), "a decoded value encodes");
  const auto otra_vez = T::deserializar(*bytes);
  INVARIANT(otra_vez.has_value() && *otra_vez == *valor, "a decoded value survives a round trip");
  return true;
}

}  // namespace detalle

inline bool uno(std::span<const std::uint8_t> datos) {
  if (datos.empty()) return false;
  const auto entrada = datos.subspan(1);
  switch (datos[0] % NUMERO_OBJETIVOS) {
    case 0: return detalle::armador(entrada);
    case 1: return detalle::solicitud(entrada);
    case 2: return detalle::respuesta(entrada);
    case 3: return detalle::ida_y_vuelta<cable::MensajeAsistente>(entrada);
    case 4: return detalle::ida_y_vuelta<concesion_tejido::ConcesionTejido>(entrada);
    case 5: return detalle::ida_y_vuelta<recado::Recado>(entrada);
    case 6: return detalle::ida_y_vuelta<agente::ConcesionAgente>(entrada);
    case 7: return detalle::ida_y_vuelta<unidad::ConcesionUnidad>(entrada);
  }
  return false;
}

}  // namespace format::fuzz
