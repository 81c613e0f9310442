#include "tolvex_garuna_cli/entorno.hpp"

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "plat/base/utf8.hpp"
#include "texto_secreto.hpp"

extern char** environ;

namespace tolvex_garuna_cli {
namespace {

// The value of `entrada` ("NAME=value") when its name is `nombre`.
char* valor_si_es(char* entrada, std::string_view nombre) noexcept {
  if (std::strncmp(entrada, nombre.data(), nombre.size()) != 0 || entrada[nombre.size()] != '=') return nullptr;
  return entrada + nombre.size() + 1;
}

// Wipes the value of every entry named `nombre`, then removes them all. The
// values lie in the block the process started with (or in setenv's copies),
// which unsetenv leaves as it was: it only drops the pointers. A name may be
// there more than once, and getenv sees only the first.
void borrar_del_proceso(std::string_view nombre) {
  std::size_t entradas = 0;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    if (char* valor = valor_si_es(*e, nombre)) {
      tembra_core::wipe(std::as_writable_bytes(std::span(valor, std::strlen(valor))));
      ++entradas;
    }
  }
  // Some C libraries unset only the first entry of a name: one call per entry.
  const std::string variable(nombre);
  for (std::size_t i = 0; i < entradas; ++i) {
    if (::unsetenv(variable.c_str()) != 0) break;
  }
}

}  // namespace

Entorno Entorno::del_proceso() {
  return Entorno(
      [](std::string_view nombre) -> std::optional<std::string> {
        const char* valor = std::getenv(std::string(nombre).c_str());
        if (valor == nullptr) return std::nullopt;
        // Sized past the string's inline buffer, so the copy lives on the
        // heap and every later move of a secret read here hands over the
        // pointer instead of leaving its bytes behind.
        const std::size_t largo = std::strlen(valor);
        std::string copia;
        copia.reserve(std::max(largo, std::string().capacity() + 1));
        copia.assign(valor, largo);
        return copia;
      },
      borrar_del_proceso);
}

std::optional<std::string> Entorno::variable(std::string_view nombre) const {
  auto valor = lector_(nombre);
  if (valor && !plat::base::is_valid_utf8(*valor)) return std::nullopt;
  return valor;
}

std::optional<std::string> Entorno::secreto(std::string_view nombre) const {
  auto valor = lector_(nombre);
  if (borrador_) borrador_(nombre);
  if (valor && !plat::base::is_valid_utf8(*valor)) {
    detail::borrar(*valor);
    return std::nullopt;
  }
  return valor;
}

tembra_keystore::EnvLookup Entorno::para_keystore() const {
  return [lector = lector_](std::string_view nombre) { return lector(nombre); };
}

std::optional<std::filesystem::path> directorio_de_datos(const Entorno& entorno) {
  if (auto xdg = entorno.variable("XDG_DATA_HOME")) return std::filesystem::path(*xdg);
  if (auto home = entorno.variable("HOME")) return std::filesystem::path(*home + "/.local/share");
  return std::nullopt;
}

Reloj reloj_del_sistema() {
  return [] { return std::chrono::system_clock::now(); };
}

}  // namespace tolvex_garuna_cli
