// Layer files against special files, huge files, kills and racing savers.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "dulox_config/dulox_config.hpp"
#include "entorno.hpp"
#include "plat/crash_testing/crash_testing.hpp"

namespace {

using dulox_config::Capa;
using dulox_config::ConfigErrorKind;
using dulox_config::DuloxConfig;
using dulox_test::EntornoConfig;
namespace fs = std::filesystem;
using plat::crash_testing::Hostility;
using plat::crash_testing::Oddity;

struct CasoRaro {
  const char* archivo;
  Oddity rareza;
};

class ArchivoRaro : public EntornoConfig, public ::testing::WithParamInterface<CasoRaro> {};

// Read: skipped with the read warning (a dangling link is a missing file,
// silently); the other files still apply. Saved over: Io. Never a hang.
TEST_P(ArchivoRaro, IsSkippedOnLoadAndRefusedOnSave) {
  const auto [archivo, rareza] = GetParam();
  fs::create_directories(dir());
  // The two files not under test each set timefmt_24h to false, so the load below proves that they
  // still apply beside the odd one.
  for (const char* otro : {"config.json", "credenciales.json", "context.json"}) {
    if (std::string_view(otro) != archivo) escribir(otro, std::string(R"({"timefmt_24h":false})"));
  }
  ASSERT_TRUE(plat::crash_testing::make_oddity(dir() / archivo, rareza));
  // Created before the first load, so that both the loading and the saving below run under it.
  plat::crash_testing::HangGuard guarda;
  EXPECT_FALSE(DuloxConfig::load().timefmt_24h);
  const bool avisado = !avisos().empty() && avisos()[0].message == "dulox-config: read failed";
  EXPECT_EQ(avisado, rareza != Oddity::DanglingSymlink);
  // The load checks above still cover this file. There is no Capa for it: save_to writes it only
  // as a by-product of saving the user layer.
  if (std::string_view(archivo) == "credenciales.json") return;  // not a layer: never saved by itself
  const Capa capa = std::string_view(archivo) == "config.json" ? Capa::Usuario : Capa::Contexto;
  EXPECT_EQ(DuloxConfig::load_layer(capa), std::nullopt);
  DuloxConfig c;
  c.lang = "fr";
  const auto guardado = c.save_to(capa);
  ASSERT_FALSE(guardado);
  EXPECT_EQ(guardado.error().kind, ConfigErrorKind::Io);
  // symlink_status does not follow links, so a dangling link counts as present. The refused save
  // must leave the odd entry in place.
  EXPECT_TRUE(fs::exists(fs::symlink_status(dir() / archivo)));
}

// Builds the full product of the three file names and the known oddities, so a new entry in
// kOddities is tested against each file without changes here.
std::vector<CasoRaro> casos_raros() {
  std::vector<CasoRaro> casos;
  for (const char* archivo : {"config.json", "credenciales.json", "context.json"}) {
    for (const Oddity rareza : plat::crash_testing::kOddities) casos.push_back({archivo, rareza});
  }
  return casos;
}

// Test names may hold only letters, digits and underscores, so the extension is cut off:
// "config.json" contributes "config".
INSTANTIATE_TEST_SUITE_P(Todos, ArchivoRaro, ::testing::ValuesIn(casos_raros()), [](const auto& info) {
  std::string nombre = std::string(info.param.archivo).substr(0, std::string(info.param.archivo).find('.'));
  return nombre + "_" + plat::crash_testing::name_of(info.param.rareza);
});

class Archivos : public EntornoConfig {};

TEST_F(Archivos, ALayerOver1MiBIsSkippedUnreadWithAReadWarning) {
  escribir("context.json", R"({"lang":"en"})");
  // Sparse: its size alone must refuse it, before anything is read or parsed.
  escribir("config.json", "");
  // 1,048,577 bytes, one over the limit. The growth reads back as NUL bytes, which would give
  // "parse failed" if parsed; expecting "read failed" therefore shows that the size was what
  // refused it.
  fs::resize_file(dir() / "config.json", (std::uintmax_t{1} << 20) + 1);
  EXPECT_EQ(DuloxConfig::load().lang, "en");
  ASSERT_EQ(avisos().size(), 1u);
  EXPECT_EQ(avisos()[0].message, "dulox-config: read failed");
  EXPECT_EQ(avisos()[0].field("path"), (dir() / "config.json").string());
}

TEST_F(Archivos, ALayerOfExactly1MiBIsRead) {
  std::string texto = R"({"lang":"en"})";
  // Trailing spaces are legal after a JSON value, so the padding reaches exactly 1,048,576 bytes
  // without changing the content.
  texto.resize(std::size_t{1} << 20, ' ');
  escribir("config.json", texto);
  EXPECT_EQ(DuloxConfig::load().lang, "en");
  EXPECT_TRUE(avisos().empty());
}

class CapasBajoHostilidad : public EntornoConfig, public ::testing::WithParamInterface<Hostility> {};

// The user layer and the credentials file, each always one whole save.
TEST_P(CapasBajoHostilidad, EveryFileIsOldOrNewAndNoTemporaryStays) {
  // The parity of `vuelta` picks one of two complete configurations: odd gives "en" with
  // "clave-vieja", even gives "fr" with "clave-nueva". One save touches both files, since api_key
  // is moved out to the credentials.
  const auto guardar = [](int vuelta) {
    DuloxConfig c;
    c.lang = vuelta % 2 ? "en" : "fr";
    c.ai.llm.api_key = vuelta % 2 ? "clave-vieja" : "clave-nueva";
    // Long enough that a kill often lands in the middle of a write.
    c.agente.autoridades.assign(2000, vuelta % 2 ? "autoridad vieja" : "autoridad nueva");
    return c.save();
  };
  // Returns an empty string when the file parses and holds one of the accepted values at the JSON
  // pointer `clave`, otherwise a description of the problem.
  const auto entero = [&](const char* archivo, const char* clave, std::initializer_list<const char*> valores)
      -> std::string {
    const auto texto = leer(archivo);
    if (!texto) return std::string(archivo) + " is missing";
    // With exceptions off, a truncated file yields a discarded value instead of throwing, which is
    // how a partial write is told apart from a wrong value.
    const auto valor = nlohmann::json::parse(*texto, nullptr, false);
    if (valor.is_discarded()) return std::string(archivo) + " is cut";
    const auto puntero = nlohmann::json::json_pointer(clave);
    for (const char* v : valores) {
      if (valor.contains(puntero) && valor.at(puntero) == v) return "";
    }
    return std::string(archivo) + " holds another value";
  };
  // `prepare` saves once, so both files exist from the start and a missing one is a failure.
  // Adding `guardador` to `vuelta` makes neighbouring savers in a round write different values.
  // The result of a save is ignored; only the files are judged. They are checked separately
  // because each is replaced on its own: after a kill, credentials from one save may stand beside
  // a layer from another.
  const plat::crash_testing::FileKind kind{
      .prepare = [&] { ASSERT_TRUE(guardar(1)); },
      .save = [&](int vuelta, int guardador) { (void)guardar(vuelta + guardador); },
      .check =
          [&]() -> std::string {
        if (auto problema = entero("config.json", "/lang", {"en", "fr"}); !problema.empty()) return problema;
        return entero("credenciales.json", "/ai/llm/api_key", {"clave-vieja", "clave-nueva"});
      },
      .longest_wait = std::chrono::microseconds(10'000)};
  const auto outcome = plat::crash_testing::endure(GetParam(), raiz_, dir(), kind);
  REQUIRE_OR_SKIP(outcome.skipped.empty(), outcome.skipped);
  EXPECT_EQ(outcome.problem, "");
}

INSTANTIATE_TEST_SUITE_P(Todas, CapasBajoHostilidad,
                         ::testing::ValuesIn(plat::crash_testing::kHostilities), plat::crash_testing::ParamName{});

}  // namespace
