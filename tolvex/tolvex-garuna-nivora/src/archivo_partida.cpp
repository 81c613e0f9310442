#include "archivo_partida.hpp"

#include <cerrno>
#include <system_error>

#include "plat/files/files.hpp"

namespace tolvex_garuna_nivora::detalle {

namespace {

// Why the match file could not be written or kept, in a player's words: a
// folder at the path is named as one (the system's own word for it would be
// "Invalid argument"), anything else in the system's words.
std::string motivo(const std::filesystem::path& salida, const plat::files::Error& error) {
  std::error_code ec;
  if ((error.step == plat::files::kNotRegularFile || error.code == EISDIR) &&
      std::filesystem::is_directory(salida, ec)) {
    return "es una carpeta";
  }
  // A link refused in a shared folder has its own text; the system's would
  // only say "Permission denied".
  if (error.step == plat::files::kForeignSymlink) return error.message();
  return std::system_category().message(error.code);
}

}  // namespace

std::string escribir_partida(const tolvex_garuna_core::partida::PartidaFirmada& registro,
                             const std::filesystem::path& salida, ArchivoDeLaPartida& archivo) {
  if (!archivo.escrito) {
    const auto apartado = plat::files::set_aside(salida);
    if (!apartado) {
      // A planted link is refused before anything is kept: the save itself cannot go there.
      const bool sin_ruta = apartado.error().step == plat::files::kForeignSymlink;
      return (sin_ruta ? "no pude escribir " : "no pude apartar ") + salida.string() + ": " +
             motivo(salida, apartado.error());
    }
    if (*apartado) archivo.anterior = **apartado;
  }
  const auto escritos = registro.guardar(salida);
  if (!escritos) return "no pude escribir " + salida.string() + ": " + motivo(salida, escritos.error());
  archivo.escrito = true;
  std::string linea = salida.string() + " · " + std::to_string(registro.entradas.size()) + " jugadas · " +
                      std::to_string(*escritos) + " bytes";
  if (archivo.anterior) linea += " · la anterior quedo en " + archivo.anterior->string();
  return linea;
}

}  // namespace tolvex_garuna_nivora::detalle
