/*
 * Checks epoch seals singly by signature, or in pairs by holding an earlier seal against a later
 * one. cotejar_sello settles key and signatures first, then looks for a figure that went down,
 * then for a split within an epoch or a broken link between neighbouring epochs; the first finding
 * is the answer.
 */
#include "tembra_log/sellos.hpp"

#include <algorithm>
#include <ostream>

#include "tembra_core/verify.hpp"

namespace tembra_log {

bool verificar_sello(const SelloEpoca& sello) noexcept {
  return tembra_core::verify_signature(sello.clave, sello.mensaje_fijo(), sello.firma).has_value();
}

bool sello_concuerda(const SelloEpoca& sello, std::uint64_t epoca, std::uint64_t gastado,
                     std::span<const std::uint8_t, 32> clave) noexcept {
  if (!std::equal(clave.begin(), clave.end(), sello.clave.begin())) return false;
  if (sello.epoca != epoca || sello.gastado != gastado) return false;
  return verificar_sello(sello);
}

Cotejo cotejar_sello(const SelloEpoca& a, const SelloEpoca& b, std::span<const std::uint8_t, 32> clave) noexcept {
  const auto es_la_clave = [&](const SelloEpoca& s) { return std::equal(clave.begin(), clave.end(), s.clave.begin()); };
  if (!es_la_clave(a) || !es_la_clave(b)) return cotejo::ClaveAjena{};
  if (!verificar_sello(a) || !verificar_sello(b)) return cotejo::FirmaRota{};
  // The total must not fall even across epochs: 100 in epoch 3 and 90 in epoch 4 give
  // Retroceso(100, 90).
  if (b.gastado < a.gastado) return cotejo::Retroceso{a.gastado, b.gastado};
  // The pair holds epochs here, and entry counts further down.
  if (b.epoca < a.epoca) return cotejo::Retroceso{a.epoca, b.epoca};
  if (b.epoca == a.epoca) {
    if (b.num_entradas < a.num_entradas) return cotejo::Retroceso{a.num_entradas, b.num_entradas};
    if (a.ancla != b.ancla) return cotejo::Bifurcacion{};
    if (b.num_entradas == a.num_entradas) {
      if (a.cabeza == b.cabeza) return cotejo::Coherente{};
      return cotejo::Bifurcacion{};
    }
    // b has more entries; the two heads alone cannot show whether one chain extends the other.
    return cotejo::Coherente{};
  }
  // b.epoca > a.epoca here, so a.epoca + 1 cannot overflow.
  if (b.epoca == a.epoca + 1) {
    if (b.ancla == a.hash()) return cotejo::Coherente{};
    return cotejo::AnclaRota{};
  }
  // Epochs were skipped, say from 3 to 5: b's anchor would name the seal of epoch 4, so it is not
  // held against a.
  return cotejo::Coherente{};
}

std::ostream& cotejo::operator<<(std::ostream& out, const Cotejo& valor) {
  struct Nombre {
    std::ostream& out;
    void operator()(cotejo::ClaveAjena) const { out << "ClaveAjena"; }
    void operator()(cotejo::FirmaRota) const { out << "FirmaRota"; }
    void operator()(cotejo::Coherente) const { out << "Coherente"; }
    void operator()(cotejo::Retroceso r) const { out << "Retroceso(" << r.anterior << ", " << r.posterior << ")"; }
    void operator()(cotejo::Bifurcacion) const { out << "Bifurcacion"; }
    void operator()(cotejo::AnclaRota) const { out << "AnclaRota"; }
  };
  std::visit(Nombre{out}, valor);
  return out;
}

std::ostream& operator<<(std::ostream& out, const ErrorPublicacion& error) { return out << error.mensaje(); }

}  // namespace tembra_log
