/*
 * Checks that a grant's body is well formed and decides whether it lets an identity use a name at
 * an instant. Decoding runs validar, so a grant read from bytes has passed those checks, while one
 * filled in by hand has not until validar is called. permite does not repeat them.
 */
#include "format/concesion_tejido.hpp"

#include <algorithm>

#include "nombre_punteado.hpp"

namespace format::concesion_tejido {

namespace {

bool termina_en_comodin(std::string_view patron) noexcept { return patron.size() >= 2 && patron.ends_with(".*"); }

}  // namespace

bool patron_bien_formado(std::string_view patron) noexcept {
  if (patron == "*") return true;
  if (termina_en_comodin(patron)) {
    // A prefix pattern names one first part.
    const auto prefijo = patron.substr(0, patron.size() - 2);
    // "red.*" passes; ".*", "a.b.*" and "a*.*" do not.
    return !prefijo.empty() && prefijo.find_first_of(".*") == std::string_view::npos;
  }
  return patron.find('*') == std::string_view::npos && detalle::nombre_punteado(patron);
}

bool patron_cubre(std::string_view patron, std::string_view nombre) noexcept {
  if (patron == "*") return true;
  if (termina_en_comodin(patron)) {
    // The name starts with the pattern minus its "*" and has a byte more.
    const auto con_punto = patron.substr(0, patron.size() - 1);
    // "red.*" covers "red.a" and "red.a.b", but not "red" or "red.", which has nothing after the
    // dot.
    return nombre.size() >= patron.size() && nombre.starts_with(con_punto);
  }
  return patron == nombre;
}

// Hashes the encoded body alone, so nothing outside it changes the id.
Resultado<cable::Hash> CuerpoConcesion::id() const { return cable::hash(plat::compact::to_bytes(*this)); }

Resultado<void> CuerpoConcesion::validar() const {
  if (version != VERSION) return std::unexpected(VersionDesconocida{version});
  // Equal bounds are empty too, because permite treats hasta as exclusive.
  if (desde >= hasta) return std::unexpected(VentanaVacia{});
  if (!patron_bien_formado(patron)) return std::unexpected(PatronMalFormado{});
  return {};
}

bool CuerpoConcesion::permite(std::span<const std::uint8_t, 32> identidad, std::string_view nombre,
                              std::uint64_t instante) const noexcept {
  return std::equal(identidad.begin(), identidad.end(), sujeto.begin()) && desde <= instante && instante < hasta &&
         patron_cubre(patron, nombre);
}

Resultado<std::vector<std::uint8_t>> ConcesionTejido::serializar() const { return plat::compact::to_bytes(*this); }

Resultado<ConcesionTejido> ConcesionTejido::deserializar(std::span<const std::uint8_t> bytes) {
  auto concesion = plat::compact::from_bytes<ConcesionTejido>(bytes);
  // The codec's own error is replaced, so callers see one kind of decoding failure.
  if (!concesion) return std::unexpected(Codificacion{});
  if (auto valida = concesion->cuerpo.validar(); !valida) return std::unexpected(valida.error());
  return std::move(*concesion);
}

}  // namespace format::concesion_tejido
