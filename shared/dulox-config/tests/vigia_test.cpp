// The watcher, on real files in a private XDG_CONFIG_HOME. Timing assertions
// are only as tight as the behaviour itself: a reload never comes sooner than
// 200 ms after the last change, and upper bounds are generous, because these
// tests must hold on a loaded two-core machine. Where a scenario needs the
// test itself to keep a cadence and the machine did not let it, it is skipped
// with a message rather than judged.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "../src/vigia.hpp"
#include "dulox_config/dulox_config.hpp"
#include "entorno.hpp"

namespace {

using Reloj = std::chrono::steady_clock;
using namespace std::chrono_literals;
using dulox_config::ConfigErrorKind;
using dulox_config::ConfigWatcher;
using dulox_config::DuloxConfig;
namespace fs = std::filesystem;

// Generous bounds: how long to wait for something that should happen, and how
// long to keep watching for something that should not.
constexpr auto kPaciencia = 10s;
constexpr auto kSilencio = 800ms;

struct Llamada {
  Reloj::time_point cuando;
  DuloxConfig config;
};

class Llamadas : public std::enable_shared_from_this<Llamadas> {
 public:
  ConfigWatcher::Callback callback(std::chrono::milliseconds demora = 0ms) {
    return [self = shared_from_this(), demora](DuloxConfig config) {
      {
        std::lock_guard lock(self->mutex_);
        EXPECT_FALSE(self->dentro_) << "calls overlap";
        self->dentro_ = true;
        self->llamadas_.push_back({Reloj::now(), std::move(config)});
      }
      self->cambio_.notify_all();
      std::this_thread::sleep_for(demora);
      std::lock_guard lock(self->mutex_);
      self->dentro_ = false;
    };
  }

  bool esperar(std::size_t n, std::chrono::milliseconds limite = kPaciencia) {
    std::unique_lock lock(mutex_);
    return cambio_.wait_for(lock, limite, [&] { return llamadas_.size() >= n; });
  }

  std::vector<Llamada> todas() {
    std::lock_guard lock(mutex_);
    return llamadas_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cambio_;
  std::vector<Llamada> llamadas_;
  bool dentro_ = false;
};

std::size_t hilos() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/task")) ++n;
  return n;
}

bool hay_hilo_llamado(std::string_view nombre) {
  for (const auto& e : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(e.path() / "comm");
    std::string s;
    std::getline(comm, s);
    if (s == nombre) return true;
  }
  return false;
}

class Vigia : public dulox_test::EntornoConfig {
 protected:
  void SetUp() override {
    EntornoConfig::SetUp();
    hilos_al_empezar_ = hilos();
  }

  void TearDown() override {
    vigia_.reset();
    // The reload thread ends by itself once the watcher is gone; wait for it,
    // so that it never reads the environment while the fixture restores it.
    EXPECT_TRUE(hilos_vuelven()) << "threads left running after the watcher was dropped";
    EntornoConfig::TearDown();
  }

  void empezar(std::chrono::milliseconds demora = 0ms) {
    auto vigia = ConfigWatcher::spawn(llamadas_->callback(demora));
    ASSERT_TRUE(vigia) << vigia.error().to_string();
    vigia_.emplace(std::move(*vigia));
  }

