/*
 * Remembers one log and one seal per key and judges each new one against them. A log is verified
 * before it is stored, so what logs_ holds has passed from the zero root; observar_log leans on
 * that to skip the signatures of entries it already has. Seals go through cotejar_sello, whose
 * verdict becomes an answer and, for a successor, an overwrite of the kept seal. The lookups and
 * cotejar only read the two maps.
 */
#include "tembra_log/testigo.hpp"

#include <algorithm>
#include <ostream>

#include "verificacion.hpp"

namespace tembra_log {
namespace {

tembra_core::PublicKey copia(std::span<const std::uint8_t, 32> bytes) noexcept {
  tembra_core::PublicKey out;
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return out;
}

// Number of leading entries the two logs hold identically.
std::size_t prefijo_identico(const LogFirmado& a, const LogFirmado& b) noexcept {
  const std::size_t n = std::min(a.entradas.size(), b.entradas.size());
  std::size_t i = 0;
  while (i < n && a.entradas[i] == b.entradas[i]) ++i;
  return i;
}

// LogFirmado::verificar from the zero root, for a log whose first `desde`
// entries are known to verify (they equal those of a log that did, under the
// same key): the same checks, in the same order, on the entries after them.
std::expected<void, ErrorLog> verificar_tras(const LogFirmado& log, std::size_t desde) noexcept {
  // With `desde` 5, the digest of entry 4 is the link that entry 5 must carry.
  return detail::verificar_entradas(log, desde, desde == 0 ? RAIZ_CERO : log.entradas[desde - 1].hash());
}

// Clamped at 0 so that the unsigned difference cannot wrap.
std::uint64_t aumento(const SelloEpoca& antes, const SelloEpoca& despues) noexcept {
  return despues.gastado > antes.gastado ? despues.gastado - antes.gastado : 0;
}

}  // namespace

ObservacionLog Testigo::observar_log(const LogFirmado& log) {
  const auto guardado = logs_.find(log.clave);
  // An unknown key has no prefix to reuse, so its log is checked whole. With 5 entries kept and a
  // log of 8 that starts with the same 5, only entries 5 to 7 are checked.
  const std::size_t ya_verificadas = guardado == logs_.end() ? 0 : prefijo_identico(guardado->second, log);
  if (auto verificado = verificar_tras(log, ya_verificadas); !verificado)
    return observacion_log::Invalido{verificado.error()};

  if (guardado == logs_.end()) {
    logs_.emplace(log.clave, log);
    return observacion_log::Nuevo{};
  }
  // Comes before the length test, since a log no longer than the kept one can fork too. Both logs
  // chain from the zero root, so the first entries whose digests differ share prev and a split
  // yields a proof.
  if (auto prueba = detectar_fork(guardado->second, log)) return observacion_log::Fork{std::move(*prueba)};
  const std::size_t largo_guardado = guardado->second.entradas.size();
  if (log.entradas.size() <= largo_guardado) return observacion_log::SinNovedad{};
  guardado->second = log;
  // In the example above, 8 - 5 = 3; the old length was read before the copy replaced it.
  return observacion_log::Avanza{log.entradas.size() - largo_guardado};
}

ObservacionSello Testigo::observar_sello(const SelloEpoca& sello) {
  if (!verificar_sello(sello)) return observacion_sello::SelloInvalido{};
  const auto guardado = sellos_.find(sello.clave);
  if (guardado == sellos_.end()) {
    sellos_.emplace(sello.clave, sello);
    return observacion_sello::Nuevo{};
  }
  SelloEpoca& anterior = guardado->second;
  // A seal with equal fields but another signature goes on to cotejar_sello, comes out Coherente
  // and is stored with Avanza(0).
  if (anterior == sello) return observacion_sello::Repetido{};

  struct Respuesta {
    SelloEpoca& anterior;
    const SelloEpoca& sello;
    ObservacionSello operator()(cotejo::Coherente) const {
      // `anterior` refers to the seal inside the map, so the increase must be taken before the
      // assignment.
      const auto subida = aumento(anterior, sello);
      anterior = sello;
      return observacion_sello::Avanza{subida};
    }
    ObservacionSello operator()(cotejo::AnclaRota) const {
      const auto subida = aumento(anterior, sello);
      anterior = sello;
      return observacion_sello::AnclaRota{subida};
    }
    ObservacionSello operator()(cotejo::Retroceso r) const {
      return observacion_sello::Retroceso{r.anterior, r.posterior};
    }
    ObservacionSello operator()(cotejo::Bifurcacion) const { return observacion_sello::Bifurcacion{}; }
    // Not expected here: the kept seal was found under this key and the signatures were checked on
    // arrival. The visitor must still accept every alternative.
    ObservacionSello operator()(cotejo::ClaveAjena) const { return observacion_sello::SelloInvalido{}; }
    ObservacionSello operator()(cotejo::FirmaRota) const { return observacion_sello::SelloInvalido{}; }
  };
  return std::visit(Respuesta{anterior, sello}, cotejar_sello(anterior, sello, sello.clave));
}

const LogFirmado* Testigo::log(std::span<const std::uint8_t, 32> clave) const {
  const auto it = logs_.find(copia(clave));
  return it == logs_.end() ? nullptr : &it->second;
}

const SelloEpoca* Testigo::sello(std::span<const std::uint8_t, 32> clave) const {
  const auto it = sellos_.find(copia(clave));
  return it == sellos_.end() ? nullptr : &it->second;
}

std::optional<Checkpoint> Testigo::checkpoint(std::span<const std::uint8_t, 32> clave) const {
  const LogFirmado* guardado = log(clave);
  if (guardado == nullptr) return std::nullopt;
  // An empty kept log gives a zero head and length 0, which cotejar answers with Coincide.
  return Checkpoint{guardado->clave, guardado->cabeza(), guardado->entradas.size()};
}

CotejoCheckpoint Testigo::cotejar(const Checkpoint& checkpoint) const {
  const LogFirmado* guardado = log(checkpoint.clave);
  if (guardado == nullptr) return CotejoCheckpoint::Desconocida;
  const std::uint64_t n = checkpoint.num_entradas;
  // Settling length 0 here also keeps n - 1 below from wrapping.
  if (n == 0) return checkpoint.cabeza == RAIZ_CERO ? CotejoCheckpoint::Coincide : CotejoCheckpoint::Difiere;
  if (n > guardado->entradas.size()) return CotejoCheckpoint::FueraDeAlcance;
  // Length 3 makes entry 2 the last. Each digest covers prev, so one equal head also stands for
  // the entries before it.
  return guardado->entradas[n - 1].hash() == checkpoint.cabeza ? CotejoCheckpoint::Coincide : CotejoCheckpoint::Difiere;
}

namespace {

const char* nombre(ErrorLog error) {
  switch (error) {
    case ErrorLog::SecuenciaRota:
      return "SecuenciaRota";
    case ErrorLog::PrevioRoto:
      return "PrevioRoto";
    case ErrorLog::FirmaInvalida:
      return "FirmaInvalida";
  }
  // Reached only by a value outside the enumeration; with no default in the switch, a compiler can
  // warn of an unhandled enumerator.
  return "?";
}

}  // namespace

// Belongs to observacion_log because argument-dependent lookup on a variant searches the
// namespaces of its alternatives.
std::ostream& observacion_log::operator<<(std::ostream& out, const ObservacionLog& valor) {
  struct Nombre {
    std::ostream& out;
    void operator()(Nuevo) const { out << "Nuevo"; }
    void operator()(SinNovedad) const { out << "SinNovedad"; }
    void operator()(Avanza a) const { out << "Avanza(" << a.nuevas << ")"; }
    void operator()(const Fork& f) const { out << "Fork(seq " << f.prueba.seq << ")"; }
    void operator()(Invalido i) const { out << "Invalido(" << nombre(i.error) << ")"; }
  };
  std::visit(Nombre{out}, valor);
  return out;
}

// The pair printed for Retroceso is whichever figure went down: totals, epochs or entry counts.
std::ostream& observacion_sello::operator<<(std::ostream& out, const ObservacionSello& valor) {
  struct Nombre {
    std::ostream& out;
    void operator()(Nuevo) const { out << "Nuevo"; }
    void operator()(Repetido) const { out << "Repetido"; }
    void operator()(Avanza a) const { out << "Avanza(" << a.aumento << ")"; }
    void operator()(Retroceso r) const { out << "Retroceso(" << r.anterior << ", " << r.posterior << ")"; }
    void operator()(Bifurcacion) const { out << "Bifurcacion"; }
    void operator()(SelloInvalido) const { out << "SelloInvalido"; }
    void operator()(AnclaRota a) const { out << "AnclaRota(" << a.aumento << ")"; }
  };
  std::visit(Nombre{out}, valor);
  return out;
}

std::ostream& operator<<(std::ostream& out, CotejoCheckpoint valor) {
  switch (valor) {
    case CotejoCheckpoint::Desconocida:
      return out << "Desconocida";
    case CotejoCheckpoint::Coincide:
      return out << "Coincide";
    case CotejoCheckpoint::Difiere:
      return out << "Difiere";
    case CotejoCheckpoint::FueraDeAlcance:
      return out << "FueraDeAlcance";
  }
  return out << "?";
}

}  // namespace tembra_log
