/*
 * Pins down small helpers of the event loop: the timing lines and the slow-init notice on stderr,
 * and the translation of window keys and IME events into the toolkit's own types. The output tests
 * open a capture before the call and compare what finish returns, so an unwanted line fails as
 * surely as a missing one. The key tests cover both the translation to Tecla and the comparison of
 * a Tecla with a single character.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "nivora_ui/eventloop/partes.hpp"
#include "plat/testing/testing.hpp"
#include "support.hpp"

namespace {

using namespace std::chrono_literals;
using nivora_entrada::Tecla;
using nivora_entrada::TeclaNombrada;

TEST(Timing, MilestonesFollowTheVariableAtEveryCall) {
  {
    // Without the variable nothing may be written. The inner block ends this override and capture
    // before the second pair begins.
    plat::testing::ScopedEnv unset("NIVORA_TIMING", std::nullopt);
    plat::testing::StderrCapture capture;
    nivora_ui::eventloop::timing_hito("resumed:entrada");
    EXPECT_EQ(capture.finish(), "");
  }
  // An empty value counts as set: the presence of the variable turns the lines on. Both halves run
  // in one process, so a result cached at the first call would fail here.
  plat::testing::ScopedEnv empty("NIVORA_TIMING", "");
  plat::testing::StderrCapture capture;
  nivora_ui::eventloop::timing_hito("resumed:Hal-listo");
  const std::string line = capture.finish();
  ASSERT_TRUE(line.starts_with("[nivora-timing] resumed:Hal-listo epoch_ms=")) << line;
  EXPECT_TRUE(line.ends_with("\n"));
  // Reads the digits after the first equals sign. A time given in seconds would be a thousand
  // times smaller and miss the bound.
  EXPECT_GT(std::stoull(line.substr(line.find('=') + 1)), 1'600'000'000'000ull);
}

TEST(Timing, EpochMillisecondsAreWholeAndZeroBeforeTheEpoch) {
  using std::chrono::system_clock;
  // A time before the epoch is clamped, giving neither -5000 nor a huge unsigned number.
  EXPECT_EQ(nivora_ui::eventloop::epoch_ms(system_clock::time_point(-5s)), "0");
  // The extra 999 µs are cut off; rounding would give 1234568.
  EXPECT_EQ(nivora_ui::eventloop::epoch_ms(system_clock::time_point(1234567ms + 999us)), "1234567");
}

TEST(Timing, TheFirstPresentMilestoneIsWrittenOncePerProcess) {
  plat::testing::ScopedEnv set("NIVORA_TIMING", "1");
  plat::testing::StderrCapture capture;
  nivora_ui::eventloop::timing_primer_present();
  nivora_ui::eventloop::timing_primer_present();
  const std::string text = capture.finish();
  // Another test of this process may have presented a frame already.
  EXPECT_LE(std::count(text.begin(), text.end(), '\n'), 1);
}

TEST(SlowInit, TheNoticeNamesTheTimeWhenTheThresholdIsReached) {
  struct Case {
    double ms;
    double umbral;
    std::string notice;
  };
  const std::string tail =
      " ms antes del primer cuadro — corre DENTRO de `resumed`, con la ventana ya creada, así que eso es la ventana "
      "congelada (ver COMPUTO-FUERA-DEL-HILO-UI.md)\n";
  // The threshold is inclusive: 100 against 100 warns and 99.9 does not. 150.4 is printed as 150.
  // A threshold of zero or below turns the notice off, even at 5000 ms.
  for (const Case& c : std::vector<Case>{{150.4, 100, "nivora: init tardó 150" + tail},
                                         {100, 100, "nivora: init tardó 100" + tail},
                                         {99.9, 100, ""},
                                         {5000, 0, ""},
                                         {5000, -1, ""}}) {
    plat::testing::StderrCapture capture;
    nivora_ui::eventloop::avisar_init_lento(c.ms, c.umbral);
    EXPECT_EQ(capture.finish(), c.notice) << c.ms << " " << c.umbral;
  }
}

// Leaves the other fields at their defaults, so the cases differ in the logical key alone.
plat::window::ev::KeyboardInput tecla(plat::window::LogicalKey key) {
  plat::window::ev::KeyboardInput input;
  input.logical_key = std::move(key);
  return input;
}

TEST(TeclaDeVentana, NamesTheKeysTheToolkitKnowsAndOtherForTheRest) {
  using plat::window::NamedKey;
  namespace key = plat::window::key;
  struct Case {
    plat::window::LogicalKey platform;
    Tecla expected;
  };
  // F12 still has a name of its own while F13 falls to Other, as do dead and unidentified keys.
  // Characters keep their case: "A" stays "A", and folding is left to key_is_char.
  for (const Case& c : std::vector<Case>{
           {key::Named{NamedKey::Space}, TeclaNombrada::Space},
           {key::Named{NamedKey::Enter}, TeclaNombrada::Enter},
           {key::Named{NamedKey::ArrowRight}, TeclaNombrada::ArrowRight},
           {key::Named{NamedKey::Meta}, TeclaNombrada::Meta},
           {key::Named{NamedKey::F12}, TeclaNombrada::F12},
           {key::Named{NamedKey::F13}, TeclaNombrada::Other},
           {key::Named{NamedKey::Super}, TeclaNombrada::Other},
           {key::Named{NamedKey::AltGraph}, TeclaNombrada::Other},
           {key::Dead{U'´'}, TeclaNombrada::Other},
           {key::Unidentified{}, TeclaNombrada::Other},
           {key::Character{"A"}, Tecla::caracter_de("A")},
           {key::Character{"ñ"}, Tecla::caracter_de("ñ")},
       })
    EXPECT_EQ(nivora_ui::tecla_de_ventana(tecla(c.platform)), c.expected);
  // The numbers are pinned, so inserting or reordering a named key ahead of these shows up here.
  EXPECT_EQ(nivora_entrada::numero(TeclaNombrada::Space), 4);
  EXPECT_EQ(nivora_entrada::numero(TeclaNombrada::F12), 31);
  EXPECT_EQ(nivora_entrada::numero(TeclaNombrada::Other), 32);
}

TEST(KeyIsChar, FoldsOnlyAsciiLetters) {
  using nivora_ui::eventloop::helpers::key_is_char;
  EXPECT_TRUE(key_is_char(Tecla::caracter_de("A"), U'a'));
  EXPECT_TRUE(key_is_char(Tecla::caracter_de("A"), U'A'));
  // Only the first character of the text is compared, so "cosa" matches C.
  EXPECT_TRUE(key_is_char(Tecla::caracter_de("cosa"), U'C'));
  EXPECT_FALSE(key_is_char(Tecla::caracter_de("ç"), U'c'));
  EXPECT_TRUE(key_is_char(Tecla::caracter_de("ç"), U'ç'));
  // Empty text has no first character to match, and a named key has no text at all.
  EXPECT_FALSE(key_is_char(Tecla::caracter_de(""), U'c'));
  EXPECT_FALSE(key_is_char(TeclaNombrada::Enter, U'c'));
}

// Broken UTF-8 never reads as the character it imitates: an overlong form, an
// encoded surrogate and a truncated sequence all read as U+FFFD.
TEST(KeyIsChar, BrokenUtf8MatchesNothingButTheReplacementCharacter) {
  using nivora_ui::eventloop::helpers::key_is_char;
  struct Case {
    const char* what;
    std::string text;
    char32_t imitated;
  };
  // C1 B1 carries the payload bits 1 and 31 hex, which join to 71 hex, the letter q; E0 80 AF
  // gives 2F, the slash, in the same way. The lone C3 must not be taken for the code point of the
  // same number.
  for (const Case& c : std::vector<Case>{
           {"overlong q", "\xC1\xB1", U'q'},
           {"overlong slash in three bytes", "\xE0\x80\xAF", U'/'},
           {"surrogate", "\xED\xA0\x80", char32_t{0xD800}},
           {"truncated n with tilde", "\xC3", U'\u00C3'},
           {"truncated euro sign", "\xE2\x82", U'\u20AC'},
       }) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(key_is_char(Tecla::caracter_de(c.text), c.imitated));
    EXPECT_TRUE(key_is_char(Tecla::caracter_de(c.text), U'\uFFFD'));
  }
}

TEST(ImeDeVentana, IsOneToOne) {
  namespace ev = plat::window::ev;
  namespace ime = nivora_entrada::ime;
  using nivora_ui::eventloop::ime_de_ventana;
  EXPECT_EQ(ime_de_ventana(ev::ImeEnabled{}), nivora_entrada::ImeEvent(ime::Enabled{}));
  // The text and the pair must both pass through unchanged, with the positions not recounted.
  EXPECT_EQ(ime_de_ventana(ev::ImePreedit{"ña", std::pair<std::size_t, std::size_t>{0, 2}}),
            nivora_entrada::ImeEvent(ime::Preedit{"ña", std::pair<std::size_t, std::size_t>{0, 2}}));
  EXPECT_EQ(ime_de_ventana(ev::ImeCommit{"x"}), nivora_entrada::ImeEvent(ime::Commit{"x"}));
  EXPECT_EQ(ime_de_ventana(ev::ImeDisabled{}), nivora_entrada::ImeEvent(ime::Disabled{}));
}

}  // namespace
