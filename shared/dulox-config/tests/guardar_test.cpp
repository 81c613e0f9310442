// Saving a layer: sparse differences, secrets kept apart, the file format
// (compared byte for byte with Python's JSON writer), permissions and failures.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdio>

#include "../src/diff.hpp"
#include "dulox_config/dulox_config.hpp"
#include "plat/crash_testing/crash_testing.hpp"
#include "nombres.hpp"
#include "entorno.hpp"
#include "plat/testing/paths.hpp"
#include "plat/testing/require.hpp"

namespace {

using dulox_config::Capa;
using dulox_config::ConfigErrorKind;
using dulox_config::DuloxConfig;
using dulox_test::EntornoConfig;
using nlohmann::json;
namespace fs = std::filesystem;

// Saves configurations through save and save_to, then checks the files left in the fixture's
// directory: parsed as JSON, byte for byte against golden files, or against Python's own writer.
// Many tests plant layer files with escribir, load, change some fields, save one layer and load
// again, which ties the saving rules to the merging rules. The user layer is split between
// config.json and credenciales.json, while context.json lies above both and keeps its secrets
// inside. The two parameterised suites at the end use no disk and feed JSON straight to
// diff_sparse and extraer_secretos.
std::string golden(const std::string& nombre) {
  std::ifstream in(plat::testing::library_source_dir() / "tests" / "golden" / nombre, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// What Python's json.dumps(indent=2, sort_keys=True, ensure_ascii=False)
// writes for the JSON in `archivo`, or nullopt without python3.
std::optional<std::string> segun_python(const fs::path& archivo) {
  // The shell receives the path between single quotes, so the path itself must not contain one.
  const std::string orden =
      "python3 -c 'import json,sys; sys.stdout.buffer.write(json.dumps(json.load(open(sys.argv[1], "
      "encoding=\"utf-8\")), indent=2, sort_keys=True, ensure_ascii=False).encode(\"utf-8\"))' '" +
      archivo.string() + "' 2>/dev/null";
  FILE* tubo = ::popen(orden.c_str(), "r");
  if (!tubo) return std::nullopt;
  std::string salida;
  char bloque[4096];
  while (const std::size_t n = std::fread(bloque, 1, sizeof bloque, tubo)) salida.append(bloque, n);
  // popen succeeds even without python3, because it only starts a shell. The missing program, like
  // JSON that Python rejects, shows up here as a non-zero exit status, and whatever was read is
  // discarded.
  if (::pclose(tubo) != 0) return std::nullopt;
  return salida;
}

class Guardar : public EntornoConfig {
 protected:
  // A missing file makes value() throw, and so does malformed JSON in parse; either way the test
  // fails.
  [[nodiscard]] json contenido(const std::string& nombre) const { return json::parse(leer(nombre).value()); }

  // Every file written must be byte for byte what Python's writer makes of it.
  void comparar_con_python(const std::string& nombre) const {
    // Python rewrites the very file that was saved, so a match proves the indentation, key order
    // and escapes but says nothing about whether the right values were saved. The golden files
    // cover that.
    const auto python = segun_python(dir() / nombre);
    REQUIRE_OR_SKIP(python.has_value(), "python3 did not rewrite " << nombre);
    EXPECT_EQ(leer(nombre), *python) << nombre;
  }
};

TEST_F(Guardar, TheDefaultsGiveAnEmptyObjectAndNoCredentials) {
  // The planted key is stale. Saving a configuration without secrets has to delete this file, or
  // the next load would bring the old key back.
  escribir("credenciales.json", R"({"ai":{"llm":{"api_key":"viejo"}}})");
  const auto ruta = DuloxConfig::defaults().save();
  ASSERT_TRUE(ruta) << ruta.error().to_string();
  EXPECT_EQ(*ruta, dir() / "config.json");
  EXPECT_EQ(leer("config.json"), "{}");
  EXPECT_EQ(leer("config.json"), golden("defaults_config.json"));
  EXPECT_FALSE(existe("credenciales.json"));
}

TEST_F(Guardar, OnlyWhatDiffersFromTheDefaultsIsWritten) {
  DuloxConfig c = DuloxConfig::load();
  c.lang = "en";
  ASSERT_TRUE(c.save());
  EXPECT_EQ(contenido("config.json"), json::parse(R"({"lang":"en"})"));
  EXPECT_EQ(DuloxConfig::load(), c);
}

TEST_F(Guardar, ThePrincipalKeyGoesToTheCredentialsFileAndComesBack) {
  DuloxConfig c;
  c.ai.llm.api_key = "sk-1";
  ASSERT_TRUE(c.save());
  // The secret keeps its full path of member names in the second file, so loading can put it back
  // in the same place.
  EXPECT_EQ(contenido("credenciales.json"), json::parse(R"({"ai":{"llm":{"api_key":"sk-1"}}})"));
  EXPECT_EQ(contenido("config.json"), json::object()) << "no empty ai or llm left behind";
  EXPECT_EQ(DuloxConfig::load().ai.llm.api_key, "sk-1");
  EXPECT_EQ(modo("credenciales.json"), 0600u);
  EXPECT_EQ(modo("config.json"), 0600u);
  EXPECT_EQ(modo("."), 0700u) << "a directory made for keys in clear is private";

  // Clearing the key has to remove the file written above; the reload then equals the defaults
  // because neither file contributes anything.
  c.ai.llm.api_key.clear();
  ASSERT_TRUE(c.save());
  EXPECT_FALSE(existe("credenciales.json"));
  EXPECT_EQ(DuloxConfig::load(), DuloxConfig::defaults());
}

TEST_F(Guardar, NoTemporaryFileIsLeftBehind) {
  DuloxConfig c;
  c.ai.llm.api_key = "k";
  ASSERT_TRUE(c.save());
  // After save() the lower layers already hold these values, so the context layer has nothing to
  // add, yet its file is still expected in the list below.
  ASSERT_TRUE(c.save_to(Capa::Contexto));
  std::vector<std::string> nombres;
  for (const auto& e : fs::directory_iterator(dir())) nombres.push_back(e.path().filename().string());
  // directory_iterator yields names in no particular order, so they are sorted before the
  // comparison.
  std::sort(nombres.begin(), nombres.end());
  EXPECT_EQ(nombres, (std::vector<std::string>{"config.json", "context.json", "credenciales.json"}));
}

TEST_F(Guardar, RichUserLayerMatchesTheGoldenFilesByteForByte) {
  DuloxConfig c;
  c.theme_variant = "velka ñandú";
  c.lang = "qu-PE";
  c.lurvi_opacidad = 255;
  // The largest 32-bit unsigned value; the 64-bit maximum appears further down. Both must come out
  // as plain integers, since a detour through a signed type or a double would change them.
  c.wallpaper_interval_hours = 4294967295u;
  // Quotes, backslashes and control characters below 0x20 need escapes, while 0x7f is written raw,
  // as Python does with ensure_ascii=False.
  c.wallpaper_anim_path = "C:\\fondos\\\"animado\"\n\t\x01\x1f\x7f";
  c.modules["bresca"] = false;
  c.modules["zeta"] = true;
  // Keys are sorted by code point and not by alphabet: É is U+00C9, above every ASCII letter, so
  // this module follows zeta.
  c.modules["Ébano"] = false;
  // U+2028 must stay a raw character, not an escape. The third value is the key, which leaves for
  // credenciales.json while the first two remain in config.json.
  c.ai.llm = {"local", "m\u2028x", "sk-ñ\"\\", "", ""};
  c.ai.principal_nombre = "Jefe 🚀";
  // A key inside a list entry stays in config.json, because secrets are not looked for inside
  // arrays.
  c.ai.ias = {{"IA", {"remoto", "", "clave-de-lista", "https://x/y?a=1&b=2", ""}}};
  c.ai.por_rol = {{"escritor", "IA"}};
  c.ai.semantic.dim = 768;
  c.ai.voz.llamado = "oye";
  c.cuota.historias = 18446744073709551615ull;
  c.entrada.rueda_raton = "natural";
  c.agente.observe = false;
  c.agente.root = true;
  c.agente.autoridades = {"a", "b"};
  c.agente.escritorios = {0, 18446744073709551615ull};

  ASSERT_TRUE(c.save());
  EXPECT_EQ(leer("config.json"), golden("rico_config.json"));
  EXPECT_EQ(leer("credenciales.json"), golden("rico_credenciales.json"));
  comparar_con_python("config.json");
  comparar_con_python("credenciales.json");
  EXPECT_EQ(DuloxConfig::load(), c);
}

TEST_F(Guardar, TheContextLayerHoldsWhatDiffersFromEverythingBelowSecretsIncluded) {
  escribir("config.json", R"({"accent":"rojo","agente":{"autoridades":["x"]}})");
  const std::string credenciales = R"({"ai":{"llm":{"api_key":"k"}}})";
  escribir("credenciales.json", credenciales);
  DuloxConfig c = DuloxConfig::load();
  ASSERT_EQ(c.ai.llm.api_key, "k");
  c.accent = "verde";
  // The new key has to land in context.json: credenciales.json belongs to the user layer and still
  // holds k afterwards, so the final reload can only get otra from the context file.
  c.ai.llm.api_key = "otra";
  c.agente.autoridades.clear();  // an emptied list is written and takes effect
  c.modules["pelvo"] = false;

  const auto ruta = c.save_to(Capa::Contexto);
  ASSERT_TRUE(ruta) << ruta.error().to_string();
  EXPECT_EQ(*ruta, dir() / "context.json");
  EXPECT_EQ(leer("context.json"), golden("contexto_context.json"));
  comparar_con_python("context.json");
  EXPECT_EQ(leer("credenciales.json"), credenciales) << "untouched";
  EXPECT_EQ(DuloxConfig::load(), c);
}

TEST_F(Guardar, TheUserLayerIsComparedOnlyWithWhatLiesBelowIt) {
  escribir("context.json", R"({"theme_variant":"dark"})");
  const DuloxConfig c = DuloxConfig::load();
  // The value dark was loaded from context.json, which lies above the user layer. If save()
  // compared against it, the two would match and config.json would come out empty; compared only
  // with the layers below, dark is a difference and is written.
  ASSERT_TRUE(c.save());
  EXPECT_EQ(contenido("config.json"), json::parse(R"({"theme_variant":"dark"})"));
}

TEST_F(Guardar, EmptiedListsAndMapsLeaveTheLowerLayerInEffect) {
  escribir("config.json", R"({"ai":{"ias":[{"nombre":"A"}],"por_rol":{"r":"A"},"por_app":{"p":"A"}},
                             "agente":{"unidades":["u"],"autoridades":["x"]},"modules":{"extra":true}})");
  DuloxConfig c = DuloxConfig::load();
  // Six things are removed here, but only the emptied autoridades reaches the file, as []. The
  // other two lists, the two route maps and the erased module are simply left out, because a
  // sparse layer has no way to say that something below is gone.
  c.ai.ias.clear();
  c.ai.por_rol.clear();
  c.ai.por_app.clear();
  c.agente.unidades.clear();
  c.agente.autoridades.clear();
  c.modules.erase("extra");
  c.modules["bresca"] = false;
  ASSERT_TRUE(c.save_to(Capa::Contexto));
  EXPECT_EQ(contenido("context.json"),
            json::parse(R"({"agente":{"autoridades":[]},"modules":{"bresca":false}})"));
  // The reload therefore does not equal c: whatever the context file leaves out comes back from
  // config.json, while the empty autoridades list overrides the x below it.
  const DuloxConfig efectiva = DuloxConfig::load();
  EXPECT_EQ(efectiva.ai.ias.size(), 1u);
  EXPECT_EQ(efectiva.agente.unidades, std::vector<std::string>{"u"});
  EXPECT_TRUE(efectiva.agente.autoridades.empty());
  EXPECT_TRUE(efectiva.modules.at("extra"));
  EXPECT_FALSE(efectiva.module_enabled("bresca"));
}

TEST_F(Guardar, AListThatDiffersAnywhereIsWrittenWhole) {
  escribir("config.json", R"({"agente":{"autoridades":["a","b","c"]}})");
  DuloxConfig c = DuloxConfig::load();
  // One changed element out of three still writes a, B and c, since a list cannot say which
  // position a lone element would replace.
  c.agente.autoridades[1] = "B";
  ASSERT_TRUE(c.save_to(Capa::Contexto));
  EXPECT_EQ(contenido("context.json"), json::parse(R"({"agente":{"autoridades":["a","B","c"]}})"));
}

TEST_F(Guardar, KeysOfListEntriesStayInTheLayerAndForeignMembersGo) {
  // The member a_mano matches no setting, so it is lost when the layer is rebuilt from the loaded
  // configuration; lang is known and survives.
  escribir("config.json", R"({"a_mano":{"x":1},"lang":"en"})");
  DuloxConfig c = DuloxConfig::load();
  c.ai.ias = {{"IA", {"b", "", "clave", "", ""}}};
  ASSERT_TRUE(c.save());
  const json escrito = contenido("config.json");
  EXPECT_FALSE(escrito.contains("a_mano"));
  EXPECT_EQ(escrito["lang"], "en");
  EXPECT_EQ(escrito["ai"]["ias"][0]["api_key"], "clave");
  EXPECT_FALSE(existe("credenciales.json"));
}

TEST_F(Guardar, TheSystemLayerCannotBeSaved) {
  const auto r = DuloxConfig::defaults().save_to(Capa::Sistema);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ConfigErrorKind::NoDirs);
  // The refusal must come before any folder is created.
  EXPECT_FALSE(fs::exists(dir()));
}

TEST_F(Guardar, AStringThatIsNotUtf8FailsAsJsonBeforeTheLayerIsTouched) {
  escribir("config.json", R"({"lang":"en"})");
  DuloxConfig c;
  // The byte 0xFF cannot occur in UTF-8, so the text cannot be serialised. That has to surface
  // before any writing starts, which the old content and the absence of temporaries confirm.
  c.accent = "\xff";
  const auto r = c.save();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ConfigErrorKind::Json);
  EXPECT_EQ(leer("config.json"), R"({"lang":"en"})");
  EXPECT_TRUE(plat::crash_testing::temporaries_in(dir()).empty());
}

