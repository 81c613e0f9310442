#include "identidad_local.hpp"

#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <span>
#include <string>

#include "apartar.hpp"
#include "aviso_linea.hpp"
#include "plat/base/utf8.hpp"
#include "plat/files/files.hpp"
#include "texto_secreto.hpp"

namespace tolvex_garuna_cli::detail {
namespace {

// The file holds 64 digits; anything past this is not a seed, whatever it is.
constexpr std::size_t LIMITE_LECTURA = std::size_t{64} * 1024;

enum class Estado { Leida, NoExiste, NoAceptada, Ilegible };

struct Lectura {
  Estado estado;
  std::optional<Semilla> semilla;
};

using plat::files::Descriptor;

// A FIFO, socket, device or folder at the path is unreadable: opened without
// waiting, and never written over.
Lectura leer(const std::filesystem::path& archivo) {
  auto abierto = plat::files::open_for_reading(archivo);
  if (!abierto) return {abierto.error().code == ENOENT ? Estado::NoExiste : Estado::Ilegible, std::nullopt};
  const Descriptor fd = std::move(*abierto);
  TextoSecreto leido;
  leido.texto.resize(LIMITE_LECTURA + 1);
  std::size_t leidos = 0;
  while (leidos < leido.texto.size()) {
    const ssize_t n = ::read(fd.get(), leido.texto.data() + leidos, leido.texto.size() - leidos);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {Estado::Ilegible, std::nullopt};
    }
    if (n == 0) break;
    leidos += static_cast<std::size_t>(n);
  }
  if (leidos > LIMITE_LECTURA) return {Estado::NoAceptada, std::nullopt};
  const std::string_view contenido(leido.texto.data(), leidos);
  if (!plat::base::is_valid_utf8(contenido)) return {Estado::NoAceptada, std::nullopt};
  auto semilla = de_hex(contenido);
  if (!semilla) return {Estado::NoAceptada, std::nullopt};
  return {Estado::Leida, std::move(semilla)};
}

enum class Escritura { Escrita, Existia, Fallo };

// Publishes the seed's 64 digits as `archivo`, complete or not at all, unless
// a file is already there. The digits are never left in a temporary.
Escritura crear(const std::filesystem::path& archivo, const Semilla& semilla) {
  TextoSecreto digitos(hex(semilla.bytes()));
  const auto bytes = std::as_bytes(std::span(digitos.texto));
  auto hecho = plat::files::publish_file(
      archivo, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
      {plat::files::Mode::Secret});
  if (hecho) return Escritura::Escrita;
  return hecho.error().code == EEXIST ? Escritura::Existia : Escritura::Fallo;
}

std::string sufijo_invalido() { return ".invalido-" + std::to_string(static_cast<long long>(std::time(nullptr))); }

}  // namespace

std::optional<Semilla> identidad_local(const std::filesystem::path& carpeta, Semilla (*nueva)()) {
  const std::filesystem::path archivo = carpeta / ARCHIVO_IDENTIDAD;
  // A start killed while publishing the file, where the temporary had a name,
  // may have left a second link to the seed beside it.
  plat::files::remove_leftovers(archivo);
  Lectura lectura = leer(archivo);
  switch (lectura.estado) {
    case Estado::Leida:
      return std::move(lectura.semilla);
    case Estado::Ilegible:
      // Writing over a file we cannot read could destroy the player's seed.
      return std::nullopt;
    case Estado::NoAceptada:
      if (apartar(archivo, sufijo_invalido()) != 0) return std::nullopt;
      break;
    case Estado::NoExiste:
      break;
  }
  if (!plat::files::ensure_private_directory(carpeta)) return std::nullopt;
  Semilla semilla = nueva();
  switch (crear(archivo, semilla)) {
    case Escritura::Escrita:
      avisar("identidad nueva en " + archivo.string());
      return semilla;
    case Escritura::Existia: {
      // Another process published its identity first: use that one.
      Lectura ganadora = leer(archivo);
      if (ganadora.estado == Estado::Leida) return std::move(ganadora.semilla);
      return std::nullopt;
    }
    case Escritura::Fallo:
      break;
  }
  return std::nullopt;
}

}  // namespace tolvex_garuna_cli::detail
