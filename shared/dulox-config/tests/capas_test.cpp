// The layer files: where they live, the merge order, the deep merge, and how
// bad files are skipped or make decoding fall back to the defaults.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../src/capas.hpp"
#include "dulox_config/dulox_config.hpp"
#include "nombres.hpp"
#include "entorno.hpp"

namespace {

using dulox_config::Capa;
using dulox_config::DuloxConfig;
using dulox_test::EntornoConfig;
using nlohmann::json;

// Wraps `centro` in `niveles` arrays: anidado(3) gives "[[[1]]]".
std::string anidado(int niveles, const std::string& centro = "1") {
  return std::string(niveles, '[') + centro + std::string(niveles, ']');
}

class Capas : public EntornoConfig {
 protected:
  // Counts the captured warnings whose text is exactly `mensaje`; each comparison adds 0 or 1.
  [[nodiscard]] std::size_t cuantos(std::string_view mensaje) const {
    std::size_t n = 0;
    for (const auto& r : avisos()) n += r.message == mensaje;
    return n;
  }
};

TEST_F(Capas, PathsFollowXdgConfigHome) {
  EXPECT_EQ(dulox_config::config_dir(), dir());
  EXPECT_EQ(DuloxConfig::path(), dir() / "config.json");
  EXPECT_EQ(DuloxConfig::path_for(Capa::Usuario), dir() / "config.json");
  EXPECT_EQ(DuloxConfig::path_for(Capa::Contexto), dir() / "context.json");
  // The system layer has no path in this setup, so callers must handle nullopt even when a
  // configuration directory exists.
  EXPECT_EQ(DuloxConfig::path_for(Capa::Sistema), std::nullopt);
  EXPECT_EQ(dulox_config::credentials_path(), dir() / "credenciales.json");
}

// A relative XDG_CONFIG_HOME is ignored rather than resolved against the working directory, so the
// result hangs from HOME.
TEST_F(Capas, RelativeXdgConfigHomeFallsBackToHome) {
  ::setenv("XDG_CONFIG_HOME", "relativo/dir", 1);
  ::setenv("HOME", raiz_.c_str(), 1);
  EXPECT_EQ(dulox_config::config_dir(), raiz_ / ".config" / "dulox");
}

// Covers both ways of having no base directory: HOME relative, then HOME unset. Loading still
// gives the defaults and logs nothing, while saving must report NoDirs because there is nowhere to
// write.
TEST_F(Capas, WithoutADirectoryEverythingFallsBackQuietly) {
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", "no/absoluto", 1);
  EXPECT_EQ(dulox_config::config_dir(), std::nullopt);
  ::unsetenv("HOME");
  EXPECT_EQ(dulox_config::config_dir(), std::nullopt);
  EXPECT_EQ(DuloxConfig::path_for(Capa::Usuario), std::nullopt);
  EXPECT_EQ(DuloxConfig::load(), DuloxConfig::defaults());
  EXPECT_EQ(DuloxConfig::load_layer(Capa::Usuario), std::nullopt);
  EXPECT_EQ(dulox_config::detail::efectiva_hasta(std::nullopt), dulox_config::encode(DuloxConfig::defaults()));
  const auto guardado = DuloxConfig::defaults().save();
  ASSERT_FALSE(guardado);
  EXPECT_EQ(guardado.error().kind, dulox_config::ConfigErrorKind::NoDirs);
  EXPECT_TRUE(avisos().empty());
}

TEST_F(Capas, NoFilesGiveTheDefaultsSilently) {
  EXPECT_EQ(DuloxConfig::load(), DuloxConfig::defaults());
  EXPECT_TRUE(avisos().empty());
  EXPECT_FALSE(std::filesystem::exists(dir())) << "reading creates nothing";
}

// A null pointer in `config`, `credenciales` or `contexto` means that file is not created; `gana`
// is the theme_variant expected after the merge.
struct CasoOrden {
  const char* nombre;
  const char* config;
  const char* credenciales;
  const char* contexto;
  const char* gana;
};

// Makes a failing case print its name instead of the raw bytes of the struct.
inline void PrintTo(const CasoOrden& c, std::ostream* os) { *os << c.nombre; }

class Orden : public Capas, public ::testing::WithParamInterface<CasoOrden> {};

TEST_P(Orden, UserThenCredentialsThenContext) {
  const auto& c = GetParam();
  // The file's letter becomes its theme_variant, so capa("u") is {"theme_variant":"u"} and the
  // loaded value tells which file won.
  const auto capa = [](const char* valor) { return std::string(R"({"theme_variant":")") + valor + "\"}"; };
  if (c.config) escribir("config.json", capa(c.config));
  if (c.credenciales) escribir("credenciales.json", capa(c.credenciales));
  if (c.contexto) escribir("context.json", capa(c.contexto));
  EXPECT_EQ(DuloxConfig::load().theme_variant, c.gana);
}

INSTANTIATE_TEST_SUITE_P(Capas, Orden,
                         ::testing::Values(CasoOrden{"context_over_user", "u", nullptr, "x", "x"},
                                           CasoOrden{"context_over_credentials", nullptr, "c", "x", "x"},
                                           CasoOrden{"credentials_over_user", "u", "c", nullptr, "c"},
                                           CasoOrden{"all_three", "u", "c", "x", "x"},
                                           CasoOrden{"user_alone", "u", nullptr, nullptr, "u"}),
                         [](const auto& info) { return std::string(info.param.nombre); });

TEST_F(Capas, MapsMergeMemberByMemberAndListsAreReplacedWhole) {
  escribir("config.json", R"({"modules":{"bresca":false,"nuevo":true},
                             "ai":{"ias":[{"nombre":"A"},{"nombre":"B"}],"principal_nombre":"P"}})");
  escribir("context.json", R"({"ai":{"ias":[{"nombre":"C"}]}})");
  const DuloxConfig c = DuloxConfig::load();
  // Six default modules plus "nuevo" make seven; "bresca" only changes the value of an existing
  // entry.
  EXPECT_EQ(c.modules.size(), 7u);
  EXPECT_FALSE(c.module_enabled("bresca"));
  EXPECT_TRUE(c.modules.at("nuevo"));
  EXPECT_TRUE(c.modules.at("tembra"));
  // The context list replaces the user's A and B instead of being appended to them, while
  // principal_nombre, a sibling member in the same object, survives.
  ASSERT_EQ(c.ai.ias.size(), 1u);
  EXPECT_EQ(c.ai.ias[0].nombre, "C");
  EXPECT_EQ(c.ai.principal_nombre, "P");
}

