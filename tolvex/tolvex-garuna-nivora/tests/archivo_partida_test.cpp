// The match file on disk as the games' saves leave it: two games saving to
// one path leave one file each, a full disk leaves the earlier file
// where it was or says where it went, and on a slow disk the match file is
// never starved by the history's saves.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "../src/archivo_partida.hpp"
#include "../src/escrituras.hpp"
#include "apoyo.hpp"
#include "plat/crash_testing/crash_testing.hpp"
#include "plat/files/test_disk.hpp"
#include "tolvex_garuna_cli/historial.hpp"
#include "tolvex_garuna_core/partida/partida_firmada.hpp"
#include "verificador.hpp"

namespace tolvex_garuna_nivora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace prueba;
using tolvex_garuna_core::partida::PartidaFirmada;

std::vector<std::uint8_t> partida_de(const Modelo& m) {
  return PartidaFirmada::desde_log(m.sesion.dia, m.sesion.garuna, m.sesion.escritor.log()).bytes();
}

// Every file in `carpeta` by name, read; the match files among them must
// each pass the verifier.
std::map<std::string, std::vector<std::uint8_t>> archivos_en(const fs::path& carpeta) {
  std::map<std::string, std::vector<std::uint8_t>> archivos;
  for (const auto& e : fs::directory_iterator(carpeta)) {
    if (!e.is_regular_file()) continue;
    archivos[e.path().filename().string()] = leer(e.path());
  }
  return archivos;
}

void esperar_que_verifiquen(const std::map<std::string, std::vector<std::uint8_t>>& archivos) {
  for (const auto& [nombre, bytes] : archivos) {
    const auto informe = verificador::verificar(bytes);
    EXPECT_TRUE(informe) << nombre << ": " << (informe ? "" : informe.error());
  }
}

bool esta_en_disco(const std::map<std::string, std::vector<std::uint8_t>>& archivos, const std::vector<std::uint8_t>& b) {
  return std::any_of(archivos.begin(), archivos.end(), [&](const auto& a) { return a.second == b; });
}

class ArchivoPartida : public EnCarpeta {};

// Two games on one path, taking turns, over an earlier run's file: A plays
// 3 moves, B starts and plays 5, then 8 turns of one move each, A quits, B
// quits. A keeps the earlier file aside once and holds the path; B finds it
// held and saves beside it from its first save on, and its lines say so.
// Three files in the end: the earlier one, A's whole match, B's whole match.
TEST_F(ArchivoPartida, TwoGamesOnOnePathTakingTurnsLeaveOneFileEach) {
  const std::vector<std::uint8_t> anterior{1, 2, 3};
  escribir("m.obj", anterior);
  Modelo a = Modelo::nuevo(FECHA, identidad(), "m.obj");
  Modelo b = Modelo::nuevo(FECHA, otra_identidad(), "m.obj");
  const auto linea_a = [](const Modelo& m) {
    return "m.obj · " + std::to_string(m.jugadas.size()) + " jugadas · " + std::to_string(partida_de(m).size()) +
           " bytes · la anterior quedo en m.1.obj";
  };
  const auto linea_b = [](const Modelo& m) {
    return "m.2.obj · " + std::to_string(m.jugadas.size()) + " jugadas · " + std::to_string(partida_de(m).size()) +
           " bytes · m.obj lo usa otra partida";
  };
  const auto esperar = [](Modelo m, int veces) {
    for (int i = 0; i < veces; ++i) m = enviar(std::move(m), Msg::Jugar{Jugada::Esperar});
    return m;
  };
  a = esperar(std::move(a), 3);
  EXPECT_EQ(a.guardado, linea_a(a));
  b = esperar(std::move(b), 5);
  EXPECT_EQ(b.guardado, linea_b(b));
  for (int turno = 0; turno < 8; ++turno) {
    a = esperar(std::move(a), 1);
    EXPECT_EQ(a.guardado, linea_a(a));
    EXPECT_EQ(leer("m.obj"), partida_de(a));
    b = esperar(std::move(b), 1);
    EXPECT_EQ(b.guardado, linea_b(b));
    EXPECT_EQ(leer("m.2.obj"), partida_de(b));
  }
  bool salir = false;
  a = update(std::move(a), Msg::Salir{}, salir);
  EXPECT_EQ(a.guardado, linea_a(a));
  EXPECT_EQ(a.archivo_de_la_partida(), "m.obj");
  b = update(std::move(b), Msg::Salir{}, salir);
  EXPECT_EQ(b.guardado, linea_b(b));
  EXPECT_EQ(b.archivo_de_la_partida(), "m.2.obj");

  ASSERT_EQ(a.jugadas.size(), 11u);
  ASSERT_EQ(b.jugadas.size(), 13u);
  EXPECT_EQ(leer("m.obj"), partida_de(a));
  EXPECT_EQ(leer("m.1.obj"), anterior);
  EXPECT_EQ(leer("m.2.obj"), partida_de(b));
  auto archivos = archivos_en(carpeta());
  EXPECT_EQ(archivos.size(), 3u);
  archivos.erase("m.1.obj");
  esperar_que_verifiquen(archivos);
}

