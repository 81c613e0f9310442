// format::registro: what every stored record kind shares.
//
// A record is stored as a bare byte string in the compact record encoding: no
// magic, no length prefix, no checksum. Each kind has a fixed lower-case kind
// word, and every failure is a fixed static text "<kind> :: <what failed>"
// (`Fallo`): no code, no position, no nested cause.
//
// Declaring a kind is one line inside its struct, after COMPACT_FIELDS:
//
//   struct Canal {
//     std::uint32_t version = 1;   // a versioned kind's first field
//     std::string nombre;
//     COMPACT_FIELDS(version, nombre)
//     FORMAT_REGISTRO_VERSIONADO(Canal, "canal", 1)
//   };
//   struct Objeto { ...; COMPACT_FIELDS(...) FORMAT_REGISTRO(Objeto, "objeto") };
//
// which gives the kind `serializar() const` and `static deserializar(bytes)`,
// and `clase`, its kind descriptor (`Canal::clase.fallo<"...">()` spells a
// fixed text of the kind). A kind adds its own checks by defining
//
//   format::registro::Resultado<void> comprobar_escritura() const;  // before any byte is written
//   format::registro::Resultado<void> comprobar_lectura() const;    // after the version check
//
// Reading decodes the whole record first (any fault: "<kind> :: deserializacion
// fallida"; bytes after the record are ignored), then compares the version
// (mismatch: "<kind> :: version de format desconocida"), then runs the kind's
// own checks. So a record whose layout differs from the current one fails with
// the decoding message, never with the version message. Writing never checks
// or changes the version: the caller fills it in.
//
// Kinds that are not structs (a list of cells) use a descriptor directly:
//   using Celdas = format::registro::Clase<"celdas">;
//   Celdas::serializar(lista); Celdas::deserializar<std::vector<CeldaDulox>>(bytes);
//
// Everything here is pure and thread-safe; decoding never trusts a count it
// read (see plat/compact).
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <ostream>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "plat/compact/codec.hpp"

namespace format::registro {

// A string literal usable as a template argument.
template <std::size_t N>
struct Literal {
  std::array<char, N> texto{};  // with the terminating zero

  consteval Literal(const char (&literal)[N]) { std::copy_n(literal, N, texto.begin()); }
  [[nodiscard]] constexpr std::string_view vista() const noexcept { return {texto.data(), N - 1}; }
};

template <Literal CLASE, Literal QUE>
struct TextoFijo;

// The failure of a record operation: one fixed text with static storage. Only
// a kind descriptor makes one, so every Fallo is a text of the format.
class Fallo {
 public:
  [[nodiscard]] constexpr std::string_view texto() const noexcept { return texto_; }

  friend constexpr bool operator==(Fallo a, Fallo b) noexcept { return a.texto_ == b.texto_; }
  friend constexpr bool operator==(Fallo a, std::string_view b) noexcept { return a.texto_ == b; }

 private:
  template <Literal, Literal>
  friend struct TextoFijo;

  constexpr explicit Fallo(std::string_view texto) noexcept : texto_(texto) {}