TEST_F(Capas, NullIsAValueLikeAnyOther) {
  escribir("config.json", R"({"lang":"en","agente":{"observe":true}})");
  // The null overrides the true from below. An optional switch decodes it as unset, and the rest
  // of the user layer stays in force.
  escribir("context.json", R"({"agente":{"observe":null}})");
  const DuloxConfig c = DuloxConfig::load();
  EXPECT_EQ(c.agente.observe, std::nullopt);
  EXPECT_EQ(c.lang, "en");

  // theme_variant is not optional, so here the null makes the merged value undecodable, and the
  // "en" still present in config.json is lost with it.
  escribir("context.json", R"({"theme_variant":null})");
  EXPECT_EQ(DuloxConfig::load(), DuloxConfig::defaults()) << "one bad value discards every layer";
  EXPECT_TRUE(avisos().empty());
}

TEST_F(Capas, ANonObjectTopLevelReplacesWhatLiesBelowAndIsReplacedInTurn) {
  // The array replaces the whole object of defaults. Its only element fills position 0,
  // theme_variant, and the fields it does not reach take their record defaults.
  escribir("config.json", R"(["dark"])");
  DuloxConfig c = DuloxConfig::load();
  EXPECT_EQ(c.theme_variant, "dark") << "the merged array decodes by position";
  EXPECT_EQ(c.modules, dulox_config::default_modules());

  // An object over an array replaces it instead of merging, so "dark" disappears and theme_variant
  // returns to its default.
  escribir("context.json", R"({"lang":"en"})");
  c = DuloxConfig::load();
  EXPECT_EQ(c.theme_variant, "aurora");
  EXPECT_EQ(c.lang, "en");

  // The number alone would not decode as a configuration, but the empty object above it replaces
  // it, leaving a value in which each field takes its default.
  escribir("config.json", "5");
  escribir("context.json", "{}");
  EXPECT_EQ(DuloxConfig::load(), DuloxConfig::defaults());
  escribir("context.json", R"({"lang":"en"})");
  EXPECT_EQ(DuloxConfig::load().lang, "en");
  EXPECT_TRUE(avisos().empty());
}

