// Canonical theme names and the white-space trimming shared by the predicates.
#include <gtest/gtest.h>

#include "../src/texto.hpp"
#include "dulox_config/dulox_config.hpp"
#include "nombres.hpp"

namespace {

using dulox_config::canonical_theme_name;

struct CasoTema {
  const char* texto;
  const char* canonico;  // nullptr: absent
};

inline void PrintTo(const CasoTema& c, std::ostream* os) { *os << dulox_test::legible(c.texto); }

class Tema : public ::testing::TestWithParam<CasoTema> {};

TEST_P(Tema, FoldsOnlyAsciiCapitals) {
  const auto r = canonical_theme_name(GetParam().texto);
  // The absent case needs its own branch: comparing a string with a null char pointer would be
  // undefined.
  if (GetParam().canonico) {
    EXPECT_EQ(r, GetParam().canonico) << GetParam().texto;
  } else {
    EXPECT_EQ(r, std::nullopt) << GetParam().texto;
  }
}

// Names are not trimmed, so " dark" is unknown, and accented letters are neither folded nor
// stripped: both spellings with U+00C1 and U+00E1 stay unknown.
INSTANTIATE_TEST_SUITE_P(
    Temas, Tema,
    ::testing::Values(CasoTema{"DARK", "Dark"}, CasoTema{"Dark", "Dark"}, CasoTema{"dark", "Dark"},
                      CasoTema{"LIGHT", "Light"}, CasoTema{"AURORA", "Aurora"}, CasoTema{"aurora", "Aurora"},
                      CasoTema{"SuNsEt", "Sunset"}, CasoTema{"vElKa", "Velka"}, CasoTema{" dark", nullptr},
                      CasoTema{"dark ", nullptr}, CasoTema{"darkness", nullptr}, CasoTema{"D\u00c1RK", nullptr},
                      CasoTema{"d\u00e1rk", nullptr}, CasoTema{"", nullptr}, CasoTema{"blue", nullptr}));

// The default is stored as "aurora" and must fold to a known name; changing it to an unknown one
// fails here.
TEST(Tema, TheDefaultVariantIsKnown) {
  EXPECT_EQ(canonical_theme_name(dulox_config::DuloxConfig::defaults().theme_variant), "Aurora");
}

TEST(Recortar, UnicodeWhiteSpaceOnBothEndsOnly) {
  using dulox_config::detail::recortar;
  EXPECT_EQ(recortar(""), "");
  EXPECT_EQ(recortar(" \t\n\v\f\r"), "");
  // The space between x and y survives, since trimming stops at the first other character from
  // each end.
  EXPECT_EQ(recortar("\u0085\u00a0\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000x y\u3000"), "x y");
  EXPECT_EQ(recortar("\u200bx\u180e"), "\u200bx\u180e") << "not White_Space";
  // 0xe3 0x80 are the first two of the three bytes of U+3000; incomplete, they do not count as
  // white space.
  EXPECT_EQ(recortar(" \xe3\x80"), "\xe3\x80") << "a cut sequence is kept";
  EXPECT_EQ(recortar("\xff "), "\xff");
  // Continuation bytes without a lead byte form no character, so only the plain space goes.
  EXPECT_EQ(recortar(" \x80\x80\x80\x80"), "\x80\x80\x80\x80");
}

}  // namespace