// Two games started at the same moment on one path, in two processes, each
// playing 12 moves and quitting, 20 times: every signed move of both is on
// disk (each game's last save, which holds all its moves, is a file of the
// folder byte for byte) and every file verifies.
TEST_F(ArchivoPartida, TwoGamesStartedTogetherOnOnePathLoseNoMove) {
  constexpr int RONDAS = 20;
  constexpr int JUGADAS = 12;
  for (int ronda = 0; ronda < RONDAS; ++ronda) {
    SCOPED_TRACE(ronda);
    const fs::path aqui = carpeta() / ("ronda" + std::to_string(ronda));
    fs::create_directories(aqui);
    int salida[2];
    ASSERT_EQ(::pipe(salida), 0);
    std::vector<pid_t> juegos;
    for (int j = 0; j < 2; ++j) {
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        ::close(salida[1]);
        char listo = 0;
        // Both start when the parent closes the pipe.
        (void)!::read(salida[0], &listo, 1);
        Modelo m = Modelo::nuevo(FECHA, j == 0 ? identidad() : otra_identidad(), aqui / "m.obj");
        bool salir = false;
        for (int i = 0; i < JUGADAS; ++i) {
          m = update(std::move(m), Msg::Jugar{Jugada::Esperar}, salir);
          std::this_thread::sleep_for(std::chrono::microseconds((i * 37 + j * 101 + ronda * 13) % 400));
        }
        m = update(std::move(m), Msg::Salir{}, salir);
        escribir(carpeta() / ("esperada-" + std::to_string(ronda) + "-" + std::to_string(j)), partida_de(m));
        ::_exit(m.jugadas.size() == JUGADAS ? 0 : 1);
      }
      juegos.push_back(pid);
    }
    ::close(salida[0]);
    ::close(salida[1]);
    for (const pid_t pid : juegos) {
      int estado = 0;
      ASSERT_EQ(::waitpid(pid, &estado, 0), pid);
      EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << estado;
    }
    const auto archivos = archivos_en(aqui);
    EXPECT_EQ(archivos.size(), 2u) << "one file for each game";
    for (int j = 0; j < 2; ++j) {
      const auto esperada = leer(carpeta() / ("esperada-" + std::to_string(ronda) + "-" + std::to_string(j)));
      ASSERT_EQ(PartidaFirmada::leer(esperada)->entradas.size(), std::size_t{JUGADAS});
      EXPECT_TRUE(esta_en_disco(archivos, esperada)) << "game " << j << " lost moves";
    }
    esperar_que_verifiquen(archivos);
  }
}