struct CasoMalo {
  const char* nombre;
  // A std::string and not a C string, because some cases contain a NUL byte in the middle that
  // must reach the file.
  std::string texto;
};

inline void PrintTo(const CasoMalo& c, std::ostream* os) { *os << c.nombre; }

class ArchivoMalo : public Capas, public ::testing::WithParamInterface<CasoMalo> {};

TEST_P(ArchivoMalo, IsSkippedWithAWarningWhileTheOtherFilesApply) {
  // The broken text goes in the lowest file, and the two above set different fields. Many of the
  // texts contain "dark", so finding "aurora" shows that nothing from the rejected file was kept.
  escribir("config.json", GetParam().texto);
  escribir("credenciales.json", R"({"accent":"rojo"})");
  escribir("context.json", R"({"lang":"en"})");
  const DuloxConfig c = DuloxConfig::load();
  EXPECT_EQ(c.lang, "en");
  EXPECT_EQ(c.accent, "rojo");
  EXPECT_EQ(c.theme_variant, "aurora");
  const auto registros = avisos();
  ASSERT_EQ(registros.size(), 1u);
  EXPECT_EQ(registros[0].level, plat::log::Level::Warn);
  EXPECT_EQ(registros[0].target, "dulox_config");
  EXPECT_EQ(registros[0].message, "dulox-config: parse failed");
  EXPECT_EQ(registros[0].field("path"), (dir() / "config.json").string());
  EXPECT_FALSE(registros[0].field("error").value_or("").empty());

  // `registros` was copied before this call, so a warning logged by load_layer does not disturb
  // the count of one checked above.
  EXPECT_EQ(DuloxConfig::load_layer(Capa::Usuario), std::nullopt);
}

// Two cases mark the edge of the format limits. In deep_129 the innermost array has 128 containers
// around it, which reaches kProfundidadMaxima and is refused. In the NUL cases the part before the
// NUL is valid JSON, so a parser that stopped there would wrongly accept the file.
INSTANTIATE_TEST_SUITE_P(
    Capas, ArchivoMalo,
    ::testing::Values(CasoMalo{"empty", ""}, CasoMalo{"only_space", " \n"},
                      CasoMalo{"syntax_error", R"({"theme_variant":"dark",})"},
                      CasoMalo{"text_after_value", R"({"theme_variant":"dark"} x)"},
                      CasoMalo{"two_values", R"({"theme_variant":"dark"}{})"},
                      CasoMalo{"nul_after_value", std::string(R"({"theme_variant":"dark"})") + '\0' + "basura"},
                      CasoMalo{"nul_after_space", std::string("{}\n") + '\0'},
                      CasoMalo{"invalid_utf8", "{\"theme_variant\":\"da\xffrk\"}"},
                      CasoMalo{"overlong_utf8", "{\"theme_variant\":\"\xc0\xaf\"}"},
                      CasoMalo{"lone_surrogate", R"({"theme_variant":"\ud800"})"},
                      CasoMalo{"comment", "{\"theme_variant\":\"dark\" /* no */}"},
                      CasoMalo{"deep_10000", "{\"theme_variant\":\"dark\",\"x\":" + anidado(10000) + "}"},
                      CasoMalo{"deep_129", anidado(129)},
                      CasoMalo{"nan", R"({"lurvi_opacidad":NaN})"}),
    [](const auto& info) { return std::string(info.param.nombre); });

