// format::recado: the signed message of the record library. A body that names
// a destination, a dotted name, a payload and a few carried values, followed
// by an Ed25519 signature that this module carries but neither makes nor
// checks; it does not deliver messages either.
//
// Encoding (compact record encoding, in this order): version (one raw byte,
// 1), remitente (32), destino (variant index, then its value), nombre (text),
// datos (bytes), numero (u32 varint, never 0 on reading), respuesta_a and hilo
// (options of 32 bytes) form the body; the message is the body and firma (64).
// The identifier is cable::hash of the body's encoding alone.
//
// A name is well formed when, split at its first ".", both sides are non-empty
// ("*" is an ordinary byte here). Pure and thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "format/cable.hpp"
#include "plat/compact/codec.hpp"

namespace format::recado {

// Why a message was refused. No texts: callers match on the case.
struct VersionDesconocida {
  std::uint8_t version = 0;  // the version byte read
  friend bool operator==(const VersionDesconocida&, const VersionDesconocida&) = default;
};
struct NumeroCero {
  friend bool operator==(NumeroCero, NumeroCero) = default;
};
struct NombreMalFormado {
  friend bool operator==(NombreMalFormado, NombreMalFormado) = default;
};
struct Codificacion {  // the compact record encoding failed to write or to read
  friend bool operator==(Codificacion, Codificacion) = default;
};
using ErrorRecado = std::variant<VersionDesconocida, NumeroCero, NombreMalFormado, Codificacion>;

template <class T>
using Resultado = std::expected<T, ErrorRecado>;

inline constexpr std::uint8_t VERSION = 1;

// Where a message goes.
struct Identidad {  // 0: one identity, by its identifier
  std::array<std::uint8_t, 32> id{};
  friend bool operator==(const Identidad&, const Identidad&) = default;
  COMPACT_FIELDS(id)
};
struct Nombrado {  // 1: a named destination
  std::string nombre;
  friend bool operator==(const Nombrado&, const Nombrado&) = default;
  COMPACT_FIELDS(nombre)
};
struct Abierto {  // 2: anyone
  friend bool operator==(Abierto, Abierto) = default;
  auto compact_fields() noexcept { return std::tie(); }
  auto compact_fields() const noexcept { return std::tie(); }
};
using Destino = std::variant<Identidad, Nombrado, Abierto>;

struct CuerpoRecado {
  std::uint8_t version = VERSION;
  std::array<std::uint8_t, 32> remitente{};
  Destino destino = Abierto{};
  std::string nombre;  // dotted name
  std::vector<std::uint8_t> datos;
  std::uint32_t numero = 1;  // never 0 in a readable message
  std::optional<std::array<std::uint8_t, 32>> respuesta_a;
  std::optional<std::array<std::uint8_t, 32>> hilo;

  // cable::hash of this body's encoding.
  [[nodiscard]] Resultado<cable::Hash> id() const;
  // The checks of reading, in their order: version, numero, nombre.
  [[nodiscard]] Resultado<void> validar() const;

  friend bool operator==(const CuerpoRecado&, const CuerpoRecado&) = default;
  COMPACT_FIELDS(version, remitente, destino, nombre, datos, numero, respuesta_a, hilo)
};

struct Recado {
  CuerpoRecado cuerpo;
  std::array<std::uint8_t, 64> firma{};  // Ed25519, carried

  // Checks nothing.
  [[nodiscard]] Resultado<std::vector<std::uint8_t>> serializar() const;
  // Decodes the whole message (else Codificacion), then validar(). Bytes after
  // the message are ignored.
  [[nodiscard]] static Resultado<Recado> deserializar(std::span<const std::uint8_t> bytes);
  // The body's identifier.
  [[nodiscard]] Resultado<cable::Hash> id() const { return cuerpo.id(); }

  friend bool operator==(const Recado&, const Recado&) = default;
  COMPACT_FIELDS(cuerpo, firma)
};

// The states a message passes through once queued for delivery.
struct Pendiente {
  friend bool operator==(Pendiente, Pendiente) = default;
};
struct Entregado {
  std::uint64_t instante = 0;
  friend bool operator==(const Entregado&, const Entregado&) = default;
};
struct Ejecutado {
  std::uint64_t instante = 0;
  std::vector<std::uint8_t> resultado;
  friend bool operator==(const Ejecutado&, const Ejecutado&) = default;
};
using Estado = std::variant<Pendiente, Entregado, Ejecutado>;

// A message waiting in a delivery queue.
struct RecadoEnCola {
  Recado recado;
  Estado estado = Pendiente{};
  std::uint32_t intentos = 0;
  friend bool operator==(const RecadoEnCola&, const RecadoEnCola&) = default;
};

}  // namespace format::recado
