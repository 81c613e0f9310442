// format::concesion_tejido: the fabric grant, a signed statement that lets one
// identity (`sujeto`) use the dotted names a pattern covers during the window
// [desde, hasta). Instants are u64 in the caller's unit.
//
// Encoding (compact record encoding, in this order): version (one raw byte,
// 1), sujeto (32), patron (text), desde, hasta (varints), otorgante (32) form
// the body; the grant is the body and firma (64). The identifier is
// cable::hash of the body's encoding alone, so the signature never changes it.
// This module neither makes nor checks signatures.
//
// Patterns, compared as bytes (no folding, no trimming):
//   "*"     covers every name, the empty one included
//   "p.*"   covers the names that start with "p." and have at least one byte
//           more; well formed only when p is non-empty without "." or "*"
//   other   covers exactly itself; well formed when it has no "*" and, split
//           at its first ".", both sides are non-empty
// Covering does not need a well-formed pattern; reading a grant does.
// Pure and thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "format/cable.hpp"
#include "plat/compact/codec.hpp"

namespace format::concesion_tejido {

// Why a grant was refused. No texts: callers match on the case.
struct VersionDesconocida {
  std::uint8_t version = 0;  // the version byte read
  friend bool operator==(const VersionDesconocida&, const VersionDesconocida&) = default;
};
struct VentanaVacia {  // desde is not smaller than hasta
  friend bool operator==(VentanaVacia, VentanaVacia) = default;
};
struct PatronMalFormado {
  friend bool operator==(PatronMalFormado, PatronMalFormado) = default;
};
struct Codificacion {  // the compact record encoding failed to write or to read
  friend bool operator==(Codificacion, Codificacion) = default;
};
using ErrorTejido = std::variant<VersionDesconocida, VentanaVacia, PatronMalFormado, Codificacion>;

template <class T>
using Resultado = std::expected<T, ErrorTejido>;

inline constexpr std::uint8_t VERSION = 1;

[[nodiscard]] bool patron_cubre(std::string_view patron, std::string_view nombre) noexcept;
[[nodiscard]] bool patron_bien_formado(std::string_view patron) noexcept;

struct CuerpoConcesion {
  std::uint8_t version = VERSION;
  std::array<std::uint8_t, 32> sujeto{};  // identifier of the identity the grant is for
  std::string patron;
  std::uint64_t desde = 0;  // inclusive
  std::uint64_t hasta = 0;  // exclusive
  std::array<std::uint8_t, 32> otorgante{};

  // cable::hash of this body's encoding.
  [[nodiscard]] Resultado<cable::Hash> id() const;
  // The checks of reading, in their order: version, window, pattern.
  [[nodiscard]] Resultado<void> validar() const;
  // Whether `identidad` may use `nombre` at `instante`. Checks neither the
  // version nor the pattern's form.
  [[nodiscard]] bool permite(std::span<const std::uint8_t, 32> identidad, std::string_view nombre,
                             std::uint64_t instante) const noexcept;

  friend bool operator==(const CuerpoConcesion&, const CuerpoConcesion&) = default;
  COMPACT_FIELDS(version, sujeto, patron, desde, hasta, otorgante)
};

struct ConcesionTejido {
  CuerpoConcesion cuerpo;
  std::array<std::uint8_t, 64> firma{};  // Ed25519, carried

  // Checks nothing.
  [[nodiscard]] Resultado<std::vector<std::uint8_t>> serializar() const;
  // Decodes the whole grant (else Codificacion), then validar(). Bytes after
  // the grant are ignored.
  [[nodiscard]] static Resultado<ConcesionTejido> deserializar(std::span<const std::uint8_t> bytes);
  // The body's identifier.
  [[nodiscard]] Resultado<cable::Hash> id() const { return cuerpo.id(); }

  friend bool operator==(const ConcesionTejido&, const ConcesionTejido&) = default;
  COMPACT_FIELDS(cuerpo, firma)
};

}  // namespace format::concesion_tejido
