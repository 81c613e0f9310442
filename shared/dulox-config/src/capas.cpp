// Where the layer files live, how they are read and merged, and loading.
#include "capas.hpp"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dulox_config/codec.hpp"
#include "json_texto.hpp"
#include "plat/base/invariant.hpp"
#include "plat/files/files.hpp"
#include "plat/log/log.hpp"

namespace dulox_config {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::optional<fs::path> variable_absoluta(const char* nombre) {
  const char* valor = std::getenv(nombre);
  if (!valor || *valor == '\0') return std::nullopt;
  fs::path ruta(valor);
  if (!ruta.is_absolute()) return std::nullopt;
  return ruta;
}

std::optional<fs::path> en_directorio(std::string_view archivo) {
  auto dir = config_dir();
  if (!dir) return std::nullopt;
  return *dir / archivo;
}

enum class Lectura { Ausente, Fallida, Leida };

// A layer is a few kilobytes; parsing costs some twenty times the text in
// memory and about 0.15 s a megabyte, on the thread that opens the first
// window. A larger file is skipped as unreadable, before a byte is read.
constexpr std::size_t kTamanoMaximo = std::size_t{1} << 20;

// Reads a whole file; a missing file is no failure and logs nothing. A FIFO,
// socket, device or folder at the path is unreadable, and never waited on.
Lectura leer_archivo(const fs::path& archivo, std::string& texto) {
  auto bytes = plat::files::read_file(archivo, kTamanoMaximo);
  if (!bytes) {
    if (bytes.error().code == ENOENT) return Lectura::Ausente;
    plat::log::warn(detail::kLogTarget, "dulox-config: read failed",
                    {{"path", archivo.native()}, {"error", bytes.error().message()}});
    return Lectura::Fallida;
  }
  texto.assign(bytes->begin(), bytes->end());
  return Lectura::Leida;
}

void aviso_parse(const fs::path& archivo, std::string_view error) {
  plat::log::warn(detail::kLogTarget, "dulox-config: parse failed", {{"path", archivo.native()}, {"error", error}});
}

}  // namespace

std::optional<fs::path> config_dir() {
  if (auto xdg = variable_absoluta("XDG_CONFIG_HOME")) return *xdg / "dulox";
  if (auto home = variable_absoluta("HOME")) return *home / ".config" / "dulox";
  return std::nullopt;
}

std::optional<fs::path> user_config_path() { return en_directorio("config.json"); }
std::optional<fs::path> context_config_path() { return en_directorio("context.json"); }
std::optional<fs::path> credentials_path() { return en_directorio("credenciales.json"); }

std::optional<fs::path> DuloxConfig::path() { return user_config_path(); }

std::optional<fs::path> DuloxConfig::path_for(Capa capa) {
  switch (capa) {
    case Capa::Sistema: return std::nullopt;
    case Capa::Usuario: return user_config_path();
    case Capa::Contexto: return context_config_path();
  }
  return std::nullopt;
}

namespace detail {

void merge_json(json& base, json&& overlay) {
  if (base.is_object() && overlay.is_object()) {
    for (auto miembro = overlay.begin(); miembro != overlay.end(); ++miembro) {
      const auto it = base.find(miembro.key());
      if (it != base.end()) {
        merge_json(*it, std::move(miembro.value()));
      } else {
        base.emplace(miembro.key(), std::move(miembro.value()));
      }
    }
    return;
  }
  base = std::move(overlay);
}

std::optional<json> leer_json(const fs::path& archivo) {
  std::string texto;
  if (leer_archivo(archivo, texto) != Lectura::Leida) return std::nullopt;
  auto valor = parsear(texto, Duplicadas::UltimaGana);
  if (!valor) {
    aviso_parse(archivo, valor.error());
    return std::nullopt;
  }
  return std::move(*valor);
}

json efectiva_hasta(std::optional<Capa> hasta) {
  json acumulado = encode(DuloxConfig::defaults());
  INVARIANT(acumulado.is_object(), "DuloxConfig::default siempre serializa");

  // Sources above the defaults, in merge order; the credentials file is no
  // layer and is never where the walk stops.
  enum class Fuente { Sistema, Usuario, Credenciales, Contexto };
  for (const Fuente fuente : {Fuente::Sistema, Fuente::Usuario, Fuente::Credenciales, Fuente::Contexto}) {
    std::optional<fs::path> archivo;
    switch (fuente) {
      case Fuente::Sistema:
        if (hasta == Capa::Sistema) return acumulado;
        continue;  // no file on this platform
      case Fuente::Usuario:
        if (hasta == Capa::Usuario) return acumulado;
        archivo = user_config_path();
        break;
      case Fuente::Credenciales:
        archivo = credentials_path();
        break;
      case Fuente::Contexto:
        if (hasta == Capa::Contexto) return acumulado;
        archivo = context_config_path();
        break;
    }
    if (!archivo) continue;
    if (auto valor = leer_json(*archivo)) merge_json(acumulado, std::move(*valor));
  }
  return acumulado;
}

}  // namespace detail

DuloxConfig DuloxConfig::load() {
  auto config = decode(detail::efectiva_hasta(std::nullopt));
  return config ? std::move(*config) : DuloxConfig::defaults();
}

std::optional<DuloxConfig> DuloxConfig::load_layer(Capa capa) {
  const auto archivo = path_for(capa);
  if (!archivo) return std::nullopt;
  std::string texto;
  if (leer_archivo(*archivo, texto) != Lectura::Leida) return std::nullopt;
  auto valor = detail::parsear(texto, detail::Duplicadas::Rechazar);
  if (!valor) {
    aviso_parse(*archivo, valor.error());
    return std::nullopt;
  }
  auto config = decode(*valor);
  if (!config) {
    aviso_parse(*archivo, config.error().detail);
    return std::nullopt;
  }
  return std::move(*config);
}

}  // namespace dulox_config
