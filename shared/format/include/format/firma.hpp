// format::firma: stored records made of values and Ed25519 signatures (RFC
// 8032): signed roots (listed by a channel), signed notebooks, revocation
// overlays and capability grants.
//
// This library only carries them: it neither makes nor checks any of their
// signatures, and gives no meaning to their identifiers, numbers or reason
// codes. Callers verify the signatures (with the key and message their own
// protocol fixes) before trusting any of these records.
//
// Stored kinds (conventions of format::registro): cuaderno_firmado (always 128
// bytes), overlay_revocacion (version 1), concesion_capacidad. The signed
// root, the revocation and its co-signature live only inside other records.
// Nothing here sorts, deduplicates or limits a list. Pure and thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "format/cable.hpp"
#include "format/grafo/mensajes.hpp"
#include "format/registro.hpp"
#include "plat/compact/codec.hpp"

namespace format::firma {

using Firma = std::array<std::uint8_t, 64>;
using Bytes32 = std::array<std::uint8_t, 32>;

// One signed root of a channel.
struct RaizFirmada {
  std::uint64_t secuencia = 0;
  cable::Hash raiz{};
  Firma firma{};

  friend bool operator==(const RaizFirmada&, const RaizFirmada&) = default;
  COMPACT_FIELDS(secuencia, raiz, firma)
};

struct CuadernoFirmado {
  static constexpr std::size_t BYTES = 128;

  cable::Hash cuaderno{};
  Bytes32 autor{};
  Firma firma{};

  friend bool operator==(const CuadernoFirmado&, const CuadernoFirmado&) = default;
  COMPACT_FIELDS(cuaderno, autor, firma)
  FORMAT_REGISTRO(CuadernoFirmado, "cuaderno_firmado")
};

// One co-signature of a revocation: always 96 bytes.
struct FirmaRevocacion {
  Bytes32 firmante{};  // the signer's identifier
  Firma firma{};

  friend bool operator==(const FirmaRevocacion&, const FirmaRevocacion&) = default;
  COMPACT_FIELDS(firmante, firma)
};

// objetivo, motivo, numero and numero_opcional are the four inputs of
// grafo::mensaje_revocacion_clave.
struct RevocacionFirmada {
  Bytes32 objetivo{};
  std::uint8_t motivo = 0;
  std::uint64_t numero = 0;
  std::optional<std::uint64_t> numero_opcional;  // absent and 0 differ
  std::vector<FirmaRevocacion> firmas;

  friend bool operator==(const RevocacionFirmada&, const RevocacionFirmada&) = default;
  COMPACT_FIELDS(objetivo, motivo, numero, numero_opcional, firmas)
};

struct OverlayRevocacion {
  std::uint32_t version = 1;
  std::vector<RevocacionFirmada> revocaciones;

  friend bool operator==(const OverlayRevocacion&, const OverlayRevocacion&) = default;
  COMPACT_FIELDS(version, revocaciones)
  FORMAT_REGISTRO_VERSIONADO(OverlayRevocacion, "overlay_revocacion", 1)
};

// The grant of a capability; its first two fields are grafo::mensaje_capacidad.
struct ConcesionCapacidad {
  grafo::MensajeCapacidad capacidad;
  Bytes32 titular{};
  Firma firma{};

  friend bool operator==(const ConcesionCapacidad&, const ConcesionCapacidad&) = default;
  COMPACT_FIELDS(capacidad, titular, firma)
  FORMAT_REGISTRO(ConcesionCapacidad, "concesion_capacidad")
};

// A co-signature by a named signer, for records that gather several.
struct CoFirma {
  Bytes32 firmante{};
  Firma firma{};

  friend bool operator==(const CoFirma&, const CoFirma&) = default;
  COMPACT_FIELDS(firmante, firma)
};

// The seal an author puts on a record: none, or a Varnu key and signature.
struct SinSello {
  friend bool operator==(const SinSello&, const SinSello&) = default;
  COMPACT_FIELDS()
};
struct Varnu {
  Bytes32 clave{};
  Firma firma{};

  friend bool operator==(const Varnu&, const Varnu&) = default;
  COMPACT_FIELDS(clave, firma)
};
using SelloAutor = std::variant<SinSello, Varnu>;

}  // namespace format::firma