TEST_F(Guardar, AReadOnlyDirectoryFailsWithIoAndLosesNothing) {
  const std::string config = R"({"lang":"en"})";
  const std::string credenciales = R"({"ai":{"llm":{"api_key":"k"}}})";
  escribir("config.json", config);
  escribir("credenciales.json", credenciales);
  // The files themselves stay writable: only a save that never writes a file
  // in place keeps them.
  plat::crash_testing::make_read_only_folder(raiz_, dir());

  // Without secrets the credentials file must go; with them it must be rewritten.
  for (const bool con_secreto : {false, true}) {
    // The save runs in a child with dropped privileges because root ignores directory permissions
    // and would succeed. Its verdict comes back as a number: 0 for the expected Io error, 1 if the
    // save succeeded, 2 for another kind or a message that does not start with "io: ".
    const int resultado = plat::crash_testing::run_in_child(plat::crash_testing::Privileges::Drop, [con_secreto] {
      DuloxConfig c;
      c.lang = "fr";
      if (con_secreto) c.ai.llm.api_key = "nueva";
      const auto r = c.save();
      if (r) return 1;
      return r.error().kind == ConfigErrorKind::Io && r.error().to_string().rfind("io: ", 0) == 0 ? 0 : 2;
    });
    EXPECT_EQ(resultado, 0) << "con_secreto=" << con_secreto;
    EXPECT_EQ(leer("config.json"), config);
    EXPECT_EQ(leer("credenciales.json"), credenciales);
    EXPECT_TRUE(plat::crash_testing::temporaries_in(dir()).empty());
  }
}

