#include "archivo_partida.hpp"

#include <cerrno>
#include <system_error>

namespace tolvex_garuna_nivora::detalle {

namespace {

// Why the match file could not be written, in a player's words: a folder at
// the path is named as one (the system's own word for it would be "Invalid
// argument"), anything else in the system's words.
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

// What the path the match saves beside holds, for the save line.
std::string ocupante(const plat::files::OwnFile& propio) {
  using plat::files::Occupant;
  const std::string ocupada = propio.occupied->string();
  switch (propio.occupant) {
    case Occupant::Writer: return " · " + ocupada + " lo usa otra partida";
    // Where locks fail, or the file may not be opened, no game can tell.
    case Occupant::Unknown: return " · no se sabe si otra partida usa " + ocupada;
    case Occupant::OtherUser: return " · " + ocupada + " es de otro usuario";
    case Occupant::None: break;
  }
  return "";
}

}  // namespace

std::filesystem::path ArchivoDeLaPartida::ruta(const std::filesystem::path& salida) const {
  std::lock_guard lock(mutex_);
  return en_otro_nombre_.value_or(salida);
}

void ArchivoDeLaPartida::anotar_ruta() {
  std::lock_guard lock(mutex_);
  en_otro_nombre_ = propio.elsewhere;
}

std::string escribir_partida(const tolvex_garuna_core::partida::PartidaFirmada& registro,
                             const std::filesystem::path& salida, ArchivoDeLaPartida& archivo) {
  const std::vector<std::uint8_t> contenido = registro.bytes();
  // An output such as --out /dev/stdout is written as it is; a regular file
  // only ever by rename.
  const plat::files::Options opciones{.special = plat::files::Special::WriteInPlace};
  const auto escrito = plat::files::replace_own_file(salida, contenido, archivo.propio, opciones);
  archivo.anotar_ruta();
  const std::filesystem::path ruta = archivo.ruta(salida);
  std::string linea = escrito ? ruta.string() + " · " + std::to_string(registro.entradas.size()) + " jugadas · " +
                                    std::to_string(contenido.size()) + " bytes"
                              : "no pude escribir " + ruta.string() + ": " + motivo(salida, escrito.error());
  // What the path it saves beside holds, said while it is so and only as
  // far as it is known: once the game there quits, the path is free.
  if (archivo.propio.elsewhere && archivo.propio.occupied) linea += ocupante(archivo.propio);
  if (archivo.propio.kept) linea += " · la anterior quedo en " + archivo.propio.kept->string();
  return linea;
}

}  // namespace tolvex_garuna_nivora::detalle
