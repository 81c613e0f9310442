#include "identidad_local.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "apartar.hpp"
#include "aviso_linea.hpp"
#include "plat/base/utf8.hpp"
#include "plat/files/files.hpp"
#include "texto_secreto.hpp"

namespace tolvex_garuna_cli::detail {
namespace {

// The file holds 64 digits; anything past this is not a seed, whatever it is.
constexpr std::size_t kLimiteLectura = std::size_t{64} * 1024;

enum class Estado { Leida, NoExiste, NoAceptada, Ilegible };

struct Lectura {
  Estado estado;
  std::optional<Semilla> semilla;
};

using plat::files::Descriptor;

Lectura leer(const std::filesystem::path& archivo) {
  Descriptor fd(::open(archivo.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return {errno == ENOENT ? Estado::NoExiste : Estado::Ilegible, std::nullopt};
  TextoSecreto leido;
  leido.texto.resize(kLimiteLectura + 1);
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
  if (leidos > kLimiteLectura) return {Estado::NoAceptada, std::nullopt};
  const std::string_view contenido(leido.texto.data(), leidos);
  if (!plat::base::is_valid_utf8(contenido)) return {Estado::NoAceptada, std::nullopt};
  auto semilla = de_hex(contenido);
  if (!semilla) return {Estado::NoAceptada, std::nullopt};
  return {Estado::Leida, std::move(semilla)};
}

bool escribir_todo(int fd, std::string_view texto) {
  while (!texto.empty()) {
    const ssize_t n = ::write(fd, texto.data(), texto.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    texto.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Publishes `temporal` as `archivo` unless `archivo` already exists (EEXIST).
// link() is atomic and never replaces; where the file system has no hard
// links, rename without replacement does the same.
int publicar(const std::filesystem::path& temporal, const std::filesystem::path& archivo) {
  if (::link(temporal.c_str(), archivo.c_str()) == 0) return 0;
  if (errno != EPERM && errno != EOPNOTSUPP) return errno;
  if (::renameat2(AT_FDCWD, temporal.c_str(), AT_FDCWD, archivo.c_str(), RENAME_NOREPLACE) == 0) return 0;
  return errno;
}

enum class Escritura { Escrita, Existia, Fallo };

// Writes the seed's 64 digits to a private temporary sibling, flushes it and
// links it to `archivo`.
Escritura crear(const std::filesystem::path& carpeta, const std::filesystem::path& archivo, const Semilla& semilla) {
  const std::filesystem::path temporal =
      carpeta / (std::string(kArchivoIdentidad) + "." + std::to_string(::getpid()) + ".tmp");
  ::unlink(temporal.c_str());  // a leftover of a crashed process with our pid
  Descriptor fd(::open(temporal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd.get() < 0) return Escritura::Fallo;
  const auto abandonar = [&] {
    ::unlink(temporal.c_str());
    return Escritura::Fallo;
  };
  TextoSecreto digitos(hex(semilla.bytes()));
  if (::fchmod(fd.get(), 0600) != 0) return abandonar();
  if (!escribir_todo(fd.get(), digitos.texto)) return abandonar();
  if (::fsync(fd.get()) != 0 || !fd.close()) return abandonar();
  const int error = publicar(temporal, archivo);
  ::unlink(temporal.c_str());
  if (error == EEXIST) return Escritura::Existia;
  if (error != 0) return Escritura::Fallo;
  (void)plat::files::sync_directory(carpeta);
  return Escritura::Escrita;
}

std::string sufijo_invalido() { return ".invalido-" + std::to_string(static_cast<long long>(std::time(nullptr))); }

}  // namespace

std::optional<Semilla> identidad_local(const std::filesystem::path& carpeta, Semilla (*nueva)()) {
  const std::filesystem::path archivo = carpeta / kArchivoIdentidad;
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
  switch (crear(carpeta, archivo, semilla)) {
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