TEST_F(Guardar, ADirectoryThatCannotBeCreatedFailsWithIo) {
  { std::ofstream(dir()) << "a file where the directory should be"; }
  // A regular file now occupies the folder's path, so creating the directory fails, and the
  // failure must arrive as an error value.
  const auto r = DuloxConfig::defaults().save();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ConfigErrorKind::Io);
  fs::remove(dir());
}

// One row of the sparse rule. The values are JSON text so that 1 and 1.0 parse into different
// number types.
struct CasoDiff {
  // Becomes the suffix of the test's name, so it must be unique and use only letters, digits and
  // underscores.
  const char* nombre;
  const char* base;
  const char* completo;
  const char* diferencia;
};

// GoogleTest finds this by argument lookup; without it, a failure would print the struct's bytes,
// which are only pointers.
inline void PrintTo(const CasoDiff& c, std::ostream* os) { *os << c.nombre; }

class Diferencia : public ::testing::TestWithParam<CasoDiff> {};

TEST_P(Diferencia, SparseRule) {
  const json d = dulox_config::detail::diff_sparse(json::parse(GetParam().base), json::parse(GetParam().completo));
  // The library's == treats 1 and 1.0 as equal, which would hide exactly what several rows check,
  // so the stricter iguales is used.
  EXPECT_TRUE(dulox_config::detail::iguales(d, json::parse(GetParam().diferencia)))
      << d.dump() << " vs " << GetParam().diferencia;
}

