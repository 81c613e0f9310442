// The configuration record: defaults, lenient-but-strict decoding, encoding,
// module switches and the wheel-direction predicates.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>
#include <string>

#include "dulox_config/dulox_config.hpp"
#include "nombres.hpp"

namespace {

using dulox_config::decode;
using dulox_config::DuloxConfig;
using dulox_config::encode;
using nlohmann::json;

// Wraps json::parse, which throws on malformed text, so the expected carries only the verdict of
// decode. A slip in a test literal therefore shows up as an exception and not as a ConfigError.
std::expected<DuloxConfig, dulox_config::ConfigError> decodificar(const std::string& texto) {
  return decode(json::parse(texto));
}

// The keys come back as a set, so one comparison catches missing and extra members alike, whatever
// order the object holds them in.
std::set<std::string> claves(const json& objeto) {
  std::set<std::string> out;
  for (auto it = objeto.begin(); it != objeto.end(); ++it) out.insert(it.key());
  return out;
}

TEST(Modelo, EmptyObjectAndEmptyArrayDecodeToTheDefaults) {
  const DuloxConfig d = DuloxConfig::defaults();
  EXPECT_EQ(d.theme_variant, "aurora");
  EXPECT_EQ(d.accent, "morvak");
  EXPECT_EQ(d.lang, "es-PE");
  EXPECT_EQ(d.lurvi_opacidad, 92);
  EXPECT_EQ(d.wallpaper_interval_hours, 6u);
  EXPECT_TRUE(d.timefmt_24h && d.confirmar_destructivas && d.sidebar_docked && !d.dientes_outside);
  EXPECT_TRUE(d.ferrin.reactiva && d.ferrin.titila_idle);
  // The outer parentheses keep the preprocessor from splitting the braced list at its commas into
  // extra macro arguments.
  EXPECT_EQ(d.modules, (dulox_config::ModuleMap{{"bresca", true}, {"durnim", true}, {"lurvi", true},
                                                  {"pelvo", true}, {"soltra", true}, {"tembra", true}}));
  // An expected equals a plain record only when it holds a value, so a refused decode fails here
  // too.
  EXPECT_EQ(decodificar("{}"), d);
  EXPECT_EQ(decodificar("[]"), d);
}

// For an unsigned key, only a plain non-negative integer within range decodes;
// anything else fails the whole configuration, not only that key.
struct CasoValor {
  // Raw JSON, spliced in as the value, so a string case has to bring its own quotes.
  const char* texto;
  bool decodifica;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CasoValor. Without it the struct would be printed as raw bytes, pointer included, and that text
// can change between runs. Here "92.5" prints as 92x2e5.
inline void PrintTo(const CasoValor& c, std::ostream* os) { *os << dulox_test::legible(c.texto); }

class ByteField : public ::testing::TestWithParam<CasoValor> {};

TEST_P(ByteField, OnlyIntegersFrom0To255Decode) {
  // Splicing text keeps the spelling of the number, and with it the type the parser picks: "92.0"
  // arrives as a floating-point value, which a json built from the int 92 could not show.
  const auto r = decodificar(std::string(R"({"lang":"qu","lurvi_opacidad":)") + GetParam().texto + "}");
  EXPECT_EQ(r.has_value(), GetParam().decodifica) << GetParam().texto;
  if (!r) {
    EXPECT_EQ(r.error().kind, dulox_config::ConfigErrorKind::Json);
    EXPECT_NE(r.error().to_string().find("lurvi_opacidad"), std::string::npos) << r.error().to_string();
  }
}

// The type decides, not just the value. The parser stores -0 as a signed integer and 92.0 and
// 9.2e1 as floating point, so all three are refused although they equal whole numbers in range.
// 18446744073709551616 is one more than 64 unsigned bits hold; the parser falls back to a double
// for it.
INSTANTIATE_TEST_SUITE_P(Modelo, ByteField,
                         ::testing::Values(CasoValor{"0", true}, CasoValor{"255", true}, CasoValor{"92", true},
                                           CasoValor{"256", false}, CasoValor{"-1", false},
                                           CasoValor{"-0", false}, CasoValor{"92.5", false},
                                           CasoValor{"92.0", false}, CasoValor{"9.2e1", false},
                                           CasoValor{"\"92\"", false}, CasoValor{"null", false},
                                           CasoValor{"true", false}, CasoValor{"[92]", false},
                                           CasoValor{"18446744073709551616", false}));

TEST(Modelo, ByteFieldValuesLandExactly) {
  EXPECT_EQ(decodificar(R"({"lurvi_opacidad":255})")->lurvi_opacidad, 255);
  // A given 0 is a value like any other and must not be taken for an unset field.
  EXPECT_EQ(decodificar(R"({"lurvi_opacidad":0})")->lurvi_opacidad, 0);
  EXPECT_EQ(decodificar(R"({"lang":"qu"})")->lurvi_opacidad, 92) << "a missing key takes its default";
}

struct CasoCampo {
  // Ends up in the test name through the lambda that closes the table, so it must be unique there
  // and use only letters, digits and underscores.
  const char* nombre;
  const char* texto;
  bool decodifica;
};

inline void PrintTo(const CasoCampo& c, std::ostream* os) { *os << c.nombre; }

class Tipos : public ::testing::TestWithParam<CasoCampo> {};

TEST_P(Tipos, EveryFieldChecksTypeAndRange) {
  const auto r = decodificar(GetParam().texto);
  EXPECT_EQ(r.has_value(), GetParam().decodifica) << GetParam().texto;
}

// The integer cases sit on the edges of their types: 4294967295 is the largest 32-bit unsigned
// value and decodes, 4294967296 is one more and fails. A null passes for the optional switch
// `observe` but not for a string, a plain bool or a record. An array with more values than the
// record takes, such as three for `entrada`, is refused, while a shorter one is filled up with
// defaults.
INSTANTIATE_TEST_SUITE_P(
    Modelo, Tipos,
    ::testing::Values(
        CasoCampo{"u32_max", R"({"wallpaper_interval_hours":4294967295})", true},
        CasoCampo{"u32_over", R"({"wallpaper_interval_hours":4294967296})", false},
        CasoCampo{"u64_max", R"({"cuota":{"historias":18446744073709551615}})", true},
        CasoCampo{"u64_negative", R"({"cuota":{"historias":-5}})", false},
        CasoCampo{"word_float", R"({"ai":{"semantic":{"dim":1.0}}})", false},
        CasoCampo{"string_null", R"({"theme_variant":null})", false},
        CasoCampo{"string_number", R"({"accent":5})", false},
        CasoCampo{"bool_number", R"({"timefmt_24h":1})", false},
        CasoCampo{"bool_string", R"({"timefmt_24h":"true"})", false},
        CasoCampo{"bool_null", R"({"ferrin":{"reactiva":null}})", false},
        CasoCampo{"optional_null", R"({"agente":{"observe":null}})", true},
        CasoCampo{"optional_string", R"({"agente":{"observe":"yes"}})", false},
        CasoCampo{"module_not_bool", R"({"modules":{"bresca":0}})", false},
        CasoCampo{"modules_as_array", R"({"modules":[true]})", false},
        CasoCampo{"route_not_string", R"({"ai":{"por_rol":{"a":true}}})", false},
        CasoCampo{"list_not_array", R"({"agente":{"autoridades":"x"}})", false},
        CasoCampo{"list_wrong_element", R"({"agente":{"autoridades":["a",1]}})", false},
        CasoCampo{"u64_list_negative", R"({"agente":{"escritorios":[1,-1]}})", false},
        CasoCampo{"record_as_string", R"({"entrada":"natural"})", false},
        CasoCampo{"record_as_null", R"({"ferrin":null})", false},
        CasoCampo{"top_level_number", R"(7)", false},
        CasoCampo{"top_level_string", R"("x")", false},
        CasoCampo{"named_as_array", R"({"ai":{"ias":[["IA"]]}})", false},
        CasoCampo{"named_nombre_number", R"({"ai":{"ias":[{"nombre":1}]}})", false},
        CasoCampo{"named_field_null", R"({"ai":{"ias":[{"nombre":"a","model":null}]}})", false},
        CasoCampo{"array_too_long", R"({"entrada":["a","b","c"]})", false},
        CasoCampo{"top_array_too_long", R"([1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20])", false}),
    [](const auto& info) { return std::string(info.param.nombre); });

TEST(Modelo, ErrorsNameThePathOfTheOffendingValue) {
  const auto r = decodificar(R"({"ai":{"ias":[{"nombre":"a"},{"nombre":"b","model":7}]}})");
  ASSERT_FALSE(r);
  // rfind with position 0 can match only at the very start, so this is a prefix test that leaves
  // the rest of the message free. Indices count from zero, so the second connection is ias[1], and
  // the path has no llm step because the connection is flat.
  EXPECT_EQ(r.error().to_string().rfind("json: ai.ias[1].model: ", 0), 0u) << r.error().to_string();
}

TEST(Modelo, ForeignMembersAreIgnoredAtEveryLevel) {
  // Keys match by exact case: "Theme_variant" is a foreign member, so its 5 is skipped. Under the
  // real key a number would fail the whole decode. In the same way "modelo" may be null beside a
  // valid "model".
  const auto r = decodificar(R"({
    "zzz": [1, {"x": null}], "Theme_variant": 5,
    "ai": {"otro": -1, "llm": {"modelo": null, "model": "m"}, "voz": {"wake": true, "extra": {}}},
    "agente": {"desconocido": 1.5}
  })");
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->ai.llm.model, "m");
  EXPECT_TRUE(r->ai.voz.wake);
  EXPECT_EQ(r->theme_variant, "aurora");
}

