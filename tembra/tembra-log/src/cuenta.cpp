/*
 * Counts spends on top of a signed log. A spend becomes a fixed-size payload that the writer
 * appends, while a running total moves alongside. The log's chain starts from a hash of epoch,
 * base and anchor, so the first entry's link ties it to all three. sellar signs the total and the
 * head with the same key; reconstruir_gasto goes the other way and recomputes the total from a
 * log's entries.
 */
#include "tembra_log/cuenta.hpp"

#include <algorithm>
#include <limits>

#include "acceso_firma.hpp"
#include "format/cable.hpp"
#include "format/etiquetas.hpp"

namespace tembra_log {
namespace {

constexpr std::uint16_t VERSION_RAIZ = 1;

// Leaves the caller's pointer past the bytes written, so calls in a row lay fields end to end. The
// width follows the argument's type: the 16-bit VERSION_RAIZ of 1 gives 01 00.
template <class U>
void poner_le(std::uint8_t*& destino, U valor) noexcept {
  for (std::size_t i = 0; i < sizeof(U); ++i) *destino++ = static_cast<std::uint8_t>(valor >> (8 * i));
}

std::uint64_t leer_u64_le(std::span<const std::uint8_t> bytes) noexcept {
  std::uint64_t valor = 0;
  for (std::size_t i = 0; i < 8; ++i) valor |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
  return valor;
}

Hash copia(std::span<const std::uint8_t, 32> bytes) noexcept {
  Hash out;
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return out;
}

}  // namespace

Hash raiz_cuenta(std::uint64_t epoca, std::uint64_t base, std::span<const std::uint8_t, 32> ancla) noexcept {
  constexpr std::size_t ETIQUETA = format::etiquetas::RAIZ_CUENTA.ancho;
  std::array<std::uint8_t, ETIQUETA + 2 + 8 + 8 + 32> mensaje{};
  // The tag takes 35 of these: 35 + 2 + 8 + 8 + 32 = 85. A changed width stops the build instead
  // of silently changing the roots.
  static_assert(mensaje.size() == 85);
  const auto etiqueta = format::etiquetas::RAIZ_CUENTA.bytes();
  std::uint8_t* p = std::copy(etiqueta.begin(), etiqueta.end(), mensaje.data());
  poner_le(p, VERSION_RAIZ);
  poner_le(p, epoca);
  poner_le(p, base);
  std::copy(ancla.begin(), ancla.end(), p);
  return format::cable::hash(mensaje);
}

std::vector<std::uint8_t> Avance::a_carga() const {
  std::vector<std::uint8_t> carga(CARGA_BYTES);
  std::uint8_t* p = carga.data();
  poner_le(p, epoca);
  poner_le(p, cantidad);
  std::copy(referencia.begin(), referencia.end(), p);
  return carga;
}

std::optional<Avance> Avance::de_carga(std::span<const std::uint8_t> carga) noexcept {
  // The exact length keeps the reads below in range and refuses trailing bytes. Offsets 0, 8 and
  // 16 mirror the order in a_carga.
  if (carga.size() != CARGA_BYTES) return std::nullopt;
  Avance avance;
  avance.epoca = leer_u64_le(carga.subspan(0, 8));
  avance.cantidad = leer_u64_le(carga.subspan(8, 8));
  std::copy_n(carga.begin() + 16, 32, avance.referencia.begin());
  return avance;
}

// The total starts at the base, not at zero: base 100 and one spend of 5 give 105.
CuentaSoberana::CuentaSoberana(std::span<const std::uint8_t, 32> semilla, std::uint64_t epoca, std::uint64_t base,
                               const Hash& ancla)
    : escritor_(Escritor::desde_garuna_con_raiz(semilla, raiz_cuenta(epoca, base, ancla))),
      gastado_(base),
      epoca_(epoca),
      base_(base),
      ancla_(ancla) {}

CuentaSoberana CuentaSoberana::nueva(std::span<const std::uint8_t, 32> semilla, std::uint64_t epoca) {
  return CuentaSoberana(semilla, epoca, 0, RAIZ_CERO);
}

// Starts an empty log with a zero anchor. cotejar_sello looks for the previous epoch's seal hash
// there, which reanudar_tras can carry.
CuentaSoberana CuentaSoberana::reanudar(std::span<const std::uint8_t, 32> semilla, std::uint64_t epoca,
                                        std::uint64_t total) {
  return CuentaSoberana(semilla, epoca, total, RAIZ_CERO);
}

CuentaSoberana CuentaSoberana::reanudar_tras(std::span<const std::uint8_t, 32> semilla, std::uint64_t epoca,
                                             std::uint64_t total, std::span<const std::uint8_t, 32> ancla) {
  return CuentaSoberana(semilla, epoca, total, copia(ancla));
}

void CuentaSoberana::gastar(std::uint64_t cantidad) { gastar_por(RAIZ_CERO, cantidad); }

void CuentaSoberana::gastar_por(std::span<const std::uint8_t, 32> referencia, std::uint64_t cantidad) {
  // Appended first: if building or storing the entry throws, the total has not moved.
  escritor_.anexar(Avance{epoca_, cantidad, copia(referencia)}.a_carga());
  // The running total saturates: a spend is recorded whatever it adds up to.
  std::uint64_t suma = 0;
  gastado_ = __builtin_add_overflow(gastado_, cantidad, &suma) ? std::numeric_limits<std::uint64_t>::max() : suma;
}

format::tipos::SelloEpoca CuentaSoberana::sellar() const {
  format::tipos::SelloEpoca sello;
  sello.epoca = epoca_;
  sello.gastado = gastado_;
  // With no entries this is the epoch's root, not zeros, so the seal of an empty epoch still
  // depends on its base.
  sello.cabeza = escritor_.cabeza();
  sello.num_entradas = escritor_.log().entradas.size();
  sello.ancla = ancla_;
  sello.clave = escritor_.log().clave;
  // A 139-byte tagged message: never mistaken for a 32-byte entry digest.
  sello.firma = AccesoFirma::firmar_mensaje(escritor_, sello.mensaje_fijo());
  return sello;
}

std::optional<std::uint64_t> reconstruir_gasto(const LogFirmado& log, std::uint64_t epoca, std::uint64_t base,
                                               std::span<const std::uint8_t, 32> ancla) {
  // Every failure answers none, so the cheap payload checks run before the
  // signatures: the answer is the same, and bad input is refused sooner.
  std::uint64_t total = base;
  for (const EntradaFirmada& entrada : log.entradas) {
    const auto avance = Avance::de_carga(entrada.payload);
    if (!avance || avance->epoca != epoca) return std::nullopt;
    if (__builtin_add_overflow(total, avance->cantidad, &total)) return std::nullopt;
  }
  // An empty log has no link to check and answers the base.
  if (!log.verificar_desde(raiz_cuenta(epoca, base, ancla))) return std::nullopt;
  return total;
}

}  // namespace tembra_log