  std::string_view texto_;
};

[[nodiscard]] inline std::string to_string(Fallo fallo) { return std::string(fallo.texto()); }
inline std::ostream& operator<<(std::ostream& out, Fallo fallo) { return out << fallo.texto(); }

template <class T>
using Resultado = std::expected<T, Fallo>;

// "<kind> :: <what>", built once at compile time.
template <Literal CLASE, Literal QUE>
struct TextoFijo {
  static constexpr std::size_t largo = CLASE.vista().size() + 4 + QUE.vista().size();
  static constexpr std::array<char, largo> texto = [] {
    std::array<char, largo> out{};
    auto fin = std::copy(CLASE.vista().begin(), CLASE.vista().end(), out.begin());
    fin = std::copy_n(" :: ", 4, fin);
    std::copy(QUE.vista().begin(), QUE.vista().end(), fin);
    return out;
  }();
  static constexpr Fallo fallo{std::string_view(texto.data(), largo)};
};

// The accepted version of an unversioned kind.
inline constexpr std::int64_t SIN_VERSION = -1;

namespace detalle {

template <class T>
concept ConComprobarEscritura = requires(const T& valor) {
  { valor.comprobar_escritura() } -> std::same_as<Resultado<void>>;
};

template <class T>
concept ConComprobarLectura = requires(const T& valor) {
  { valor.comprobar_lectura() } -> std::same_as<Resultado<void>>;
};

// A kind that names a check but with another shape would be skipped silently.
template <class T>
concept NombraComprobarEscritura = requires {
  &T::comprobar_escritura;
};
template <class T>
concept NombraComprobarLectura = requires {
  &T::comprobar_lectura;
};

// A versioned record's version is its first field, a 32-bit number.
template <class T>
concept ConVersion = requires(T& valor) {
  requires std::same_as<decltype(T::version), std::uint32_t>;
  requires std::same_as<std::remove_cvref_t<std::tuple_element_t<0, decltype(valor.compact_fields())>>, std::uint32_t>;
};

}  // namespace detalle

// A record kind: its word and, for a versioned kind, the one version it reads.
template <Literal PALABRA, std::int64_t VERSION = SIN_VERSION>
struct Clase {
  static_assert(VERSION == SIN_VERSION || (VERSION >= 0 && VERSION <= 0xFFFF'FFFF), "a version is a 32-bit number");

  static constexpr std::string_view palabra = PALABRA.vista();
  static constexpr bool versionada = VERSION != SIN_VERSION;

  // A fixed failure text of this kind.
  template <Literal QUE>
  [[nodiscard]] static constexpr Fallo fallo() noexcept {
    return TextoFijo<PALABRA, QUE>::fallo;
  }

  static constexpr Fallo serializacion_fallida = TextoFijo<PALABRA, "serializacion fallida">::fallo;
  static constexpr Fallo deserializacion_fallida = TextoFijo<PALABRA, "deserializacion fallida">::fallo;
  static constexpr Fallo version_desconocida = TextoFijo<PALABRA, "version de format desconocida">::fallo;

  // The kind's own precondition, then every field in declaration order. An
  // in-memory writer cannot fail, so serializacion_fallida is never returned
  // in practice; it stays part of every kind's set of texts.
  template <class T>
  [[nodiscard]] static Resultado<std::vector<std::uint8_t>> serializar(const T& valor) {
    static_assert(!detalle::NombraComprobarEscritura<T> || detalle::ConComprobarEscritura<T>,
                  "comprobar_escritura must be `Resultado<void> comprobar_escritura() const`");
    if constexpr (detalle::ConComprobarEscritura<T>) {
      if (auto comprobado = valor.comprobar_escritura(); !comprobado) return std::unexpected(comprobado.error());
    }
    return plat::compact::to_bytes(valor);
  }

  // The whole record, then the version, then the kind's own checks. On
  // failure nothing decoded is kept.
  template <class T>
  [[nodiscard]] static Resultado<T> deserializar(std::span<const std::uint8_t> bytes) {
    static_assert(!detalle::NombraComprobarLectura<T> || detalle::ConComprobarLectura<T>,
                  "comprobar_lectura must be `Resultado<void> comprobar_lectura() const`");
    auto valor = plat::compact::from_bytes<T>(bytes);
    if (!valor) return std::unexpected(deserializacion_fallida);
    if constexpr (versionada) {
      static_assert(detalle::ConVersion<T>, "a versioned record starts with `std::uint32_t version`");
      if (valor->version != static_cast<std::uint32_t>(VERSION)) return std::unexpected(version_desconocida);
    }
    if constexpr (detalle::ConComprobarLectura<T>) {
      if (auto comprobado = valor->comprobar_lectura(); !comprobado) return std::unexpected(comprobado.error());
    }
    return std::move(*valor);
  }
};

}  // namespace format::registro

// Declares Tipo a stored record kind: `clase`, `serializar() const` and
// `static deserializar(bytes)`. Place it inside the struct, after COMPACT_FIELDS.
#define FORMAT_REGISTRO(Tipo, palabra) FORMAT_REGISTRO_DECLARAR_(Tipo, palabra)

// The same for a versioned kind, whose first field is `std::uint32_t version`
// and which reads only `version_aceptada`.
#define FORMAT_REGISTRO_VERSIONADO(Tipo, palabra, version_aceptada) \
  FORMAT_REGISTRO_DECLARAR_(Tipo, palabra, version_aceptada)

#define FORMAT_REGISTRO_DECLARAR_(Tipo, ...)                                                                   \
  static constexpr ::format::registro::Clase<__VA_ARGS__> clase{};                                             \
  [[nodiscard]] ::format::registro::Resultado<std::vector<std::uint8_t>> serializar() const {                  \
    return clase.serializar(*this);                                                                            \
  }                                                                                                            \
  [[nodiscard]] static ::format::registro::Resultado<Tipo> deserializar(std::span<const std::uint8_t> bytes) { \
    return clase.template deserializar<Tipo>(bytes);                                                           \
  }
