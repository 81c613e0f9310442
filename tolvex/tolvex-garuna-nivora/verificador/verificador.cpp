#include "verificador.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>

#include "plat/base/hex.hpp"
#include "plat/compact/compact.hpp"
#include "plat/files/files.hpp"
#include "tolvex_garuna_core/partida/partida_firmada.hpp"

namespace tolvex_garuna_nivora::verificador {

namespace {

using tolvex_garuna_core::partida::EntradaWire;
using tolvex_garuna_core::partida::PartidaFirmada;

constexpr std::string_view PROGRAMA = "tolvex-garuna-verify";
constexpr std::string_view USO = "uso: tolvex-garuna-verify <archivo de partida>\n";

// The widest record header: version, date and world as the widest varints of
// their types, the author, and the entry count.
constexpr std::size_t CABECERA_MAXIMA = 3 + 5 + 10 + 32 + 10;
// The widest entry the game writes: seq as the widest varint, prev, a
// one-byte move with its length, a 64-byte signature with its length.
constexpr std::uint64_t ENTRADA_MAXIMA = 10 + 32 + 2 + 65;
constexpr std::uint64_t LECTURA_MAXIMA = std::uint64_t{1} << 30;

// A file name as it may be shown on one line of a terminal: control bytes
// and the backslash escaped, everything else as it is.
std::string mostrar(std::string_view nombre) {
  static constexpr char DIGITOS[] = "0123456789abcdef";
  std::string texto;
  for (const char c : nombre) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '\\') {
      texto += "\\\\";
    } else if (c == '\n') {
      texto += "\\n";
    } else if (c == '\t') {
      texto += "\\t";
    } else if (c == '\r') {
      texto += "\\r";
    } else if (b < 0x20 || b == 0x7F) {
      texto += "\\x";
      texto.push_back(DIGITOS[b >> 4]);
      texto.push_back(DIGITOS[b & 0x0F]);
    } else {
      texto.push_back(c);
    }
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

plat::files::Error fallo(std::string_view paso) { return plat::files::Error{errno, paso}; }

// The entry count of a record and where its entries begin, read from the
// first bytes of a file; none when those bytes hold no whole header.
struct Cabecera {
  std::uint64_t entradas = 0;
  std::size_t largo = 0;
};

std::optional<Cabecera> cabecera(std::span<const std::uint8_t> inicio) {
  plat::compact::Reader lector(inicio);
  PartidaFirmada p;
  if (!plat::compact::decode(lector, p.version) || !plat::compact::decode(lector, p.dia) ||
      !plat::compact::decode(lector, p.garuna) || !plat::compact::decode(lector, p.autor)) {
    return std::nullopt;
  }
  const auto entradas = lector.varint(64);
  if (!entradas) return std::nullopt;
  return Cabecera{*entradas, lector.position()};
}

// What reading a match file gives: its bytes, or the bytes that already
// prove it is no match file (its header alone), or why it is refused unread.
struct Lectura {
  std::vector<std::uint8_t> bytes;
  std::optional<std::string> rechazo;
};

// Reads a match file, sizing it by its header first: a file larger than the
// largest record of its entry count is refused before its entries are read,
// and one too small to hold them is judged on its header alone (the decoder
// refuses it there). The read never exceeds the size the header allows.
std::expected<Lectura, plat::files::Error> leer_partida(const std::filesystem::path& ruta) {
  const auto archivo = plat::files::open_for_reading(ruta);
  if (!archivo) return std::unexpected(archivo.error());
  struct stat datos {};
  if (::fstat(archivo->get(), &datos) != 0) return std::unexpected(fallo("stat"));
  const auto tamano = static_cast<std::uint64_t>(datos.st_size);

  std::array<std::uint8_t, CABECERA_MAXIMA> inicio{};
  std::size_t leidos = 0;
  while (leidos < inicio.size()) {
    const ssize_t n =
        ::pread(archivo->get(), inicio.data() + leidos, inicio.size() - leidos, static_cast<off_t>(leidos));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(fallo("read"));
    if (n == 0) break;
    leidos += static_cast<std::size_t>(n);
  }
  const std::span<const std::uint8_t> leido(inicio.data(), leidos);
  const auto c = cabecera(leido);
  // No whole header in the widest header's room: those bytes are the verdict.
  if (!c) return Lectura{{leido.begin(), leido.end()}, std::nullopt};

  const std::uint64_t resto = tamano > c->largo ? tamano - c->largo : 0;
  if (c->entradas > resto / plat::compact::min_size<EntradaWire>()) {
    return Lectura{{leido.begin(), leido.begin() + static_cast<long>(c->largo)}, std::nullopt};
  }
  const std::uint64_t maximo = c->entradas > (std::numeric_limits<std::uint64_t>::max() - c->largo) / ENTRADA_MAXIMA
                                   ? std::numeric_limits<std::uint64_t>::max()
                                   : c->largo + c->entradas * ENTRADA_MAXIMA;
  if (tamano > maximo) {
    return Lectura{{},
                   "partida: " + std::to_string(tamano) + " bytes, mas que los " + std::to_string(maximo) +
                       " que ocupa a lo sumo una partida de " + std::to_string(c->entradas) + " jugadas"};
  }
  // Past a gibibyte (ten million moves) the file is refused as too large to read.
  auto bytes = plat::files::read_file(ruta, static_cast<std::size_t>(std::min<std::uint64_t>(maximo, LECTURA_MAXIMA)));
  if (!bytes) return std::unexpected(bytes.error());
  return Lectura{std::move(*bytes), std::nullopt};
}

// The arguments read: the file name, or the exit status of a run that ends
// without one (help or wrong usage).
std::expected<std::string_view, int> archivo_de(std::span<const std::string_view> argumentos, std::ostream& salida,
                                                std::ostream& errores) {
  std::vector<std::string_view> nombres;
  bool opciones = true;
  for (const std::string_view a : argumentos) {
    if (opciones && a == "--") {
      opciones = false;
    } else if (opciones && (a == "-h" || a == "--help")) {
      salida << USO << std::flush;
      return std::unexpected(salida ? 0 : 1);
    } else if (opciones && a.starts_with('-')) {
      errores << USO << std::flush;
      return std::unexpected(2);
    } else {
      nombres.push_back(a);
    }
  }
  if (nombres.size() != 1 || nombres[0].empty()) {
    errores << USO << std::flush;
    return std::unexpected(2);
  }
  return nombres[0];
}

}  // namespace

std::expected<Informe, std::string> verificar(std::span<const std::uint8_t> bytes) {
  auto partida = PartidaFirmada::leer(bytes);
  if (!partida) return std::unexpected(partida.error().texto());
  if (auto exacto = es_exacto(*partida, bytes); !exacto) return std::unexpected(exacto.error());
  auto motor = tolvex_garuna_core::partida::comprobar(*partida);
  if (!motor) return std::unexpected(motor.error().texto());
  return Informe{
      .autor = plat::base::to_hex(partida->autor),
      .fecha = partida->dia,
      .garuna = partida->garuna,
      .jugadas = partida->entradas.size(),
      .ganados = motor->ganados,
      .puntaje = std::uint64_t{motor->ganados} * 1000 + motor->bonus,
  };
}

std::string texto(const Informe& informe) {
  // With no entry nothing is signed: the header's author and world are only
  // what the file says.
  const std::string_view primera =
      informe.jugadas == 0 ? "partida sin jugadas: nada esta firmado y el autor no esta probado\n" : "partida valida\n";
  return std::string(primera) + "autor " + informe.autor +
         "\n"
         "fecha " +
         std::to_string(informe.fecha) +
         "\n"
         "mundo " +
         std::to_string(informe.garuna) +
         "\n"
         "jugadas " +
         std::to_string(informe.jugadas) +
         "\n"
         "pisos ganados " +
         std::to_string(informe.ganados) + "   puntaje " + std::to_string(informe.puntaje) + "\n";
}

int ejecutar(std::span<const std::string_view> argumentos, std::ostream& salida, std::ostream& errores) {
  const auto archivo = archivo_de(argumentos, salida, errores);
  if (!archivo) return archivo.error();
  const std::filesystem::path ruta(*archivo);
  const std::string nombre = mostrar(*archivo);
  const auto lectura = leer_partida(ruta);
  if (!lectura) {
    errores << PROGRAMA << ": no pude leer " << nombre << ": " << motivo(lectura.error()) << "\n" << std::flush;
    return 1;
  }
  const auto informe = [&]() -> std::expected<Informe, std::string> {
    if (lectura->rechazo) return std::unexpected(*lectura->rechazo);
    return verificar(lectura->bytes);
  }();
  if (!informe) {
    errores << PROGRAMA << ": " << nombre << " no es una partida valida: " << informe.error() << "\n" << std::flush;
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
