// Operations on the AI section: naming, editing and resolving connections.
//
// Arguments are copied before the section changes, so a caller may pass a
// view of a name stored in the section itself.
#include <algorithm>
#include <string>

#include "dulox_config/config.hpp"
#include "texto.hpp"

namespace dulox_config {
namespace {

using detail::recortar;

constexpr std::string_view kPrincipalSinNombre = "principal";
constexpr std::string_view kBaseIa = "IA";

// Matches the whole value exactly and leaves the keys alone. `viejo` must not view a value inside
// `rutas`, since the assignment would change it in the middle of the loop.
void reemplazar_valores(RouteMap& rutas, std::string_view viejo, std::string_view nuevo) {
  for (auto& [clave, valor] : rutas) {
    if (valor == viejo) valor = nuevo;
  }
}

// Dropping the route matters to resolve: an app route left with a dead name would still hide the
// role route and lead straight to the principal.
void quitar_valores(RouteMap& rutas, std::string_view valor) {
  std::erase_if(rutas, [&](const auto& ruta) { return ruta.second == valor; });
}

}  // namespace

bool LlmSettings::is_set() const { return !recortar(backend).empty(); }

std::string_view VozSettings::effective_llamado() const {
  const std::string_view recortado = recortar(llamado);
  return recortado.empty() ? std::string_view("lurvi") : recortado;
}

// Name checks in this section compare with this label, not with the raw field, so a blank
// `principal_nombre` makes "principal" a taken name.
std::string AiConfig::principal_label() const {
  const std::string_view recortado = recortar(principal_nombre);
  return std::string(recortado.empty() ? kPrincipalSinNombre : recortado);
}

std::vector<std::string> AiConfig::nombres() const {
  std::vector<std::string> lista;
  lista.reserve(ias.size() + 1);
  lista.push_back(principal_label());
  for (const NamedLlm& ia : ias) lista.push_back(ia.nombre);
  return lista;
}

// The principal is tried first, so it hides an entry of the same name. The pointer aims into this
// section: growing or erasing from `ias` can leave it dangling.
const LlmSettings* AiConfig::por_nombre(std::string_view nombre) const {
  if (nombre == principal_label()) return &llm;
  const auto it = std::ranges::find(ias, nombre, &NamedLlm::nombre);
  return it == ias.end() ? nullptr : &it->llm;
}

std::string AiConfig::nombre_ia_unico(std::string_view base_pedida) const {
  std::string_view base = recortar(base_pedida);
  if (base.empty()) base = kBaseIa;
  const std::string principal = principal_label();
  const auto ocupado = [&](std::string_view nombre) {
    return nombre == principal || std::ranges::find(ias, nombre, &NamedLlm::nombre) != ias.end();
  };
  // The bare base is tried first and numbering starts at 2: with "IA" and "IA 2" taken, the result
  // is "IA 3".
  if (!ocupado(base)) return std::string(base);
  // At most ias.size() + 1 names are taken, so this ends by then.
  for (std::size_t n = 2;; ++n) {
    std::string candidato = std::string(base) + " " + std::to_string(n);
    if (!ocupado(candidato)) return candidato;
  }
}

std::string AiConfig::agregar_ia() {
  std::string nombre = nombre_ia_unico(kBaseIa);
  ias.push_back(NamedLlm{nombre, {}});
  return nombre;
}

std::optional<std::string> AiConfig::duplicar_ia(std::string_view nombre_pedido) {
  const std::string nombre(nombre_pedido);
  const LlmSettings* origen = por_nombre(nombre);
  if (!origen) return std::nullopt;
  // `origen` may point into `ias`, and the push_back below may reallocate it, so the settings are
  // copied out first. Duplicating "IA" twice gives "IA copia", then "IA copia 2".
  LlmSettings copia = *origen;
  std::string nuevo = nombre_ia_unico(nombre + " copia");
  ias.push_back(NamedLlm{nuevo, std::move(copia)});
  return nuevo;
}

bool AiConfig::eliminar_ia(std::string_view nombre_pedido) {
  const std::string nombre(nombre_pedido);
  // The principal is not an entry of `ias` and resolve falls back to it, so it cannot be removed,
  // only replaced through hacer_principal.
  if (nombre == principal_label()) return false;
  const auto it = std::ranges::find(ias, nombre, &NamedLlm::nombre);
  if (it == ias.end()) return false;
  ias.erase(it);
  quitar_valores(por_rol, nombre);
  quitar_valores(por_app, nombre);
  return true;
}

bool AiConfig::renombrar_ia(std::string_view viejo_pedido, std::string_view nuevo_pedido) {
  const std::string viejo(viejo_pedido);
  const std::string nuevo(recortar(nuevo_pedido));
  if (nuevo.empty()) return false;
  const std::string principal = principal_label();
  // Keeping the same name is no collision with itself; it passes through and returns true if the
  // connection exists. Only the new name is trimmed, the old one must match exactly.
  if (nuevo != viejo &&
      (nuevo == principal || std::ranges::find(ias, nuevo, &NamedLlm::nombre) != ias.end())) {
    return false;
  }
  // When `principal_nombre` is blank, the old name is "principal", and this stores an explicit
  // name in its place.
  if (viejo == principal) {
    principal_nombre = nuevo;
  } else {
    const auto it = std::ranges::find(ias, viejo, &NamedLlm::nombre);
    if (it == ias.end()) return false;
    it->nombre = nuevo;
  }
  // Routes refer to connections by name, so they must follow the rename. An unknown old name has
  // already returned, leaving the routes untouched.
  reemplazar_valores(por_rol, viejo, nuevo);
  reemplazar_valores(por_app, viejo, nuevo);
  return true;
}

bool AiConfig::set_ia_campo(std::string_view nombre, std::string_view campo, std::string_view valor_pedido) {
  LlmSettings* destino = nullptr;
  if (nombre == principal_label()) {
    destino = &llm;
  } else if (const auto it = std::ranges::find(ias, nombre, &NamedLlm::nombre); it != ias.end()) {
    destino = &it->llm;
  }
  if (!destino) return false;
  std::string valor(valor_pedido);
  if (campo == "backend") {
    destino->backend = std::move(valor);
  } else if (campo == "model") {
    destino->model = std::move(valor);
  } else if (campo == "api_key") {
    destino->api_key = std::move(valor);
  } else if (campo == "endpoint") {
    destino->endpoint = std::move(valor);
  } else {
    // An unknown field name changes nothing.
    return false;
  }
  return true;
}

bool AiConfig::hacer_principal(std::string_view nombre) {
  const std::string principal = principal_label();
  if (nombre == principal) return false;
  const auto it = std::ranges::find(ias, nombre, &NamedLlm::nombre);
  if (it == ias.end()) return false;
  // The entry is moved out before its slot is overwritten. With principal "A" and entries "B",
  // "C", promoting "B" gives principal "B" and entries "A", "C". Routes need no edit, because both
  // names still lead to the same settings.
  NamedLlm promovida = std::move(*it);
  // The old principal takes the promoted entry's place, under its label.
  *it = NamedLlm{principal, std::move(llm)};
  llm = std::move(promovida.llm);
  principal_nombre = std::move(promovida.nombre);
  return true;
}

// An app route wins over a role route, and the role is looked up only when the app has no route.
// The reference points into this section and lasts only as long as the chosen settings stay in
// place.
const LlmSettings& AiConfig::resolve(std::optional<std::string_view> rol, std::optional<std::string_view> app) const {
  const std::string* decide = nullptr;
  if (app) {
    if (const auto it = por_app.find(*app); it != por_app.end()) decide = &it->second;
  }
  if (!decide && rol) {
    if (const auto it = por_rol.find(*rol); it != por_rol.end()) decide = &it->second;
  }
  if (!decide || *decide == principal_label() || recortar(*decide).empty()) return llm;
  const auto it = std::ranges::find(ias, *decide, &NamedLlm::nombre);
  // A route to an unknown name gives the principal; an app route of that kind does not go back to
  // try the role.
  return it == ias.end() ? llm : it->llm;
}

}  // namespace dulox_config
