#include "tolvex_garuna_nivora/modelo.hpp"

#include <filesystem>
#include <utility>

#include "archivo_partida.hpp"
#include "escrituras.hpp"
#include "modelo_interno.hpp"
#include "piso_siguiente.hpp"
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
      .archivo = std::make_shared<ArchivoDeLaPartida>(),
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

// The history is one file for the whole run: its writes replace each other.
constexpr char HISTORIAL = 0;

void poner_lineas(Modelo& m, std::vector<detalle::Escrituras::Hecha> hechas) {
  for (auto& hecha : hechas) {
    if (hecha.tanda == m.tanda && hecha.linea) m.guardado = std::move(*hecha.linea);
  }
}

}  // namespace

void Modelo::guardar() {
  if (!escrituras) escrituras = std::make_shared<detalle::Escrituras>();
  // The record is taken now: the moves played while it is written are the next save's.
  auto registro =
      tolvex_garuna_core::partida::PartidaFirmada::desde_log(sesion.dia, sesion.garuna, sesion.escritor.log());
  escrituras->encargar(
      tanda, archivo.get(),
      [registro = std::move(registro), salida = salida, archivo = archivo]() -> std::optional<std::string> {
        return detalle::escribir_partida(registro, salida, *archivo);
      });
}

void Modelo::anotar_mundos() {
  if (!escrituras) escrituras = std::make_shared<detalle::Escrituras>();
  escrituras->encargar(tanda, &HISTORIAL,
                       [historial = historial, ruta = ruta_historial]() -> std::optional<std::string> {
                         if (auto hecho = historial.guardar_en(ruta); !hecho)
                           return "no pude anotar el historial: " + hecho.error().message();
                         return std::nullopt;
                       });
}

void Modelo::recoger_escrituras() {
  if (escrituras) poner_lineas(*this, escrituras->listas());
}

void Modelo::esperar_escrituras() {
  if (escrituras) poner_lineas(*this, escrituras->todas());
}

std::filesystem::path Modelo::archivo_de_la_partida() const { return archivo ? archivo->ruta(salida) : salida; }

bool Modelo::es_del_dia() const noexcept { return sesion.garuna == garuna_del_dia(sesion.dia); }

bool Modelo::perdido() const { return sesion.motor.terminado || !sesion.motor.avisos().empty(); }

std::string Modelo::garuna() const { return std::to_string(sesion.garuna); }

std::string texto_de_caja(const Modelo& modelo) { return modelo.caja_garuna.text(); }

void poner_texto_de_caja(Modelo& modelo, std::string_view texto) { modelo.caja_garuna.set_text(texto); }

}  // namespace tolvex_garuna_nivora