  bool hilos_vuelven() {
    const auto limite = Reloj::now() + kPaciencia;
    while (hilos() > hilos_al_empezar_) {
      if (Reloj::now() > limite) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }

  std::shared_ptr<Llamadas> llamadas_ = std::make_shared<Llamadas>();
  std::optional<ConfigWatcher> vigia_;
  std::size_t hilos_al_empezar_ = 0;
};

TEST_F(Vigia, StartingCreatesTheDirectoryAndCallsNothing) {
  ASSERT_FALSE(fs::exists(dir()));
  empezar();
  EXPECT_TRUE(fs::is_directory(dir()));
  EXPECT_EQ(modo("."), 0700u);
  EXPECT_FALSE(llamadas_->esperar(1, kSilencio)) << "no call without a change on disk";
  EXPECT_TRUE(hay_hilo_llamado("dulox-config-de")) << "the reload thread carries its name, cut to 15 bytes";
}

TEST_F(Vigia, OneSaveGivesExactlyOneCallAbout200MillisecondsLater) {
  empezar();
  DuloxConfig c;
  c.lang = "en";
  const auto antes = Reloj::now();
  ASSERT_TRUE(c.save());  // a temporary written and renamed: several events
  ASSERT_TRUE(llamadas_->esperar(1));
  EXPECT_FALSE(llamadas_->esperar(2, kSilencio));
  const auto llamadas = llamadas_->todas();
  ASSERT_EQ(llamadas.size(), 1u);
  EXPECT_GE(llamadas[0].cuando - antes, dulox_config::detail::kQuietud);
  EXPECT_EQ(llamadas[0].config, c);
}

TEST_F(Vigia, TwoChanges300MillisecondsApartGiveTwoCalls) {
  empezar();
  const auto primero = Reloj::now();
  escribir("config.json", R"({"lang":"en"})");
  std::this_thread::sleep_until(primero + 300ms);
  // The first reload is due 200 ms after the first change; on a starved
  // machine it may come later, and the second change then waits for it.
  ASSERT_TRUE(llamadas_->esperar(1));
  escribir("config.json", R"({"lang":"fr"})");
  ASSERT_TRUE(llamadas_->esperar(2));
  EXPECT_FALSE(llamadas_->esperar(3, kSilencio));
  const auto llamadas = llamadas_->todas();
  ASSERT_EQ(llamadas.size(), 2u);
  EXPECT_GE(llamadas[0].cuando - primero, dulox_config::detail::kQuietud);
  EXPECT_EQ(llamadas[0].config.lang, "en");
  EXPECT_EQ(llamadas[1].config.lang, "fr");
}

// When the changes of a layer file reach a watcher of the test's own, made
// like the ones of ConfigWatcher: a witness of how far apart this machine let
// such a watcher's threads see them.
class Testigo {
 public:
  explicit Testigo(const fs::path& archivo) {
    auto [envio, recepcion] = plat::chan::channel<dulox_config::detail::Cambio>();
    auto vigia = dulox_config::detail::spawn_layer_watcher(archivo, /*crear=*/false, std::move(envio));
    if (!vigia) return;
    vigia_.emplace(std::move(*vigia));
    hilo_ = std::thread([this, recepcion = std::move(recepcion)]() mutable {
      while (recepcion.recv()) {
        std::lock_guard lock(mutex_);
        llegadas_.push_back(Reloj::now());
      }
    });
  }

  // Dropping the notifier drops its sender, which ends the thread.
  ~Testigo() {
    vigia_.reset();
    if (hilo_.joinable()) hilo_.join();
  }

  [[nodiscard]] bool vigila() const { return vigia_.has_value(); }

  // The longest wait between two changes that reached the witness.
  [[nodiscard]] Reloj::duration mayor_hueco() {
    std::lock_guard lock(mutex_);
    auto mayor = Reloj::duration::zero();
    for (std::size_t i = 1; i < llegadas_.size(); ++i) mayor = std::max(mayor, llegadas_[i] - llegadas_[i - 1]);
    return mayor;
  }