TEST_F(Capas, NestingOf128LevelsIsAccepted) {
  // The top-level object is level 1, the arrays levels 2 to 128.
  escribir("config.json", R"({"lang":"en","zzz":)" + anidado(127) + "}");
  // The innermost array has 127 containers around it, one below the limit. The unknown member
  // "zzz" must not stop the known "lang" from decoding.
  EXPECT_EQ(DuloxConfig::load().lang, "en");
  EXPECT_TRUE(avisos().empty());
}

// Both files are valid JSON, so neither is skipped; the failure comes only when the merged value
// is decoded, by which time the layers can no longer be told apart.
TEST_F(Capas, AValidFileWithAWrongTypeDiscardsEveryLayerWithoutWarning) {
  escribir("config.json", R"({"lang":"en"})");
  escribir("context.json", R"({"lurvi_opacidad":"92"})");
  EXPECT_EQ(DuloxConfig::load(), DuloxConfig::defaults());
  EXPECT_TRUE(avisos().empty());
}

TEST_F(Capas, AnUnreadableFileIsSkippedWithAReadWarning) {
  std::filesystem::create_directories(dir() / "config.json");  // a directory cannot be read as a file
  escribir("context.json", R"({"lang":"en"})");
  EXPECT_EQ(DuloxConfig::load().lang, "en");
  ASSERT_EQ(cuantos("dulox-config: read failed"), 1u);
  EXPECT_EQ(avisos()[0].field("path"), (dir() / "config.json").string());
  EXPECT_EQ(DuloxConfig::load_layer(Capa::Usuario), std::nullopt);
  // load_layer reads the file again and warns again, so the total goes from one to two.
  EXPECT_EQ(cuantos("dulox-config: read failed"), 2u);
}

// load() tolerates repeated keys, at the top level and in nested objects alike; load_layer refuses
// them, as a test further down checks.
TEST_F(Capas, TheLastOfTwoEqualKeysWinsWhenMerged) {
  escribir("config.json", R"({"lang":"en","lang":"fr","ferrin":{"reactiva":true,"reactiva":false}})");
  const DuloxConfig c = DuloxConfig::load();
  EXPECT_EQ(c.lang, "fr");
  EXPECT_FALSE(c.ferrin.reactiva);
  EXPECT_TRUE(avisos().empty());
}

// The stopping layer itself is left out of the merge. This is what save_to needs: it compares the
// configuration with what lies below the layer being written, so the base for Contexto holds the
// user file and the credentials but not context.json. Values are named after their file: u, c and
// x.
TEST_F(Capas, TheStoppingLayerDecidesWhatIsMerged) {
  using dulox_config::detail::efectiva_hasta;
  escribir("config.json", R"({"lang":"u","accent":"u"})");
  escribir("credenciales.json", R"({"accent":"c","wallpaper_kind":"c"})");
  escribir("context.json", R"({"wallpaper_kind":"x"})");
  const json defaults = dulox_config::encode(DuloxConfig::defaults());
  EXPECT_EQ(efectiva_hasta(Capa::Sistema), defaults);
  // Equal to the defaults although config.json sets lang and accent, because the user layer is the
  // one being stopped at.
  EXPECT_EQ(efectiva_hasta(Capa::Usuario), defaults);
  const json contexto = efectiva_hasta(Capa::Contexto);
  EXPECT_EQ(contexto["lang"], "u");
  EXPECT_EQ(contexto["accent"], "c");
  EXPECT_EQ(contexto["wallpaper_kind"], "c");
  EXPECT_EQ(efectiva_hasta(std::nullopt)["wallpaper_kind"], "x");
}

TEST_F(Capas, OneLayerAloneTakesTheRecordDefaultsForWhatItLacks) {
  escribir("config.json", R"({"theme_variant":"dark"})");
  escribir("context.json", R"({"lang":"en"})");
  // The user's "dark" must not show through: a single layer is completed from the record defaults,
  // not from the layers below it.
  const auto contexto = DuloxConfig::load_layer(Capa::Contexto);
  ASSERT_TRUE(contexto);
  DuloxConfig esperado;
  esperado.lang = "en";
  EXPECT_EQ(*contexto, esperado);
  EXPECT_EQ(DuloxConfig::load_layer(Capa::Usuario)->theme_variant, "dark");
  EXPECT_EQ(DuloxConfig::load_layer(Capa::Sistema), std::nullopt);
  // A missing file and the pathless system layer both give nullopt, and neither is logged, unlike
  // an unreadable or malformed file.
  std::filesystem::remove(dir() / "context.json");
  EXPECT_EQ(DuloxConfig::load_layer(Capa::Contexto), std::nullopt);
  EXPECT_TRUE(avisos().empty()) << "a missing layer is normal";
}

