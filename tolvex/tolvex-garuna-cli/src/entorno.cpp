#include "tolvex_garuna_cli/entorno.hpp"

#include <stdlib.h>
#include <string.h>

#include <cstdlib>
#include <cstring>

#include "plat/base/utf8.hpp"

namespace tolvex_garuna_cli {

Entorno Entorno::del_proceso() {
  return Entorno(
      [](std::string_view nombre) -> std::optional<std::string> {
        const char* valor = std::getenv(std::string(nombre).c_str());
        if (valor == nullptr) return std::nullopt;
        return std::string(valor);
      },
      [](std::string_view nombre) {
        const std::string variable(nombre);
        // The value still lies in the block the process started with (or in
        // setenv's copy): unsetenv only drops the pointer to it.
        if (char* valor = std::getenv(variable.c_str())) ::explicit_bzero(valor, std::strlen(valor));
        ::unsetenv(variable.c_str());
      });
}

std::optional<std::string> Entorno::variable(std::string_view nombre) const {
  auto valor = lector_(nombre);
  if (valor && !plat::base::is_valid_utf8(*valor)) return std::nullopt;
  return valor;
}

std::optional<std::string> Entorno::secreto(std::string_view nombre) const {
  auto valor = variable(nombre);
  if (borrador_) borrador_(nombre);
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
