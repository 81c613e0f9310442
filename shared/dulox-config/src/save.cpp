// Writing a layer back as a sparse file, with secrets kept apart.
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "capas.hpp"
#include "diff.hpp"
#include "dulox_config/codec.hpp"
#include "json_texto.hpp"
#include "plat/files/files.hpp"

namespace dulox_config {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using Resultado = std::expected<void, ConfigError>;

ConfigError error_io(const plat::files::Error& e) {
  return ConfigError::io(std::error_code(e.code, std::generic_category()), e.message());
}

// The layer files hold keys in clear, so a directory made here is private. One
// that exists already is left as its owner set it.
Resultado crear_directorio(const fs::path& dir) {
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return {};
  if (auto hecho = plat::files::ensure_private_directory(dir); !hecho) return std::unexpected(error_io(hecho.error()));
  return {};
}

// Every file written here may hold secrets: 0600, through a temporary of its
// own flushed before the rename, the directory flushed after it. A layer path
// that names no regular file (a FIFO, a directory) fails instead of blocking.
Resultado escribir(const fs::path& archivo, const json& valor) {
  auto texto = detail::bonito(valor);
  if (!texto) return std::unexpected(ConfigError::json(std::move(texto).error()));
  if (auto hecho = plat::files::replace_file(archivo, *texto, {plat::files::Mode::Secret}); !hecho) {
    return std::unexpected(error_io(hecho.error()));
  }
  return {};
}

Resultado borrar_si_existe(const fs::path& archivo) {
  if (::unlink(archivo.c_str()) != 0 && errno != ENOENT) {
    return std::unexpected(error_io(plat::files::Error{errno, "unlink"}));
  }
  return {};
}

Resultado guardar_credenciales(const json& secretos) {
  const auto archivo = credentials_path();
  if (!archivo) return std::unexpected(ConfigError::no_dirs());
  if (secretos.empty()) return borrar_si_existe(*archivo);
  if (auto hecho = crear_directorio(archivo->parent_path()); !hecho) return hecho;
  return escribir(*archivo, secretos);
}

}  // namespace

std::expected<fs::path, ConfigError> DuloxConfig::save() const { return save_to(Capa::Usuario); }

std::expected<fs::path, ConfigError> DuloxConfig::save_to(Capa capa) const {
  const auto archivo = path_for(capa);
  if (!archivo) return std::unexpected(ConfigError::no_dirs());
  if (auto hecho = crear_directorio(archivo->parent_path()); !hecho) return std::unexpected(hecho.error());

  const json completo = encode(*this);
  json diferencia = detail::diff_sparse(detail::efectiva_hasta(capa), completo);

  if (capa == Capa::Usuario) {
    // The credentials go first: a failure here leaves the layer file untouched.
    const json secretos = detail::extraer_secretos(diferencia);
    if (auto hecho = guardar_credenciales(secretos); !hecho) return std::unexpected(hecho.error());
  }
  if (auto hecho = escribir(*archivo, diferencia); !hecho) return std::unexpected(hecho.error());
  return *archivo;
}

}  // namespace dulox_config
