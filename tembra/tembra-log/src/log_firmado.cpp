/*
 * Walks a log's entries in order, carrying the expected previous digest along; the first entry to
 * fail on seq, link or signature decides the error. The public checks start at entry 0, from a
 * given root or from zeros.
 */
#include "tembra_log/log_firmado.hpp"

#include <algorithm>

#include "tembra_core/verify.hpp"
#include "verificacion.hpp"

namespace tembra_log {

std::expected<void, ErrorLog> detail::verificar_entradas(const LogFirmado& log, std::size_t desde,
                                                         const Hash& esperado) noexcept {
  const auto clave = tembra_core::VerifyingKey::decode(log.clave);
  Hash previo = esperado;
  for (std::size_t i = desde; i < log.entradas.size(); ++i) {
    const EntradaFirmada& entrada = log.entradas[i];
    // i counts from the start of the log whatever `desde` is: with `desde` 5, the first seq
    // checked must be 5.
    if (entrada.seq != i) return std::unexpected(ErrorLog::SecuenciaRota);
    if (entrada.prev != previo) return std::unexpected(ErrorLog::PrevioRoto);
    // The digest serves both the signature check and the next entry's link.
    const Hash digest = entrada.hash();
    if (!clave || !clave->verify(digest, entrada.firma)) return std::unexpected(ErrorLog::FirmaInvalida);
    previo = digest;
  }
  // Reached at once when there are no entries from `desde` on, even if the key did not decode.
  return {};
}

Hash LogFirmado::cabeza() const noexcept { return entradas.empty() ? RAIZ_CERO : entradas.back().hash(); }

std::expected<void, ErrorLog> LogFirmado::verificar_desde(std::span<const std::uint8_t, 32> raiz) const noexcept {
  Hash esperado;
  std::copy(raiz.begin(), raiz.end(), esperado.begin());
  return detail::verificar_entradas(*this, 0, esperado);
}

std::expected<void, ErrorLog> LogFirmado::verificar() const noexcept { return verificar_desde(RAIZ_CERO); }

}  // namespace tembra_log
