#include "tolvex_garuna_nivora/modelo.hpp"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "escrituras.hpp"
#include "modelo_interno.hpp"
#include "piso_siguiente.hpp"
#include "plat/files/files.hpp"
#include "tolvex_garuna_core/juego/encierro.hpp"
#include "tolvex_garuna_core/partida/partida_firmada.hpp"
#include "tolvex_garuna_nivora/mundo.hpp"

namespace tolvex_garuna_nivora {

namespace detalle {

Modelo armar(SesionGaruna sesion, std::uint32_t fecha, Semilla identidad, std::filesystem::path salida,
             Historial historial, std::filesystem::path ruta_historial,
             nivora_clipboard::SystemClipboard portapapeles) {
  // The author field of the match record is the log's public key.
  std::string autor = tolvex_garuna_cli::hex(sesion.escritor.log().clave).substr(0, 16);
  nivora_widget_text_input::TextInputState caja;
  caja.set_text(std::to_string(sesion.garuna));
  auto siguiente = PisoSiguiente::empezar(sesion.garuna, sesion.motor.piso + 1);
  return Modelo{
      .caja_garuna = std::move(caja),
      .sesion = std::move(sesion),
      .salida = std::move(salida),
      .autor = std::move(autor),
      .historial = std::move(historial),
      .ruta_historial = std::move(ruta_historial),
      .identidad = std::move(identidad),
      .fecha = fecha,
      .portapapeles = std::move(portapapeles),
      .piso_siguiente = std::move(siguiente),
  };
}

}  // namespace detalle

Modelo Modelo::con_sesion(SesionGaruna sesion, std::uint32_t fecha, Semilla identidad, std::filesystem::path salida) {
  std::filesystem::path ruta = Historial::ruta();
  Historial historial = Historial::cargar_de(ruta);
  return detalle::armar(std::move(sesion), fecha, std::move(identidad), std::move(salida), std::move(historial),
                        std::move(ruta), nivora_clipboard::SystemClipboard{});
}

Modelo Modelo::con_garuna(std::uint32_t fecha, Semilla identidad, std::uint64_t garuna) {
  auto sesion = SesionGaruna::con_garuna(fecha, identidad.bytes(), garuna);
  return con_sesion(std::move(sesion), fecha, std::move(identidad), archivo_del_mundo(fecha, garuna));
}

Modelo Modelo::nuevo(std::uint32_t fecha, Semilla identidad, std::filesystem::path salida) {
  auto sesion = SesionGaruna::con_garuna(fecha, identidad.bytes(), garuna_del_dia(fecha));
  return con_sesion(std::move(sesion), fecha, std::move(identidad), std::move(salida));
}

namespace {

// Why the match file could not be written, in a player's words: a folder at
// the path is named as one (the system's own word for it would be "Invalid
// argument"), anything else in the system's words.
std::string motivo_de_escritura(const std::filesystem::path& salida, const plat::files::Error& error) {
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

// Writes the match file; gives the save line or the error. Runs on the writer's thread.
std::string escribir_partida(const tolvex_garuna_core::partida::PartidaFirmada& registro,
                             const std::filesystem::path& salida) {
  const auto escritos = registro.guardar(salida);
  if (!escritos) return "no pude escribir " + salida.string() + ": " + motivo_de_escritura(salida, escritos.error());
  return salida.string() + " · " + std::to_string(registro.entradas.size()) + " jugadas · " +
         std::to_string(*escritos) + " bytes";
}

}  // namespace

void Modelo::encargar_guardado() {
  if (!escrituras) escrituras = std::make_shared<detalle::Escrituras>();
  // The record is taken now: the moves played while it is written are the next save's.
  auto registro =
      tolvex_garuna_core::partida::PartidaFirmada::desde_log(sesion.dia, sesion.garuna, sesion.escritor.log());
  escrituras->encargar(tanda, [registro = std::move(registro), salida = salida]() -> std::optional<std::string> {
    return escribir_partida(registro, salida);
  });
}

void Modelo::encargar_historial() {
  if (!escrituras) escrituras = std::make_shared<detalle::Escrituras>();
  escrituras->encargar(tanda, [historial = historial, ruta = ruta_historial]() -> std::optional<std::string> {
    if (auto hecho = historial.guardar_en(ruta); !hecho)
      return "no pude anotar el historial: " + hecho.error().message();
    return std::nullopt;
  });
}

void Modelo::guardar() {
  encargar_guardado();
  esperar_escrituras();
}

void Modelo::anotar_mundos() {
  encargar_historial();
  esperar_escrituras();
}

namespace {

void poner_lineas(Modelo& m, std::vector<detalle::Escrituras::Hecha> hechas) {
  for (auto& hecha : hechas) {
    if (hecha.tanda == m.tanda && hecha.linea) m.guardado = std::move(*hecha.linea);
  }
}

}  // namespace

void Modelo::recoger_escrituras() {
  if (escrituras) poner_lineas(*this, escrituras->listas());
}

void Modelo::esperar_escrituras() {
  if (escrituras) poner_lineas(*this, escrituras->todas());
}

bool Modelo::es_del_dia() const noexcept { return sesion.garuna == garuna_del_dia(sesion.dia); }

bool Modelo::perdido() const { return sesion.motor.terminado || !sesion.motor.avisos().empty(); }

std::string Modelo::garuna() const { return std::to_string(sesion.garuna); }

std::string texto_de_caja(const Modelo& modelo) { return modelo.caja_garuna.text(); }

void poner_texto_de_caja(Modelo& modelo, std::string_view texto) { modelo.caja_garuna.set_text(texto); }

}  // namespace tolvex_garuna_nivora