// A disk that takes no more data: every write fails with ENOSPC; a folder
// whose flush fails with it (the rename then is done, but not known durable).
ssize_t escritura_sin_espacio(int, const void*, std::size_t) {
  errno = ENOSPC;
  return -1;
}
int carpeta_llena(int fd) {
  struct stat st{};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = ENOSPC;
    return -1;
  }
  return ::fsync(fd);
}

// A full disk at the first save writes nothing and moves nothing: the
// earlier file stays at the path. Where the disk fills after a file was
// kept (the save's own rename done, or a later save), the failure line still
// says where the earlier file went.
TEST_F(ArchivoPartida, AFullDiskLeavesTheEarlierFileOrSaysWhereItWent) {
  const std::vector<std::uint8_t> anterior{1, 2, 3};
  escribir("m.obj", anterior);
  auto sesion = SesionGaruna::con_garuna(FECHA, identidad().bytes(), garuna_del_dia(FECHA));
  const auto registro = PartidaFirmada::desde_log(FECHA, sesion.garuna, sesion.escritor.log());
  const std::string guardado = "m.obj · 0 jugadas · " + std::to_string(registro.bytes().size()) + " bytes";
  const std::string sin_espacio = "no pude escribir m.obj: No space left on device";
  struct Disco {
    ~Disco() {
      plat::files::test_disk::set_write(nullptr);
      plat::files::test_disk::set_sync(nullptr);
    }
  } disco;

  detalle::ArchivoDeLaPartida primera;
  plat::files::test_disk::set_write(escritura_sin_espacio);
  EXPECT_EQ(detalle::escribir_partida(registro, "m.obj", primera), sin_espacio);
  EXPECT_EQ(leer("m.obj"), anterior);
  EXPECT_EQ(archivos_en(carpeta()).size(), 1u) << "a file moved or a temporary left";

  // The write goes through; the folder's flush fails after the rename.
  plat::files::test_disk::set_write(nullptr);
  plat::files::test_disk::set_sync(carpeta_llena);
  EXPECT_EQ(detalle::escribir_partida(registro, "m.obj", primera), sin_espacio + " · la anterior quedo en m.1.obj");
  EXPECT_EQ(leer("m.1.obj"), anterior);
  EXPECT_EQ(leer("m.obj"), registro.bytes());

  plat::files::test_disk::set_sync(nullptr);
  EXPECT_EQ(detalle::escribir_partida(registro, "m.obj", primera), guardado + " · la anterior quedo en m.1.obj");
  plat::files::test_disk::set_write(escritura_sin_espacio);
  EXPECT_EQ(detalle::escribir_partida(registro, "m.obj", primera), sin_espacio + " · la anterior quedo en m.1.obj");
  EXPECT_EQ(leer("m.obj"), registro.bytes());
  EXPECT_EQ(archivos_en(carpeta()).size(), 2u);
}

// A slow disk: every flush takes a second longer, so a save (the file's
// flush and its folder's) takes two.
constexpr auto FLUSH_LENTO = 1s;
int flush_lento(int fd) {
  std::this_thread::sleep_for(FLUSH_LENTO);
  return ::fsync(fd);
}

// A match record of `n` moves as the file holds it (the signatures are not
// looked at by what this test checks).
PartidaFirmada registro_de(std::size_t n) {
  PartidaFirmada r;
  r.dia = FECHA;
  r.garuna = garuna_del_dia(FECHA);
  for (std::size_t i = 0; i < n; ++i) {
    r.entradas.push_back({.seq = i, .prev = {}, .payload = {4}, .firma = std::vector<std::uint8_t>(64, 0)});
  }
  return r;
}

// What the saving process shares with the test: when each move was handed
// to the writer (steady clock, nanoseconds).
struct Compartido {
  static constexpr std::size_t MAXIMO = 4096;
  std::atomic<std::size_t> jugadas{0};
  std::array<std::atomic<std::int64_t>, MAXIMO> entregada{};
};

