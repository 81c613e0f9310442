// Checking epoch seals (format::tipos::SelloEpoca): one seal's signature, a
// seal against an expected key, epoch and total, and an earlier seal against
// a later one of the same key. All pure; answers are values, never errors.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <variant>

#include "format/tipos/sello_epoca.hpp"

namespace tembra_log {

using format::tipos::SelloEpoca;

// True when clave decodes as an Ed25519 key and firma verifies over mensaje().
[[nodiscard]] bool verificar_sello(const SelloEpoca& sello) noexcept;

// True when the seal is by `clave`, for `epoca` and `gastado`, and validly
// signed. Any field that differs answers false before the signature is checked.
[[nodiscard]] bool sello_concuerda(const SelloEpoca& sello, std::uint64_t epoca, std::uint64_t gastado,
                                   std::span<const std::uint8_t, 32> clave) noexcept;

// What comparing an earlier seal with a later one found; the index of each
// alternative is its stable number.
namespace cotejo {
struct ClaveAjena {  // 0: a seal is not by the expected key
  friend bool operator==(ClaveAjena, ClaveAjena) = default;
};
struct FirmaRota {  // 1: a seal's signature does not verify
  friend bool operator==(FirmaRota, FirmaRota) = default;
};
struct Coherente {  // 2: the later seal can follow the earlier one
  friend bool operator==(Coherente, Coherente) = default;
};
struct Retroceso {  // 3: a quantity went backwards: its earlier and later value
  std::uint64_t anterior = 0;
  std::uint64_t posterior = 0;
  friend bool operator==(Retroceso, Retroceso) = default;
};
struct Bifurcacion {  // 4: two different histories within one epoch
  friend bool operator==(Bifurcacion, Bifurcacion) = default;
};
struct AnclaRota {  // 5: next epoch, but not anchored to the earlier seal
  friend bool operator==(AnclaRota, AnclaRota) = default;
};
}  // namespace cotejo

using Cotejo = std::variant<cotejo::ClaveAjena, cotejo::FirmaRota, cotejo::Coherente, cotejo::Retroceso,
                            cotejo::Bifurcacion, cotejo::AnclaRota>;

namespace cotejo {
// "Coherente", "Retroceso(5, 3)", ... (beside the alternatives, where lookup finds it).
std::ostream& operator<<(std::ostream& out, const Cotejo& valor);
}  // namespace cotejo

// Compares `anterior` with `posterior` under the expected key; the first rule
// that applies decides:
//   1. either clave is not `clave`: ClaveAjena;
//   2. anterior's, then posterior's signature does not verify: FirmaRota;
//   3. gastado went down: Retroceso(gastados); 4. epoca went down: Retroceso(epocas);
//   5. same epoch: fewer entries: Retroceso(counts); different anclas:
//      Bifurcacion; same count: Coherente when the heads are equal, else
//      Bifurcacion; more entries: Coherente (heads of different lengths
//      cannot be compared without the log);
//   6. next epoch: Coherente when posterior's ancla is anterior.hash(), else AnclaRota;
//   7. a later epoch further on: Coherente (nothing links across missing epochs).
[[nodiscard]] Cotejo cotejar_sello(const SelloEpoca& anterior, const SelloEpoca& posterior,
                                   std::span<const std::uint8_t, 32> clave) noexcept;

// The error of a seal publisher (where seals are sent is the publisher's
// business): "no se pudo publicar el sello: <texto>".
struct ErrorPublicacion {
  std::string texto;

  [[nodiscard]] std::string mensaje() const { return "no se pudo publicar el sello: " + texto; }
  friend bool operator==(const ErrorPublicacion&, const ErrorPublicacion&) = default;
};

[[nodiscard]] inline std::string to_string(const ErrorPublicacion& error) { return error.mensaje(); }
std::ostream& operator<<(std::ostream& out, const ErrorPublicacion& error);

}  // namespace tembra_log
