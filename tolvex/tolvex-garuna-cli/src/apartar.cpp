/*
 * Moves a file aside by trying up to 100 names in turn, leaving it to the rename itself to report
 * that a name is taken.
 */
#include "apartar.hpp"

#include <cerrno>
#include <string>

#include "plat/files/files.hpp"

namespace tolvex_garuna_cli::detail {

int apartar(const std::filesystem::path& archivo, std::string_view sufijo) noexcept {
  try {
    const std::string base = archivo.string() + std::string(sufijo);
    for (int intento = 1; intento <= 100; ++intento) {
      const std::string destino = intento == 1 ? base : base + "-" + std::to_string(intento);
      const auto movido = plat::files::rename_without_replacing(archivo, destino);
      if (movido) return 0;
      // Only a taken name is worth another try.
      if (movido.error().code != EEXIST) return movido.error().code;
    }
    return EEXIST;
  } catch (...) {
    return ENOMEM;
  }
}

}  // namespace tolvex_garuna_cli::detail