TEST_F(Capas, OneLayerAloneRefusesDuplicateKeysAndUndecodableValues) {
  // The duplicates sit at the top level, in a nested object and in an object inside an array. The
  // last text has no duplicate: 256 for lurvi_opacidad is refused when decoding, with the same
  // warning.
  for (const char* texto : {R"({"lang":"en","lang":"fr"})", R"({"ferrin":{"reactiva":true,"reactiva":false}})",
                            R"({"ai":{"ias":[{"nombre":"a","nombre":"b"}]}})", R"({"lurvi_opacidad":256})"}) {
    // Drops the warnings of the previous round, so that the count of one below belongs to this
    // text alone.
    captura_.clear();
    escribir("context.json", texto);
    EXPECT_EQ(DuloxConfig::load_layer(Capa::Contexto), std::nullopt) << texto;
    const auto registros = avisos();
    ASSERT_EQ(registros.size(), 1u) << texto;
    EXPECT_EQ(registros[0].message, "dulox-config: parse failed");
    EXPECT_EQ(registros[0].field("path"), (dir() / "context.json").string());
  }
  // The same key in two different objects is no duplicate.
  escribir("context.json", R"({"ferrin":{"reactiva":false},"voz":{"reactiva":1},"ai":{"voz":{"wake":true}}})");
  // "reactiva" occurs in both "ferrin" and "voz", and "voz" both at the top and inside "ai". Keys
  // are tracked per open object, so neither pair collides.
  EXPECT_TRUE(DuloxConfig::load_layer(Capa::Contexto));
}

struct CasoMezcla {
  const char* nombre;
  const char* base;
  const char* encima;
  const char* resultado;
};

inline void PrintTo(const CasoMezcla& c, std::ostream* os) { *os << c.nombre; }

class Mezcla : public ::testing::TestWithParam<CasoMezcla> {};

TEST_P(Mezcla, DeepMergeRule) {
  json base = json::parse(GetParam().base);
  // merge_json changes its first argument in place, so `base` holds the result afterwards and the
  // overlay is the second argument.
  dulox_config::detail::merge_json(base, json::parse(GetParam().encima));
  EXPECT_EQ(base, json::parse(GetParam().resultado));
}

// Only two objects are merged member by member; any other pairing takes the overlay whole. In
// nested_objects, "b" and "d" survive from the base, "c" goes from 2 to 4 and "e" is added. An
// empty overlay changes nothing, whereas a null does replace.
INSTANTIATE_TEST_SUITE_P(
    Capas, Mezcla,
    ::testing::Values(CasoMezcla{"nested_objects", R"({"a":{"b":1,"c":2},"d":3})", R"({"a":{"c":4,"e":5}})",
                                 R"({"a":{"b":1,"c":4,"e":5},"d":3})"},
                      CasoMezcla{"arrays_replace", R"({"a":[1,2,3]})", R"({"a":[4]})", R"({"a":[4]})"},
                      CasoMezcla{"null_replaces", R"({"a":{"b":1}})", R"({"a":null})", R"({"a":null})"},
                      CasoMezcla{"object_over_scalar", R"({"a":1})", R"({"a":{"b":2}})", R"({"a":{"b":2}})"},
                      CasoMezcla{"scalar_over_object", R"({"a":{"b":2}})", R"({"a":"x"})", R"({"a":"x"})"},
                      CasoMezcla{"top_array", R"({"a":1})", R"([1])", R"([1])"},
                      CasoMezcla{"object_over_top_array", R"([1])", R"({"a":1})", R"({"a":1})"},
                      CasoMezcla{"empty_overlay", R"({"a":1})", R"({})", R"({"a":1})"}),
    [](const auto& info) { return std::string(info.param.nombre); });

}  // namespace