TEST(Modelo, ArrayFormsTakeValuesByPosition) {
  // One value fills the first field and the second keeps its default. Field order is thus part of
  // the accepted format: a field inserted in the middle would shift the meaning of existing
  // arrays.
  auto r = decodificar(R"({"entrada":["natural"]})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->entrada.rueda_raton, "natural");
  EXPECT_EQ(r->entrada.rueda_touchpad, "");

  r = decodificar(R"({"ferrin":[false]})");
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->ferrin.reactiva);
  EXPECT_TRUE(r->ferrin.titila_idle);

  // The top level too, with nested records in either form.
  r = decodificar(R"(["dark", "azul", "en", false, true, {}, true, false, 10, "", 3, "", "", "", [["b","m"]]])");
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->theme_variant, "dark");
  // The ninth value of the array.
  EXPECT_EQ(r->lurvi_opacidad, 10);
  // The {} in sixth place counts as a given map, so it replaces the six default modules with none.
  EXPECT_TRUE(r->modules.empty());
  // The fifteenth value is `ai`; its first element is `llm`, whose first two fields are `backend`
  // and `model`.
  EXPECT_EQ(r->ai.llm.backend, "b");
  EXPECT_EQ(r->ai.llm.model, "m");
  // The array ends before this field, so it keeps its defaults.
  EXPECT_EQ(r->agente, dulox_config::AgenteSettings{});

  // An optional switch may be null in an array form as well.
  r = decodificar(R"({"agente":["p", null, true]})");
  ASSERT_TRUE(r);
  // The null uses up the second position; if it were skipped, the true after it would land in
  // `observe` instead of `compositor`.
  EXPECT_EQ(r->agente.observe, std::nullopt);
  EXPECT_EQ(r->agente.compositor, true);
}

