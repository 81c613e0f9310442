#include "tembra_log/log_firmado.hpp"

#include <algorithm>

#include "tembra_core/verify.hpp"

namespace tembra_log {

Hash LogFirmado::cabeza() const noexcept { return entradas.empty() ? RAIZ_CERO : entradas.back().hash(); }

std::expected<void, ErrorLog> LogFirmado::verificar_desde(std::span<const std::uint8_t, 32> raiz) const noexcept {
  Hash esperado;
  std::copy(raiz.begin(), raiz.end(), esperado.begin());
  for (std::size_t i = 0; i < entradas.size(); ++i) {
    const EntradaFirmada& entrada = entradas[i];
    if (entrada.seq != i) return std::unexpected(ErrorLog::SecuenciaRota);
    if (entrada.prev != esperado) return std::unexpected(ErrorLog::PrevioRoto);
    // The digest serves both the signature check and the next entry's link.
    const Hash digest = entrada.hash();
    if (!tembra_core::verify_signature(clave, digest, entrada.firma)) return std::unexpected(ErrorLog::FirmaInvalida);
    esperado = digest;
  }
  return {};
}

std::expected<void, ErrorLog> LogFirmado::verificar() const noexcept { return verificar_desde(RAIZ_CERO); }

}  // namespace tembra_log