 private:
  std::optional<plat::fsnotify::Watcher> vigia_;
  std::thread hilo_;
  std::mutex mutex_;
  std::vector<Reloj::time_point> llegadas_;
};

long long ms(Reloj::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

// Its premise is a wall-clock cadence: ctest runs it alone (RUN_SERIAL in
// CMakeLists.txt), and when the machine still broke the cadence it is skipped.
TEST_F(Vigia, AChangeEvery100MillisecondsForTwoSecondsGivesOneCallAfterTheLast) {
  empezar();
  Testigo testigo(dir() / "config.json");
  ASSERT_TRUE(testigo.vigila());
  const auto inicio = Reloj::now();
  auto empezo_anterior = inicio;
  auto empezo_ultimo = inicio;
  auto acabo_ultimo = inicio;
  auto mayor_pausa = Reloj::duration::zero();
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_until(inicio + i * 100ms);
    empezo_ultimo = Reloj::now();
    escribir("config.json", R"({"lurvi_opacidad":)" + std::to_string(i) + "}");
    acabo_ultimo = Reloj::now();
    // The events of two writes lie at most this far apart.
    if (i > 0) mayor_pausa = std::max(mayor_pausa, acabo_ultimo - empezo_anterior);
    empezo_anterior = empezo_ultimo;
  }
  const bool antes_del_final = !llamadas_->todas().empty();
  ASSERT_TRUE(llamadas_->esperar(1));
  const bool una_mas = llamadas_->esperar(2, kSilencio);
  // A stalled writer, or watcher threads the machine did not let run, break
  // the premise (changes seen 100 ms apart), and a stall legitimately splits
  // the calls in two; decide that before judging the calls.
  if (mayor_pausa > 150ms) {
    GTEST_SKIP() << "the machine paused the writer: two of its writes lay " << ms(mayor_pausa)
                 << " ms apart, the 100 ms cadence was not kept";
  }
  if (const auto hueco = testigo.mayor_hueco(); hueco > 150ms) {
    GTEST_SKIP() << "the machine stalled the watcher threads: a watcher saw changes " << ms(hueco)
                 << " ms apart, the 100 ms cadence did not reach it";
  }
  EXPECT_FALSE(una_mas);
  EXPECT_FALSE(antes_del_final) << "a reload came while changes kept arriving";
  const auto llamadas = llamadas_->todas();
  ASSERT_EQ(llamadas.size(), 1u);
  // The last change happened while the last write ran.
  EXPECT_GE(llamadas[0].cuando - empezo_ultimo, dulox_config::detail::kQuietud);
  EXPECT_LT(llamadas[0].cuando - acabo_ultimo, 3s);
  EXPECT_EQ(llamadas[0].config.lurvi_opacidad, 19);
}

TEST_F(Vigia, OtherFilesOfTheDirectoryTriggerNothingByThemselves) {
  empezar();
  escribir("credenciales.json", R"({"ai":{"llm":{"api_key":"k"}}})");
  escribir("config.json.tmp", "{}");
  escribir("context.json.tmp", "{}");
  escribir("config.json~", "{}");
  escribir("xconfig.json", "{}");
  escribir(".config.json.4242.0123456789abcdef.tmp", "{}");
  fs::create_directory(dir() / "sub");
  escribir("sub/config.json", "{}");
  fs::remove(dir() / "config.json.tmp");
  EXPECT_FALSE(llamadas_->esperar(1, kSilencio));

  // The watcher is alive: a change to a layer file is delivered, and the
  // reload reads the credentials file too.
  escribir("context.json", R"({"lang":"en"})");
  ASSERT_TRUE(llamadas_->esperar(1));
  const auto llamada = llamadas_->todas().at(0);
  EXPECT_EQ(llamada.config.lang, "en");
  EXPECT_EQ(llamada.config.ai.llm.api_key, "k");
}

// Waits for a call whose configuration has `lang`; true when it came.
bool llega_lang(Llamadas& llamadas, const std::string& lang) {
  for (std::size_t n = 1;; ++n) {
    if (!llamadas.esperar(n)) return false;
    if (llamadas.todas().at(n - 1).config.lang == lang) return true;
  }
}

TEST_F(Vigia, TheFolderDeletedOrRenamedAndMadeAgainKeepsDelivering) {
  empezar();
  escribir("config.json", R"({"lang":"en"})");
  ASSERT_TRUE(llega_lang(*llamadas_, "en"));

  fs::remove_all(dir());
  ASSERT_TRUE(llega_lang(*llamadas_, DuloxConfig::defaults().lang)) << "the folder going is a change";
  escribir("config.json", R"({"lang":"fr"})");  // makes the folder again
  EXPECT_TRUE(llega_lang(*llamadas_, "fr"));

  fs::rename(dir(), raiz_ / "dulox.viejo");
  ASSERT_TRUE(llega_lang(*llamadas_, DuloxConfig::defaults().lang));
  escribir("context.json", R"({"lang":"pt"})");
  EXPECT_TRUE(llega_lang(*llamadas_, "pt"));
  std::this_thread::sleep_for(kSilencio);  // let any late reload of that burst come
  const std::size_t hechas = llamadas_->todas().size();
  std::ofstream(raiz_ / "dulox.viejo" / "config.json") << R"({"lang":"de"})";
  EXPECT_FALSE(llamadas_->esperar(hechas + 1, kSilencio)) << "the old folder is not ours";
}

TEST_F(Vigia, ABurstOfThousandsOfWritesEndsWithTheFinalValue) {
  escribir("config.json", "");
  empezar();
  // Rewritten in place through one descriptor: each write is one event, and
  // no file system flush slows the burst down.
  const int fd = ::open((dir() / "config.json").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  constexpr int kEscrituras = 5000;
  char texto[32];
  for (int i = 0; i < kEscrituras; ++i) {
    const int n = std::snprintf(texto, sizeof texto, R"({"lang":"v%05d"})", i);
    ASSERT_EQ(::pwrite(fd, texto, static_cast<std::size_t>(n), 0), n);
  }
  ::close(fd);
  const std::string final = "v0" + std::to_string(kEscrituras - 1);
  ASSERT_TRUE(llega_lang(*llamadas_, final));
  EXPECT_FALSE(llamadas_->esperar(llamadas_->todas().size() + 1, kSilencio));
  const auto llamadas = llamadas_->todas();
  EXPECT_EQ(llamadas.back().config.lang, final);
  EXPECT_LT(llamadas.size(), static_cast<std::size_t>(kEscrituras / 100));
}

TEST(VigiaEventos, WhatCountsAsAChangeOfALayer) {
  using plat::fsnotify::Event;
  using plat::fsnotify::EventKind;
  const fs::path dir = "/c/dulox";
  const fs::path archivo = dir / "config.json";
  struct Caso {
    const char* nombre;
    Event suceso;
    bool cambio;
  };
  const Caso casos[] = {
      {"the file written", {EventKind::Modify, {archivo}}, true},
      {"the file removed", {EventKind::Remove, {archivo}}, true},
      {"a temporary renamed over it", {EventKind::Create, {archivo}}, true},
      {"a queue overflow", {EventKind::Overflow, {}}, true},
      {"the folder gone", {EventKind::Remove, {dir}}, true},
      {"the folder back", {EventKind::Create, {dir}}, true},
      {"another file", {EventKind::Modify, {dir / "context.json"}}, false},
      {"a temporary", {EventKind::Create, {dir / ".config.json.12.0123456789abcdef.tmp"}}, false},
      {"a sibling folder", {EventKind::Remove, {"/c/otra"}}, false},
      {"another kind", {EventKind::Other, {archivo}}, false},
      {"no paths", {EventKind::Modify, {}}, false},
  };
  for (const auto& c : casos) EXPECT_EQ(dulox_config::detail::es_cambio(c.suceso, archivo), c.cambio) << c.nombre;
}

TEST_F(Vigia, DeletingTheContextLayerDropsItsValues) {
  escribir("context.json", R"({"lang":"en"})");
  empezar();
  ASSERT_EQ(DuloxConfig::load().lang, "en");
  fs::remove(dir() / "context.json");
  ASSERT_TRUE(llamadas_->esperar(1));
  EXPECT_EQ(llamadas_->todas().at(0).config, DuloxConfig::defaults());
}

TEST_F(Vigia, AFileThatDoesNotDecodeGivesTheDefaults) {
  escribir("context.json", R"({"lang":"en"})");
  empezar();
  escribir("config.json", R"({"lurvi_opacidad":256})");
  ASSERT_TRUE(llamadas_->esperar(1));
  EXPECT_EQ(llamadas_->todas().at(0).config, DuloxConfig::defaults());
}

TEST_F(Vigia, ASlowCallbackDelaysTheNextReloadButLosesNoChange) {
  empezar(/*demora=*/600ms);
  escribir("config.json", R"({"lang":"en"})");
  ASSERT_TRUE(llamadas_->esperar(1));
  escribir("config.json", R"({"lang":"fr"})");  // while the first call still runs
  ASSERT_TRUE(llamadas_->esperar(2));
  EXPECT_EQ(llamadas_->todas().at(1).config.lang, "fr");
}

TEST_F(Vigia, DroppingTheWatcherInTheMiddleOfABurstCallsNothing) {
  empezar();
  const auto cambio = Reloj::now();
  escribir("config.json", R"({"lang":"en"})");
  std::this_thread::sleep_for(50ms);
  vigia_.reset();
  const auto soltado = Reloj::now();
  EXPECT_TRUE(hilos_vuelven());
  const bool llamado = llamadas_->esperar(1, kSilencio);
  if (soltado - cambio >= dulox_config::detail::kQuietud) {
    GTEST_SKIP() << "the drop took until the burst had settled; the machine is too loaded to judge";
  }
  EXPECT_FALSE(llamado);
}

TEST_F(Vigia, DroppingTheWatcherWhileIdleEndsItsThreads) {
  empezar();
  EXPECT_GT(hilos(), hilos_al_empezar_);
  vigia_.reset();
  EXPECT_TRUE(hilos_vuelven());
  EXPECT_FALSE(hay_hilo_llamado("dulox-config-de"));
}

TEST_F(Vigia, WithoutAConfigurationDirectoryStartingFails) {
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("HOME");
  const auto r = ConfigWatcher::spawn([](DuloxConfig) {});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ConfigErrorKind::NoDirs);
}

TEST_F(Vigia, ADirectoryThatCannotBeCreatedFailsWithIo) {
  { std::ofstream(dir()) << "a file where the directory should be"; }
  const auto r = ConfigWatcher::spawn([](DuloxConfig) {});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ConfigErrorKind::Io);
  fs::remove(dir());
}

TEST_F(Vigia, LayerWatcherNeedsAParentDirectory) {
  using dulox_config::detail::spawn_layer_watcher;
  auto [tx, rx] = plat::chan::channel<dulox_config::detail::Cambio>();
  auto sin_padre = spawn_layer_watcher("config.json", true, tx);
  ASSERT_FALSE(sin_padre);
  EXPECT_EQ(sin_padre.error().to_string(), "io: config path sin parent");

  auto ausente = spawn_layer_watcher(dir() / "config.json", false, tx);
  ASSERT_FALSE(ausente);
  EXPECT_EQ(ausente.error().code, std::errc::no_such_file_or_directory);
  EXPECT_EQ(ausente.error().to_string(), "io: directorio de capa de sistema ausente");
  EXPECT_FALSE(fs::exists(dir())) << "without `crear` nothing is created";
}

}  // namespace
