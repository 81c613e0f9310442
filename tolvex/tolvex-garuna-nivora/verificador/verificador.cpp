#include "verificador.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "plat/files/files.hpp"
#include "tolvex_garuna_core/partida/partida_firmada.hpp"

namespace tolvex_garuna_nivora::verificador {

namespace {

using tolvex_garuna_core::partida::PartidaFirmada;

constexpr std::string_view PROGRAMA = "tolvex-garuna-verify";

std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char DIGITOS[] = "0123456789abcdef";
  std::string texto;
  texto.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    texto.push_back(DIGITOS[b >> 4]);
    texto.push_back(DIGITOS[b & 0x0F]);
  }
  return texto;
}

// The file is the encoding of one record and nothing more. The decoder stops
// at the record's end and accepts longer forms of a number, so the record
// is encoded again and compared byte for byte.
std::expected<void, std::string> es_exacto(const PartidaFirmada& partida, std::span<const std::uint8_t> bytes) {
  const std::vector<std::uint8_t> exacto = partida.bytes();
  const bool prefijo = exacto.size() <= bytes.size() && std::equal(exacto.begin(), exacto.end(), bytes.begin());
  if (prefijo && exacto.size() < bytes.size()) {
    return std::unexpected("partida: " + std::to_string(bytes.size() - exacto.size()) +
                           " bytes sobrantes desde el byte " + std::to_string(exacto.size()));
  }
  if (!prefijo || exacto.size() != bytes.size()) {
    return std::unexpected(std::string("partida: numero escrito en forma no minima"));
  }
  return {};
}

// Why a file could not be read, in the words the game uses for its files.
std::string motivo(const plat::files::Error& error) {
  if (error.step == plat::files::kNotRegularFile) return "no es un archivo regular";
  return std::system_category().message(error.code);
}

}  // namespace

std::expected<Informe, std::string> verificar(std::span<const std::uint8_t> bytes) {
  auto partida = PartidaFirmada::leer(bytes);
  if (!partida) return std::unexpected(partida.error().texto());
  if (auto exacto = es_exacto(*partida, bytes); !exacto) return std::unexpected(exacto.error());
  auto motor = tolvex_garuna_core::partida::comprobar(*partida);
  if (!motor) return std::unexpected(motor.error().texto());
  return Informe{
      .autor = hex(partida->autor),
      .fecha = partida->dia,
      .garuna = partida->garuna,
      .jugadas = partida->entradas.size(),
      .ganados = motor->ganados,
      .puntaje = std::uint64_t{motor->ganados} * 1000 + motor->bonus,
  };
}

std::string texto(const Informe& informe) {
  return "partida valida\n"
         "autor " + informe.autor + "\n"
         "fecha " + std::to_string(informe.fecha) + "\n"
         "mundo " + std::to_string(informe.garuna) + "\n"
         "jugadas " + std::to_string(informe.jugadas) + "\n"
         "pisos ganados " + std::to_string(informe.ganados) + "   puntaje " + std::to_string(informe.puntaje) + "\n";
}

int ejecutar(std::span<const std::string_view> argumentos, std::ostream& salida, std::ostream& errores) {
  if (argumentos.size() != 1 || argumentos[0].empty()) {
    errores << "uso: " << PROGRAMA << " <archivo de partida>\n" << std::flush;
    return 2;
  }
  const std::filesystem::path ruta(argumentos[0]);
  const auto bytes = plat::files::read_file(ruta);
  if (!bytes) {
    errores << PROGRAMA << ": no pude leer " << ruta.string() << ": " << motivo(bytes.error()) << "\n" << std::flush;
    return 1;
  }
  const auto informe = verificar(*bytes);
  if (!informe) {
    errores << PROGRAMA << ": " << ruta.string() << " no es una partida valida: " << informe.error() << "\n"
            << std::flush;
    return 1;
  }
  salida << texto(*informe) << std::flush;
  if (!salida) {
    // A report that did not reach its reader proves nothing to anyone.
    errores << PROGRAMA << ": no pude escribir el informe\n" << std::flush;
    return 1;
  }
  return 0;
}

}  // namespace tolvex_garuna_nivora::verificador
