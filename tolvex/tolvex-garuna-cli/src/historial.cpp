#include "tolvex_garuna_cli/historial.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "apartar.hpp"
#include "plat/base/invariant.hpp"

namespace tolvex_garuna_cli::historial {
namespace {

// Far beyond any real history (200 worlds take a few kilobytes); a larger file
// is treated as unreadable.
constexpr std::size_t LIMITE_ARCHIVO = std::size_t{16} << 20;

// Invalido: a regular file that does not decode; Especial: something that is
// no regular file (a FIFO, a folder), read without waiting on it.
enum class Estado { NoExiste, Valido, Invalido, Especial };

struct Lectura {
  Estado estado;
  Historial historial;
};

Lectura leer(const std::filesystem::path& archivo) {
  auto bytes = plat::files::read_file(archivo, LIMITE_ARCHIVO);
  if (!bytes) {
    if (bytes.error().code == ENOENT) return {Estado::NoExiste, {}};
    if (bytes.error().step == plat::files::kNotRegularFile) return {Estado::Especial, {}};
    return {Estado::Invalido, {}};
  }
  auto historial = plat::compact::from_bytes<Historial>(*bytes);
  if (!historial || historial->version != VERSION) return {Estado::Invalido, {}};
  return {Estado::Valido, std::move(*historial)};
}

std::vector<Intento>::iterator buscar(std::vector<Intento>& intentos, std::uint64_t garuna) {
  return std::find_if(intentos.begin(), intentos.end(), [&](const Intento& i) { return i.garuna == garuna; });
}

}  // namespace

Miniatura Miniatura::de_piso(const Piso& piso) {
  INVARIANT(piso.jugador.dentro(), "a floor with its player inside the board");
  Miniatura m;
  m.jugador = static_cast<std::uint8_t>(piso.jugador.celda());
  for (const auto& enemigo : piso.enemigos) {
    INVARIANT(enemigo.pos.dentro(), "a floor with every enemy inside the board");
    m.enemigos |= std::uint64_t{1} << enemigo.pos.celda();
  }
  for (std::size_t i = 0; i < piso.figura.size(); ++i) {
    if (piso.figura[i]) m.figura |= std::uint64_t{1} << i;
  }
  return m;
}

std::filesystem::path Historial::ruta() { return ruta(Entorno::del_proceso()); }

std::filesystem::path Historial::ruta(const Entorno& entorno) {
  std::filesystem::path base;
  if (auto xdg = entorno.variable("XDG_DATA_HOME")) {
    base = *xdg;
  } else if (auto home = entorno.variable("HOME")) {
    base = std::filesystem::path(*home) / ".local/share";
  } else {
    base = ".";
  }
  return base / "tolvex" / "historial.obj";
}

Historial Historial::cargar() { return cargar_de(ruta()); }
Historial Historial::cargar(const Entorno& entorno) { return cargar_de(ruta(entorno)); }
Historial Historial::cargar_de(const std::filesystem::path& archivo) { return leer(archivo).historial; }

std::expected<void, plat::files::Error> Historial::guardar_en(const std::filesystem::path& archivo) const {
  // The folder shares the player's identity file: owner-only when made here.
  if (const auto carpeta = archivo.parent_path(); !carpeta.empty()) {
    if (auto hecha = plat::files::ensure_private_directory(carpeta); !hecha) return hecha;
  }
  switch (leer(archivo).estado) {
    case Estado::Invalido:
      // A file that would load as the empty history may still hold the
      // player's worlds (another version, a damaged disk): keep it under
      // another name.
      if (const int error = detail::apartar(archivo, ".ilegible"); error != 0) {
        return std::unexpected(plat::files::Error{error, "rename aside"});
      }
      break;
    case Estado::Especial:
      // Not ours to move or replace; replace_file refuses it with its error.
    case Estado::NoExiste:
    case Estado::Valido:
      break;
  }
  return plat::files::replace_file(archivo, plat::compact::to_bytes(*this));
}

void Historial::empezar(std::uint64_t garuna, std::uint32_t fecha, const Piso& piso) {
  if (auto it = buscar(intentos, garuna); it != intentos.end()) {
    it->ultima = fecha;
    std::rotate(intentos.begin(), it, it + 1);
  } else {
    intentos.insert(intentos.begin(), Intento{garuna, fecha, fecha, 0, 0, Miniatura::de_piso(piso)});
  }
  if (intentos.size() > MAXIMO_INTENTOS) intentos.resize(MAXIMO_INTENTOS);
}

void Historial::reintento(std::uint64_t garuna) {
  if (auto it = buscar(intentos, garuna); it != intentos.end()) ++it->reintentos;
}

void Historial::ganados(std::uint64_t garuna, std::uint32_t cuenta) {
  if (auto it = buscar(intentos, garuna); it != intentos.end()) it->ganados = std::max(it->ganados, cuenta);
}

std::optional<Intento> Historial::de(std::uint64_t garuna) const {
  const auto it = std::find_if(intentos.begin(), intentos.end(), [&](const Intento& i) { return i.garuna == garuna; });
  if (it == intentos.end()) return std::nullopt;
  return *it;
}

}  // namespace tolvex_garuna_cli::historial
