// format::tipos::Manifiesto: the list of application entries (kind
// manifiesto, accepted version 7, not 1), and ManifiestoFirmado, a manifest
// digest with its author and signature (kind manifiesto_firmado, always 128
// bytes). Every field but the version is carried: the library gives it no
// meaning. The signed manifest's signature is not checked here: callers verify
// it before trusting the record.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/cable.hpp"
#include "format/registro.hpp"
#include "plat/compact/codec.hpp"

namespace format::tipos {

// One application of a manifest; stored only inside one.
struct EntradaApp {
  std::string nombre;
  cable::Hash contenido{};
  std::uint32_t tamano = 0;
  std::uint32_t permisos = 0;
  std::uint32_t usuario = 0;
  std::uint32_t grupo = 0;
  std::uint32_t clases_servicio = 0;
  std::uint32_t orden = 0;
  std::optional<cable::Hash> icono;
  std::uint32_t banderas = 0;
  std::optional<cable::Hash> configuracion;

  friend bool operator==(const EntradaApp&, const EntradaApp&) = default;
  COMPACT_FIELDS(nombre, contenido, tamano, permisos, usuario, grupo, clases_servicio, orden, icono, banderas,
                 configuracion)
};

struct Manifiesto {
  std::uint32_t version = 7;
  std::vector<EntradaApp> entradas;
  std::optional<cable::Hash> anterior;
  std::optional<cable::Hash> raiz_datos;
  std::optional<cable::Hash> raiz_configuracion;

  friend bool operator==(const Manifiesto&, const Manifiesto&) = default;
  COMPACT_FIELDS(version, entradas, anterior, raiz_datos, raiz_configuracion)
  FORMAT_REGISTRO_VERSIONADO(Manifiesto, "manifiesto", 7)
};

struct ManifiestoFirmado {
  static constexpr std::size_t BYTES = 128;

  cable::Hash manifiesto{};
  std::array<std::uint8_t, 32> autor{};
  std::array<std::uint8_t, 64> firma{};

  friend bool operator==(const ManifiestoFirmado&, const ManifiestoFirmado&) = default;
  COMPACT_FIELDS(manifiesto, autor, firma)
  FORMAT_REGISTRO(ManifiestoFirmado, "manifiesto_firmado")
};

}  // namespace format::tipos