// A difference can add or replace but not delete: base {"a":1,"z":2} with completo {"a":1} gives
// {}, and z stays in effect. An empty object vanishes even over a scalar, whereas an empty list is
// kept as [].
INSTANTIATE_TEST_SUITE_P(
    Guardar, Diferencia,
    ::testing::Values(
        CasoDiff{"equal_leaf_vanishes", R"({"a":1,"b":"x"})", R"({"a":1,"b":"y"})", R"({"b":"y"})"},
        CasoDiff{"int_and_float_differ", R"({"a":1.0})", R"({"a":1})", R"({"a":1})"},
        CasoDiff{"float_and_int_differ", R"({"a":1})", R"({"a":1.0})", R"({"a":1.0})"},
        CasoDiff{"negative_and_positive_differ", R"({"a":-1})", R"({"a":1})", R"({"a":1})"},
        CasoDiff{"equal_floats_vanish", R"({"a":0.5})", R"({"a":0.5})", R"({})"},
        CasoDiff{"equal_negatives_vanish", R"({"a":-3})", R"({"a":-3})", R"({})"},
        CasoDiff{"nested_objects", R"({"a":{"b":1,"c":2}})", R"({"a":{"b":1,"c":3}})", R"({"a":{"c":3}})"},
        CasoDiff{"base_only_members_unmentioned", R"({"a":1,"z":2})", R"({"a":1})", R"({})"},
        CasoDiff{"new_members_copied", R"({})", R"({"n":{"x":[1]}})", R"({"n":{"x":[1]}})"},
        CasoDiff{"array_written_whole", R"({"l":[1,2,3]})", R"({"l":[1,5,3]})", R"({"l":[1,5,3]})"},
        CasoDiff{"array_with_float_element", R"({"l":[1]})", R"({"l":[1.0]})", R"({"l":[1.0]})"},
        CasoDiff{"equal_arrays_vanish", R"({"l":[{"a":1}]})", R"({"l":[{"a":1}]})", R"({})"},
        CasoDiff{"object_inside_array_differs", R"({"l":[{"a":1}]})", R"({"l":[{"a":1.0}]})",
                 R"({"l":[{"a":1.0}]})"},
        CasoDiff{"null_equals_null", R"({"a":null})", R"({"a":null})", R"({})"},
        CasoDiff{"object_over_scalar", R"({"a":1})", R"({"a":{}})", R"({})"},
        CasoDiff{"object_with_member_over_scalar", R"({"a":1})", R"({"a":{"b":1}})", R"({"a":{"b":1}})"},
        CasoDiff{"scalar_over_object", R"({"a":{"b":1}})", R"({"a":2})", R"({"a":2})"},
        CasoDiff{"empty_list_over_list", R"({"a":[1]})", R"({"a":[]})", R"({"a":[]})"},
        CasoDiff{"top_level_not_object", R"([1])", R"({"a":1})", R"({"a":1})"}),
    [](const auto& info) { return std::string(info.param.nombre); });