TEST(Modelo, NamedConnectionsAreFlatObjects) {
  const auto r = decodificar(R"({"ai":{"ias":[{"nombre":"IA","model":"m","raro":[1]}]}})");
  ASSERT_TRUE(r);
  // Must stop the test when the list is empty, since the lines below index its first element.
  ASSERT_EQ(r->ai.ias.size(), 1u);
  EXPECT_EQ(r->ai.ias[0].nombre, "IA");
  EXPECT_EQ(r->ai.ias[0].llm, (dulox_config::LlmSettings{"", "m", "", "", ""}));

  const json escrito = encode(*r)["ai"]["ias"][0];
  // The five connection settings sit beside `nombre`, with no nested llm object. Empty strings are
  // written too, and the foreign "raro" is not carried over.
  EXPECT_EQ(claves(escrito), (std::set<std::string>{"nombre", "backend", "model", "api_key", "endpoint", "alcance"}));
}

TEST(Modelo, AGivenMapReplacesTheDefaultMap) {
  const auto r = decodificar(R"({"modules":{"bresca":false}})");
  ASSERT_TRUE(r);
  // Maps are not merged with their defaults: of the six default entries none survives, and only
  // the given one is stored.
  EXPECT_EQ(r->modules, (dulox_config::ModuleMap{{"bresca", false}}));
  EXPECT_FALSE(r->module_enabled("bresca"));
  // "lurvi" is no longer in the map, and a name without an entry counts as on.
  EXPECT_TRUE(r->module_enabled("lurvi"));
}

