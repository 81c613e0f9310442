// The AI section's named connections, routes and the two small queries.
#include <gtest/gtest.h>

#include "dulox_config/dulox_config.hpp"

namespace {

using dulox_config::AiConfig;
using dulox_config::LlmSettings;
using dulox_config::NamedLlm;

// Exercises the AI section purely in memory. A role or application route yields a name, and that
// name is matched against the principal's label first and then against the entries in order.
// Adding, duplicating, renaming, removing and promoting must keep names and routes consistent, and
// a refused edit must leave the section unchanged. This helper derives several fields from one
// string, so "a" gives a, a-m and a-k, and a mixed-up connection shows in a plain comparison.
LlmSettings conexion(const std::string& backend) { return {backend, backend + "-m", backend + "-k", "", ""}; }

// A principal "Jefe" and entries A, B, C with routes to them.
class Ia : public ::testing::Test {
 protected:
  void SetUp() override {
    ai.principal_nombre = "Jefe";
    ai.llm = conexion("p");
    ai.ias = {{"A", conexion("a")}, {"B", conexion("b")}, {"C", conexion("c")}};
    ai.por_rol = {{"uno", "B"}, {"dos", "A"}, {"tres", "Jefe"}};
    ai.por_app = {{"app", "B"}};
  }
  AiConfig ai;
};

TEST(IaPorDefecto, ThePrincipalIsCalledPrincipal) {
  AiConfig ai;
  EXPECT_EQ(ai.principal_label(), "principal");
  EXPECT_EQ(ai.nombres(), std::vector<std::string>{"principal"});
  // Addresses are compared, not values: the lookup must return the section's own object, not an
  // equal copy.
  EXPECT_EQ(ai.por_nombre("principal"), &ai.llm);
}

TEST(IaPorDefecto, ThePrincipalLabelIsTrimmedButEntryNamesAreNot) {
  AiConfig ai;
  // U+3000 is a wide space outside ASCII that must be trimmed as well. Only the principal's label
  // is trimmed, so the entry " Jefe" remains a separate name, and looking up the raw untrimmed
  // text finds nothing.
  ai.principal_nombre = " \tJefe\u3000";
  ai.ias = {{" Jefe", conexion("x")}};
  EXPECT_EQ(ai.principal_label(), "Jefe");
  EXPECT_EQ(ai.por_nombre("Jefe"), &ai.llm);
  EXPECT_EQ(ai.por_nombre(" Jefe"), &ai.ias[0].llm);
  EXPECT_EQ(ai.por_nombre(" \tJefe\u3000"), nullptr);
  EXPECT_EQ(ai.nombres(), (std::vector<std::string>{"Jefe", " Jefe"}));
}

TEST(IaPorDefecto, UniqueNamesCountFromTwoAndFillGaps) {
  AiConfig ai;
  // A base that is blank after trimming, non-breaking space included, falls back to IA.
  EXPECT_EQ(ai.nombre_ia_unico(" \u00a0 "), "IA");
  ai.ias = {{"IA", {}}, {"IA 2", {}}, {"IA 4", {}}};
  // IA, IA 2 and IA 4 are taken, so 3 is the first free number.
  EXPECT_EQ(ai.nombre_ia_unico("IA"), "IA 3");
  EXPECT_EQ(ai.nombre_ia_unico("  IA  "), "IA 3");
  EXPECT_EQ(ai.nombre_ia_unico(""), "IA 3");
  // The principal's label counts as taken even though no entry bears it.
  EXPECT_EQ(ai.nombre_ia_unico("principal"), "principal 2");
  EXPECT_EQ(ai.nombre_ia_unico("ia"), "ia");
}

TEST(IaPorDefecto, AddingGivesIaThenNumberedNames) {
  AiConfig ai;
  EXPECT_EQ(ai.agregar_ia(), "IA");
  EXPECT_EQ(ai.agregar_ia(), "IA 2");
  EXPECT_EQ(ai.agregar_ia(), "IA 3");
  ASSERT_EQ(ai.ias.size(), 3u);
  EXPECT_EQ(ai.ias[2], (NamedLlm{"IA 3", {}}));

  AiConfig llamado_ia;
  llamado_ia.principal_nombre = "IA";
  EXPECT_EQ(llamado_ia.agregar_ia(), "IA 2");
}

TEST(IaPorDefecto, DuplicatingThePrincipalCopiesItsConnection) {
  AiConfig ai;
  ai.llm = conexion("p");
  EXPECT_EQ(ai.duplicar_ia("principal"), "principal copia");
  // The first copy already holds "principal copia", so the usual numbering continues from 2.
  EXPECT_EQ(ai.duplicar_ia("principal"), "principal copia 2");
  ASSERT_EQ(ai.ias.size(), 2u);
  EXPECT_EQ(ai.ias[0], (NamedLlm{"principal copia", conexion("p")}));
  EXPECT_EQ(ai.llm, conexion("p"));
  EXPECT_EQ(ai.duplicar_ia("nadie"), std::nullopt);
  EXPECT_EQ(ai.ias.size(), 2u);
}

TEST_F(Ia, DuplicatingAnEntryByAStoredNameIsSafe) {
  const std::string_view propio = ai.ias[0].nombre;  // a view into the section itself
  // The view points into ias itself, and appending the copy may move the vector's elements. The
  // name must be fully used or copied before the list grows.
  EXPECT_EQ(ai.duplicar_ia(propio), "A copia");
  EXPECT_EQ(ai.ias.back(), (NamedLlm{"A copia", conexion("a")}));
}

TEST_F(Ia, RemovingAnEntryDropsEveryRouteToIt) {
  // Both uno and app lead to B, so one route goes from each map and por_app ends up empty.
  EXPECT_TRUE(ai.eliminar_ia("B"));
  EXPECT_EQ(ai.nombres(), (std::vector<std::string>{"Jefe", "A", "C"}));
  EXPECT_EQ(ai.por_rol, (dulox_config::RouteMap{{"dos", "A"}, {"tres", "Jefe"}}));
  EXPECT_TRUE(ai.por_app.empty());
  EXPECT_FALSE(ai.eliminar_ia("B"));
}

TEST_F(Ia, ThePrincipalCannotBeRemovedEvenWhenAnEntryHasItsName) {
  // The principal shadows this entry, so the name means the principal and the call is refused
  // without touching the entry.
  ai.ias.push_back({"Jefe", conexion("j")});
  const AiConfig antes = ai;
  EXPECT_FALSE(ai.eliminar_ia("Jefe"));
  EXPECT_EQ(ai, antes);
}

TEST_F(Ia, RenamingTrimsAndRewritesRoutes) {
  EXPECT_TRUE(ai.renombrar_ia("A", "  Nueva\t"));
  EXPECT_EQ(ai.ias[0].nombre, "Nueva");
  EXPECT_EQ(ai.por_rol.at("dos"), "Nueva");
  EXPECT_EQ(ai.por_rol.at("uno"), "B");

  const AiConfig antes = ai;
  // Four refusals: a blank name, the principal's label, another entry's name once trimmed, and an
  // unknown source.
  EXPECT_FALSE(ai.renombrar_ia("Nueva", "   "));
  EXPECT_FALSE(ai.renombrar_ia("Nueva", "Jefe"));
  EXPECT_FALSE(ai.renombrar_ia("Nueva", " B "));
  EXPECT_FALSE(ai.renombrar_ia("nadie", "X"));
  EXPECT_EQ(ai, antes);
  // An entry's own name is not a clash, so this succeeds and changes nothing.
  EXPECT_TRUE(ai.renombrar_ia("Nueva", " Nueva "));
  EXPECT_EQ(ai, antes);
}

TEST_F(Ia, RenamingByAStoredNameIsSafe) {
  const std::string_view propio = ai.ias[1].nombre;
  // The view refers to the very string being overwritten, yet the old name is still needed to find
  // the routes that hold B.
  EXPECT_TRUE(ai.renombrar_ia(propio, "Be"));
  EXPECT_EQ(ai.por_rol.at("uno"), "Be");
  EXPECT_EQ(ai.por_app.at("app"), "Be");
}

TEST(IaPorDefecto, RenamingThePrincipalSetsItsName) {
  AiConfig ai;
  // The principal has no stored name here; the route uses its default label and must still follow
  // the rename.
  ai.por_rol = {{"r", "principal"}};
  EXPECT_TRUE(ai.renombrar_ia("principal", "Mayor"));
  EXPECT_EQ(ai.principal_nombre, "Mayor");
  EXPECT_EQ(ai.por_rol.at("r"), "Mayor");
}

TEST_F(Ia, EditingOneOfFourFields) {
  EXPECT_TRUE(ai.set_ia_campo("Jefe", "model", " con espacios "));
  EXPECT_EQ(ai.llm.model, " con espacios ");
  EXPECT_TRUE(ai.set_ia_campo("B", "api_key", ""));
  EXPECT_EQ(ai.ias[1].llm.api_key, "");
  EXPECT_TRUE(ai.set_ia_campo("C", "endpoint", "e"));
  EXPECT_TRUE(ai.set_ia_campo("C", "backend", "otro"));
  EXPECT_EQ(ai.ias[2].llm.endpoint, "e");
  EXPECT_EQ(ai.ias[2].llm.backend, "otro");

  const AiConfig antes = ai;
  // Field names are matched exactly, case included. The name is not editable here either;
  // renombrar_ia changes it and updates the routes.
  EXPECT_FALSE(ai.set_ia_campo("A", "alcance", "x"));
  EXPECT_FALSE(ai.set_ia_campo("A", "Model", "x"));
  EXPECT_FALSE(ai.set_ia_campo("A", "nombre", "x"));
  EXPECT_FALSE(ai.set_ia_campo("nadie", "model", "x"));
  EXPECT_EQ(ai, antes);
}

TEST(IaPorDefecto, PromotingSwapsWithTheUnnamedPrincipalInPlace) {
  AiConfig ai;
  ai.llm = conexion("p");
  ai.ias = {{"IA", conexion("1")}, {"IA 2", conexion("2")}, {"IA 3", conexion("3")}};
  ai.por_rol = {{"r", "IA 2"}};
  EXPECT_TRUE(ai.hacer_principal("IA 2"));
  EXPECT_EQ(ai.principal_nombre, "IA 2");
  EXPECT_EQ(ai.llm, conexion("2"));
  // The old principal takes the slot that IA 2 left, under its label "principal", so the other
  // entries keep their positions; the list itself starts with the new principal.
  EXPECT_EQ(ai.nombres(), (std::vector<std::string>{"IA 2", "IA", "principal", "IA 3"}));
  EXPECT_EQ(ai.ias[1].llm, conexion("p"));
  EXPECT_EQ(ai.por_rol.at("r"), "IA 2") << "routes are kept and now reach the principal";
  EXPECT_EQ(&ai.resolve("r", std::nullopt), &ai.llm);
  EXPECT_FALSE(ai.hacer_principal("IA 2"));
  EXPECT_FALSE(ai.hacer_principal("nadie"));
}

TEST_F(Ia, ResolvingAnApplicationRouteComesFirst) {
  EXPECT_EQ(&ai.resolve("uno", "app"), &ai.ias[1].llm);
  EXPECT_EQ(&ai.resolve("dos", std::nullopt), &ai.ias[0].llm);
  EXPECT_EQ(&ai.resolve("tres", std::nullopt), &ai.llm);
  EXPECT_EQ(&ai.resolve(std::nullopt, std::nullopt), &ai.llm);
  EXPECT_EQ(&ai.resolve("sin ruta", "sin ruta"), &ai.llm);

  // The role dos alone leads to A, so reaching the principal below shows that a broken application
  // route does not fall back to the role.
  ai.por_app["fantasma"] = "no existe";
  EXPECT_EQ(&ai.resolve("dos", "fantasma"), &ai.llm) << "a dangling app route wins over the role";
  ai.por_rol["blanco"] = " \t ";
  EXPECT_EQ(&ai.resolve("blanco", std::nullopt), &ai.llm);
  ai.por_rol["espacios"] = " A";
  EXPECT_EQ(&ai.resolve("espacios", std::nullopt), &ai.llm) << "route values are compared untrimmed";
}

TEST(IaPorDefecto, FirstEntryWinsWhenAFileHoldsANameTwice) {
  AiConfig ai;
  ai.ias = {{"X", conexion("1")}, {"X", conexion("2")}};
  ai.por_rol = {{"r", "X"}};
  EXPECT_EQ(ai.por_nombre("X"), &ai.ias[0].llm);
  EXPECT_EQ(&ai.resolve("r", std::nullopt), &ai.ias[0].llm);
  // Only the first match is removed, which leaves the entry with connection 2.
  EXPECT_TRUE(ai.eliminar_ia("X"));
  ASSERT_EQ(ai.ias.size(), 1u);
  EXPECT_EQ(ai.ias[0].llm, conexion("2"));
}

TEST(Consultas, IsSetLooksOnlyAtTheTrimmedBackend) {
  EXPECT_FALSE((LlmSettings{"", "m", "k", "e", "a"}.is_set()));
  // A backend made only of whitespace counts as unset, including the em space U+2003.
  EXPECT_FALSE((LlmSettings{" \t\u2003", "", "", "", ""}.is_set()));
  EXPECT_TRUE((LlmSettings{"x", "", "", "", ""}.is_set()));
  EXPECT_TRUE((LlmSettings{" x ", "", "", "", ""}.is_set()));
}

TEST(Consultas, EffectiveWakeWord) {
  dulox_config::VozSettings voz;
  EXPECT_EQ(voz.effective_llamado(), "lurvi");
  voz.llamado = " \n ";
  EXPECT_EQ(voz.effective_llamado(), "lurvi");
  // Only the ends are trimmed; the space between the two words stays.
  voz.llamado = "  hola lurvi\u00a0";
  EXPECT_EQ(voz.effective_llamado(), "hola lurvi");
}

}  // namespace
