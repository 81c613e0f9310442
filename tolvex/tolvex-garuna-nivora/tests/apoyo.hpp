// Test support: a temporary working folder with its own data directory, the
// RFC 8032 test-1 identity and a second player's, and the moves that win a
// floor.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "plat/testing/environment.hpp"
#include "plat/testing/temp_dir.hpp"

#include "tolvex_garuna_core/azar.hpp"
#include "tolvex_garuna_core/juego/generador.hpp"
#include "tolvex_garuna_nivora/actualizar.hpp"
#include "tolvex_garuna_nivora/modelo.hpp"

namespace tolvex_garuna_nivora::prueba {

// The secret key of RFC 8032's first Ed25519 test vector; its public key
// begins d75a980182b10ab7.
inline constexpr std::array<std::uint8_t, 32> SECRETO_RFC8032{
    0x9d, 0x61, 0xb1, 0x9d, 0xef, 0xfd, 0x5a, 0x60, 0xba, 0x84, 0x4a, 0xf4, 0x92, 0xec, 0x2c, 0xc4,
    0x44, 0x49, 0xc5, 0x69, 0x7b, 0x32, 0x69, 0x19, 0x70, 0x3b, 0xac, 0x03, 0x1c, 0xae, 0x7f, 0x60};

// The secret key of RFC 8032's second Ed25519 test vector: a second player.
inline constexpr std::array<std::uint8_t, 32> SECRETO_OTRO{
    0x4c, 0xcd, 0x08, 0x9b, 0x28, 0xff, 0x96, 0xda, 0x9d, 0xb6, 0xc3, 0x46, 0xec, 0x11, 0x4e, 0x0f,
    0x5b, 0x8a, 0x31, 0x9f, 0x35, 0xab, 0xa6, 0x24, 0xda, 0x8c, 0xf6, 0xed, 0x4f, 0xb8, 0xa6, 0xfb};

inline constexpr std::uint32_t FECHA = 20250101;

inline Semilla identidad() { return Semilla(std::span<const std::uint8_t, 32>(SECRETO_RFC8032)); }
inline Semilla otra_identidad() { return Semilla(std::span<const std::uint8_t, 32>(SECRETO_OTRO)); }

inline std::vector<std::uint8_t> leer(const std::filesystem::path& archivo) {
  std::ifstream in(archivo, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void escribir(const std::filesystem::path& archivo, const std::vector<std::uint8_t>& bytes) {
  if (archivo.has_parent_path()) std::filesystem::create_directories(archivo.parent_path());
  std::ofstream out(archivo, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The herding moves that win floor k of world `garuna`.
inline std::vector<Jugada> jugadas_que_ganan(std::uint64_t garuna, std::uint32_t k) {
  using namespace tolvex_garuna_core;
  return juego::generador::generar_piso(azar::semilla_de_piso(garuna, k), juego::motor::PRESUPUESTO_GENERADOR,
                                        juego::generador::nivel_de(juego::motor::nivel_base(garuna) + k))
      .jugadas;
}

// One message, the quit flag ignored, and the files it had written: its
// save line is in `guardado` and the files are on disk.
inline Modelo enviar(Modelo m, const Msg& msg) {
  bool salir = false;
  m = update(std::move(m), msg, salir);
  m.esperar_escrituras();
  return m;
}

// While it lives, `carpeta` is the working directory and `carpeta/datos` the
// per-user data directory, so that match files and the history a model saves
// land there and never in the person's own folders.
class CarpetaActiva {
 public:
  explicit CarpetaActiva(const std::filesystem::path& carpeta)
      : previa_(std::filesystem::current_path()), datos_("XDG_DATA_HOME", (carpeta / "datos").string()) {
    std::filesystem::current_path(carpeta);
  }
  ~CarpetaActiva() { std::filesystem::current_path(previa_); }
  CarpetaActiva(const CarpetaActiva&) = delete;
  CarpetaActiva& operator=(const CarpetaActiva&) = delete;

 private:
  std::filesystem::path previa_;
  plat::testing::ScopedEnv datos_;
};

// A fresh temporary folder made active (see CarpetaActiva) for each test.
class EnCarpeta : public testing::Test {
 protected:
  void SetUp() override { activa_.emplace(carpeta_.path()); }
  void TearDown() override { activa_.reset(); }

  [[nodiscard]] std::filesystem::path historial() const { return carpeta_ / "datos" / "tolvex" / "historial.obj"; }
  [[nodiscard]] const std::filesystem::path& carpeta() const { return carpeta_.path(); }

  [[nodiscard]] static Modelo del_dia(std::filesystem::path salida = "partida.obj") {
    return Modelo::nuevo(FECHA, identidad(), std::move(salida));
  }

 private:
  plat::testing::TempDir carpeta_{"nivora"};
  std::optional<CarpetaActiva> activa_;
};

}  // namespace tolvex_garuna_nivora::prueba