// An absent module counts as on, so the first toggle has to store false; storing true would change
// nothing visible. The second toggle stores true and keeps the entry instead of erasing it.
TEST(Modelo, ToggleStoresTheOppositeOfTheImplicitOn) {
  DuloxConfig c;
  EXPECT_TRUE(c.module_enabled("nuevo"));
  c.toggle_module("nuevo");
  EXPECT_EQ(c.modules.at("nuevo"), false);
  EXPECT_FALSE(c.module_enabled("nuevo"));
  c.toggle_module("nuevo");
  EXPECT_EQ(c.modules.at("nuevo"), true);
  c.toggle_module("bresca");
  EXPECT_FALSE(c.module_enabled("bresca"));
  // "bresca" is off by now, but "Bresca" has no entry of its own and so is on by default.
  EXPECT_TRUE(c.module_enabled("Bresca")) << "names are case-sensitive";
}

struct CasoRueda {
  const char* valor;
  bool natural;
};

inline void PrintTo(const CasoRueda& c, std::ostream* os) { *os << dulox_test::legible(c.valor); }

class Rueda : public ::testing::TestWithParam<CasoRueda> {};

// Puts the word in one wheel field and leaves the other empty, then swaps them. This shows that
// both predicates follow the same rule and that each reads its own field.
TEST_P(Rueda, NaturalOnlyForTheTrimmedExactWord) {
  dulox_config::EntradaConfig e{GetParam().valor, ""};
  EXPECT_EQ(e.raton_natural(), GetParam().natural) << GetParam().valor;
  EXPECT_FALSE(e.touchpad_natural());
  std::swap(e.rueda_raton, e.rueda_touchpad);
  EXPECT_EQ(e.touchpad_natural(), GetParam().natural);
}

// Trimming covers Unicode white space such as U+3000, U+00A0 and U+0085, at the ends only. U+200B
// is not white space by that definition and the stray byte 0xff is no character at all, so both
// stay and spoil the match.
INSTANTIATE_TEST_SUITE_P(Modelo, Rueda,
                         ::testing::Values(CasoRueda{"natural", true}, CasoRueda{"  natural\n", true},
                                           CasoRueda{"\u3000natural\u3000", true},
                                           CasoRueda{"\t\u00a0\u2009natural\u2029\u0085", true},
                                           CasoRueda{"Natural", false}, CasoRueda{"natural.", false},
                                           CasoRueda{"nat ural", false}, CasoRueda{"clasico", false},
                                           CasoRueda{"", false}, CasoRueda{"\u200bnatural", false},
                                           CasoRueda{"natural\xff", false}));

// Unlike a map, a given record is filled field by field, so the members it leaves out keep their
// defaults.
TEST(Modelo, PartialNestedRecordsKeepTheirOtherDefaults) {
  const auto r = decodificar(R"({"ferrin":{"reactiva":false}})");
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->ferrin.reactiva);
  EXPECT_TRUE(r->ferrin.titila_idle);
}