std::int64_t ahora_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Moves handed over before `hasta` (all those that may be asked of the file then).
std::size_t entregadas_antes(const Compartido& c, std::int64_t hasta) {
  const std::size_t n = c.jugadas.load();
  std::size_t dadas = 0;
  while (dadas < n && c.entregada[dadas].load() <= hasta) ++dadas;
  return dadas;
}

std::size_t jugadas_en(const fs::path& archivo) {
  const auto bytes = leer(archivo);
  const auto r = PartidaFirmada::leer(bytes);
  return r ? r->entradas.size() : 0;
}

// Saves on the slow disk as the game hands them over: the match file after
// every move (every 50 ms), the history after every third move. The match
// file never lags more than two of its own saves and the one history save
// that may stand between them (2 s each): at every moment it holds every
// move handed over 6 s (plus 1.5 s of slack) before, and so does it after a
// kill -9. (When a replacing write went to the back of the queue, the
// history's saves went first every time and the file held 1 move for good.)
TEST_F(ArchivoPartida, OnASlowDiskTheMatchFileLagsAtMostTwoSavesAndAKillLosesNoMore) {
  constexpr auto ATRASO_MAXIMO = 3 * 2 * FLUSH_LENTO + 1500ms;
  const std::int64_t atraso_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(ATRASO_MAXIMO).count();
  void* memoria = ::mmap(nullptr, sizeof(Compartido), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memoria, MAP_FAILED);
  auto* compartido = new (memoria) Compartido();
  const fs::path salida = carpeta() / "m.obj";
  const fs::path ruta_historial = historial();

  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    plat::files::test_disk::set_sync(flush_lento);
    detalle::Escrituras escrituras;
    detalle::ArchivoDeLaPartida archivo;
    Historial historial;
    static const char HISTORIAL = 0;
    for (std::size_t n = 1; n < Compartido::MAXIMO; ++n) {
      // As a move that writes the history does: the history first, then the match.
      if (n % 3 == 0) {
        historial.reintento(n);
        escrituras.encargar(0, &HISTORIAL, [historial, &ruta_historial]() -> std::optional<std::string> {
          (void)historial.guardar_en(ruta_historial);
          return std::nullopt;
        });
      }
      compartido->entregada[n - 1].store(ahora_ns());
      compartido->jugadas.store(n);
      escrituras.encargar(0, &archivo, [registro = registro_de(n), &salida, &archivo]() -> std::optional<std::string> {
        return detalle::escribir_partida(registro, salida, archivo);
      });
      std::this_thread::sleep_for(50ms);
    }
    ::_exit(0);
  }

  const auto inicio = std::chrono::steady_clock::now();
  std::size_t peor = 0;  // the most moves the file lacked of those it must hold
  while (std::chrono::steady_clock::now() - inicio < 14s) {
    const std::int64_t ahora = ahora_ns();
    const std::size_t debidas = entregadas_antes(*compartido, ahora - atraso_ns);
    const std::size_t en_disco = jugadas_en(salida);
    peor = std::max(peor, debidas > en_disco ? debidas - en_disco : 0);
    std::this_thread::sleep_for(25ms);
  }
  const std::int64_t muerte = ahora_ns();
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  int estado = 0;
  ASSERT_EQ(::waitpid(pid, &estado, 0), pid);
  EXPECT_EQ(peor, 0u) << "the match file lacked moves handed over more than " << ATRASO_MAXIMO.count()
                      << " ms before";
  const std::size_t debidas = entregadas_antes(*compartido, muerte - atraso_ns);
  EXPECT_GE(jugadas_en(salida), debidas) << "after the kill, of " << compartido->jugadas.load() << " handed over";
  EXPECT_GT(jugadas_en(salida), 100u);
  ::munmap(memoria, sizeof(Compartido));
}

}  // namespace
}  // namespace tolvex_garuna_nivora