// One extraction: valor goes in, queda is what must remain of it, and secretos is what must have
// been taken out.
struct CasoSecreto {
  const char* nombre;
  const char* valor;
  const char* queda;
  const char* secretos;
};

inline void PrintTo(const CasoSecreto& c, std::ostream* os) { *os << c.nombre; }

class Secretos : public ::testing::TestWithParam<CasoSecreto> {};

TEST_P(Secretos, AreMovedOutNestedUnderTheSameNames) {
  json valor = json::parse(GetParam().valor);
  // The argument is changed in place, so valor holds the remainder from here on.
  const json secretos = dulox_config::detail::extraer_secretos(valor);
  EXPECT_EQ(valor, json::parse(GetParam().queda));
  EXPECT_EQ(secretos, json::parse(GetParam().secretos));
}

// A member with a secret name moves whole, whatever its type, null included. Objects left empty
// are pruned upwards: once api_key leaves ai.llm, llm disappears but ai stays because of x.
// Objects that were empty from the start go too, so b, which holds only an empty c, vanishes.
INSTANTIATE_TEST_SUITE_P(
    Guardar, Secretos,
    ::testing::Values(
        CasoSecreto{"every_secret_name",
                    R"({"api_key":1,"token":"t","password":null,"passphrase":[1],"secret":{"x":1},"ok":2})",
                    R"({"ok":2})",
                    R"({"api_key":1,"token":"t","password":null,"passphrase":[1],"secret":{"x":1}})"},
        CasoSecreto{"nested_and_emptied", R"({"ai":{"llm":{"api_key":"k"},"x":1}})", R"({"ai":{"x":1}})",
                    R"({"ai":{"llm":{"api_key":"k"}}})"},
        CasoSecreto{"names_are_case_sensitive", R"({"Token":"t","API_KEY":"k"})", R"({"Token":"t","API_KEY":"k"})",
                    R"({})"},
        CasoSecreto{"arrays_are_not_entered", R"({"ias":[{"api_key":"k"}]})", R"({"ias":[{"api_key":"k"}]})",
                    R"({})"},
        CasoSecreto{"empty_objects_disappear", R"({"a":{},"b":{"c":{}},"d":1})", R"({"d":1})", R"({})"},
        CasoSecreto{"not_an_object", R"([{"api_key":"k"}])", R"([{"api_key":"k"}])", R"({})"}),
    [](const auto& info) { return std::string(info.param.nombre); });

}  // namespace