TEST(Modelo, OptionalSwitchesAreWrittenOnlyWhenPresent) {
  auto r = decodificar(R"({"agente":{"observe":null,"root":false}})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->agente.observe, std::nullopt);
  const json agente = encode(*r)["agente"];
  // A null reads as absent and is left out on writing. The false in `root` is a present value and
  // must be written, so the test is for presence and not for truth.
  EXPECT_FALSE(agente.contains("observe"));
  // operator[] on a const json needs an existing key, so this check has to stop the test before
  // the next line.
  ASSERT_TRUE(agente.contains("root"));
  EXPECT_EQ(agente["root"], false);
}

TEST(Modelo, EncodingTheDefaultsLeavesOutEmptyListsMapsAndAbsentSwitches) {
  const json e = encode(DuloxConfig::defaults());
  EXPECT_EQ(e.size(), 19u);
  // The lists and maps `ias`, `por_rol` and `por_app` are empty here and therefore missing.
  EXPECT_EQ(claves(e["ai"]), (std::set<std::string>{"llm", "principal_nombre", "semantic", "voz"}));
  EXPECT_EQ(claves(e["agente"]), (std::set<std::string>{"perfil", "vencimiento", "sesion", "concedido_en", "revocado",
                                                        "exigir_firma", "autoridades", "concesion_path"}));
  // `autoridades` is the exception among the lists: it is written even when empty, whereas
  // `escritorios` and `equipos` are left out.
  EXPECT_EQ(e["agente"]["autoridades"], json::array());
  EXPECT_TRUE(e["lurvi_opacidad"].is_number_unsigned());
}

// A field lost in either direction falls back to its default and breaks the equality, but only if
// the value set here differs from that default. A new field needs such a value here to be covered.
TEST(Modelo, EncodeThenDecodeGivesTheSameRecord) {
  DuloxConfig c;
  c.theme_variant = "velka ñ";
  c.lurvi_opacidad = 255;
  c.wallpaper_interval_hours = 4294967295u;
  c.modules["extra"] = false;
  c.ai.llm = {"b", "m", "k", "e", "a"};
  c.ai.principal_nombre = "Jefe";
  c.ai.ias = {{"IA", {"x", "", "secreto", "", ""}}, {"IA 2", {}}};
  c.ai.por_rol = {{"escritor", "IA"}};
  c.ai.por_app = {{"lurvi", "IA 2"}};
  c.ai.semantic = {true, "/run/s", 768};
  c.ai.voz = {"w", "p", "hola", true, true};
  // The largest 64-bit unsigned value: a detour through a double or a signed integer would change
  // it.
  c.cuota = {"/bin/c", 18446744073709551615ull};
  c.entrada = {"natural", "clasico"};
  c.ferrin = {false, false};
  c.agente.observe = false;
  c.agente.root = true;
  c.agente.autoridades = {"a"};
  c.agente.escritorios = {1, 18446744073709551615ull};
  c.agente.equipos = {"e"};
  c.agente.concedido_en = 42;
  EXPECT_EQ(decode(encode(c)), c);
  // Parsing the dumped text works out each number type anew from its spelling, which the direct
  // round trip above does not exercise.
  EXPECT_EQ(decode(json::parse(encode(c).dump())), c) << "also through text";
}

TEST(Modelo, ErrorTexts) {
  using dulox_config::ConfigError;
  EXPECT_FALSE(ConfigError::no_dirs().to_string().empty());
  // With an empty error code the message follows the prefix directly.
  EXPECT_EQ(ConfigError::io({}, "config path sin parent").to_string(), "io: config path sin parent");
  EXPECT_EQ(ConfigError::json("x").to_string(), "json: x");
  // The prefix for watch errors is "fsnotify", not the name of the factory function.
  EXPECT_EQ(ConfigError::watch("y").to_string(), "fsnotify: y");
}

}  // namespace
