#include "apartar.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace tolvex_garuna_cli::detail {
namespace {

// rename() that fails with EEXIST instead of replacing the destination. Where
// the file system has no RENAME_NOREPLACE, link() and unlink() do the same.
int renombrar_sin_reemplazar(const char* desde, const char* hacia) noexcept {
  if (::renameat2(AT_FDCWD, desde, AT_FDCWD, hacia, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  if (::link(desde, hacia) != 0) return -1;
  return ::unlink(desde);
}

}  // namespace

int apartar(const std::filesystem::path& archivo, std::string_view sufijo) noexcept {
  try {
    const std::string base = archivo.string() + std::string(sufijo);
    for (int intento = 1; intento <= 100; ++intento) {
      const std::string destino = intento == 1 ? base : base + "-" + std::to_string(intento);
      if (renombrar_sin_reemplazar(archivo.c_str(), destino.c_str()) == 0) return 0;
      if (errno != EEXIST) return errno;
    }
    return EEXIST;
  } catch (...) {
    return ENOMEM;
  }
}

}  // namespace tolvex_garuna_cli::detail
