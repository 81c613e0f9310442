// Messages: plain copyable values in their fixed order.
#include <gtest/gtest.h>

#include <concepts>

#include "tolvex_garuna_nivora/modelo.hpp"
#include "tolvex_garuna_nivora/msg.hpp"

namespace tolvex_garuna_nivora {
namespace {

// Fixes the order of the message variant at compile time and checks at run time that a copy keeps
// its payload. indice walks the alternatives until it meets the type, and a type that is not in
// the variant stops the build by running past the end. en_orden and the assertions below rest on
// it.
template <class T, std::size_t I = 0>
constexpr std::size_t indice() {
  if constexpr (std::is_same_v<std::variant_alternative_t<I, Msg::Variante>, T>) {
    return I;
  } else {
    return indice<T, I + 1>();
  }
}

// Requires strictly rising indices, so a type listed twice fails as well as two swapped ones.
template <class... T>
constexpr bool en_orden() {
  constexpr std::size_t indices[] = {indice<T>()...};
  for (std::size_t i = 1; i < sizeof...(T); ++i)
    if (indices[i] <= indices[i - 1]) return false;
  return true;
}

static_assert(std::copy_constructible<Msg>, "the toolkit clones the messages stored on view nodes");
static_assert(std::move_constructible<Modelo> && !std::copy_constructible<Modelo>,
              "a model owns its match and its signing key");
static_assert(indice<Msg::Jugar>() == 0 && indice<Msg::Tick>() == 7 && indice<Msg::Caja>() == 9 &&
              indice<Msg::Salir>() == 22);
// These 23 types rise strictly from index 0 to 22, which leaves no room for a gap; a message
// inserted anywhere breaks an assertion.
static_assert(en_orden<Msg::Jugar, Msg::Traje, Msg::Vista, Msg::Girar, Msg::Orbitar, Msg::Tocar, Msg::Acercar,
                       Msg::Tick, Msg::Foco, Msg::Caja, Msg::MenuEdicion, Msg::CerrarMenu, Msg::Niveles,
                       Msg::ElegirNivel, Msg::CerrarNiveles, Msg::Diente, Msg::ElegirMundo, Msg::Costado, Msg::Generar, Msg::Siguiente, Msg::Deshacer,
                       Msg::Centrar, Msg::Salir>());
static_assert(std::is_same_v<std::variant_alternative_t<std::variant_size_v<Msg::Variante> - 1, Msg::Variante>,
                             Msg::Salir>);

TEST(Msg, ACopyCarriesThePayload) {
  const Msg tocar = Msg::Tocar{1.5f, 2.5f, 300.0f, 200.0f};
  const Msg copia = tocar;
  ASSERT_TRUE(copia.es<Msg::Tocar>());
  EXPECT_EQ(*copia.como<Msg::Tocar>(), (Msg::Tocar{1.5f, 2.5f, 300.0f, 200.0f}));
  EXPECT_EQ(copia, tocar);
  EXPECT_NE(copia, Msg(Msg::Tocar{1.5f, 2.5f, 300.0f, 201.0f}));
  // Asking for another type gives a null pointer, so callers must test it before reading.
  EXPECT_EQ(copia.como<Msg::Jugar>(), nullptr);
  EXPECT_EQ(Msg(Msg::ElegirMundo{18446744073709551615ULL}).como<Msg::ElegirMundo>()->garuna, 18446744073709551615ULL);
}

}  // namespace
}  // namespace tolvex_garuna_nivora
