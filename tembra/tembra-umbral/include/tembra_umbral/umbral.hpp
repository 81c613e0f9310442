// umbral::evaluar: the counting rule of multi-signatures.
//
// For each signature in list order: decide whether it is valid for the
// message; without an allowed list a valid one adds 1 to `validas` and its
// declared signer to the set of signers, an invalid one adds 1 to
// `invalidas`; with an allowed list only signatures whose declared signer is
// in the list are counted that way, every other one is ignored, valid or not
// (an empty allowed list counts nothing). `distintas` is the number of
// different signers in the set at the end: a signer who signed twice counts
// once there. Thresholds compare `distintas`, never `validas`.
//
// The rule knows nothing of keys: a signature type takes part through two
// things found by name lookup, a member `firmante` (its declared signer,
// totally ordered) and a free function `firma_valida(firma, mensaje)`. The
// identity core's SingleSig has both. Pure; works on borrowed data.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

namespace tembra_umbral::umbral {

struct Veredicto {
  std::uint64_t validas = 0;    // valid signatures, repetitions of one signer included
  std::uint64_t invalidas = 0;  // invalid signatures
  std::uint64_t distintas = 0;  // distinct declared signers among the valid ones

  friend bool operator==(const Veredicto&, const Veredicto&) = default;
};

template <class F>
using Firmante = std::remove_cvref_t<decltype(std::declval<const F&>().firmante)>;

template <class F>
concept FirmaContable = std::totally_ordered<Firmante<F>> && requires(const F& firma, std::span<const std::uint8_t> m) {
  { firma_valida(firma, m) } -> std::convertible_to<bool>;
};

template <FirmaContable F>
[[nodiscard]] Veredicto evaluar(std::span<const F> firmas, std::span<const std::uint8_t> mensaje,
                                std::optional<std::span<const Firmante<F>>> permitidos = std::nullopt) {
  Veredicto veredicto;
  std::vector<Firmante<F>> firmantes;  // kept in byte order; only its size is used
  for (const F& firma : firmas) {
    if (permitidos && std::find(permitidos->begin(), permitidos->end(), firma.firmante) == permitidos->end()) continue;
    if (!firma_valida(firma, mensaje)) {
      ++veredicto.invalidas;
      continue;
    }
    ++veredicto.validas;
    const auto sitio = std::lower_bound(firmantes.begin(), firmantes.end(), firma.firmante);
    if (sitio == firmantes.end() || *sitio != firma.firmante) firmantes.insert(sitio, firma.firmante);
  }
  veredicto.distintas = firmantes.size();
  return veredicto;
}

}  // namespace tembra_umbral::umbral
