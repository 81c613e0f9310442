// Tables of the input rules: the gesture thresholds and
// values, wheel conversion under the direction policy, the desktop test and
// the direction words; the key probe and the configuration watcher in child
// runs (their switches and seeding happen once per process).
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "nivora_ui/eventloop/input.hpp"
#include "nivora_ui/eventloop/partes.hpp"
#include "plat/testing/testing.hpp"
#include "support.hpp"

namespace {

using namespace std::chrono_literals;
using plat::window::NamedKey;
namespace key = plat::window::key;

// Both limits are inclusive: exactly 400 ms and exactly 16 pixels still count, and one microsecond
// or a hundredth of a pixel more does not.
TEST(Gestos, DoubleTapQualifiesWithin400MsAnd16Pixels) {
  // The base lies well above zero so that a case can also place the second tap before the first.
  const nivora_ui::Instant t{std::chrono::seconds(100)};
  const std::optional<nivora_ui::LastTap> last = nivora_ui::LastTap{t, {10, 10}};
  struct Caso {
    std::chrono::microseconds despues;
    std::pair<double, double> punto;
    bool vale;
  };
  // From x = 10, a tap at 26 is 16 pixels away and qualifies; 26.01 does not. A second tap stamped
  // 5 s before the first qualifies too: a negative wait is under the limit, not an error.
  const std::vector<Caso> casos{{400ms, {10, 10}, true},   {400001us, {10, 10}, false}, {0ms, {26, 10}, true},
                                {0ms, {26.01, 10}, false}, {-5s, {10, 10}, true}};
  for (const auto& c : casos)
    EXPECT_EQ(nivora_ui::double_tap_qualifies(last, t + c.despues, c.punto), c.vale) << c.despues.count();
  // Without an earlier tap there is nothing to pair with, even at the same instant and point.
  EXPECT_FALSE(nivora_ui::double_tap_qualifies(std::nullopt, t, {10, 10}));
}

TEST(Gestos, FlingVelocityCountsTheLast100Ms) {
  using Sample = nivora_ui::DragState::Sample;
  const nivora_ui::Instant t{std::chrono::seconds(100)};
  EXPECT_EQ(nivora_ui::compute_drag_velocity({}, t), (std::pair<float, float>{0, 0}));
  // Old samples do not count; 20 + 30 pixels over the 50 ms since the first kept.
  const std::deque<Sample> samples{{t - 300ms, 1000, 0}, {t - 50ms, 20, -10}, {t - 10ms, 30, 0}};
  // Samples hold movements, not positions, so they are summed. The one from 300 ms ago is dropped,
  // or its 1000 pixels would swamp the result; vertically, -10 + 0 over 0.05 s gives -200 pixels
  // per second.
  const auto [vx, vy] = nivora_ui::compute_drag_velocity(samples, t);
  EXPECT_FLOAT_EQ(vx, 1000);
  EXPECT_FLOAT_EQ(vy, -200);
  // Standing still for more than 100 ms before the release.
  EXPECT_EQ(nivora_ui::compute_drag_velocity({{t - 101ms, 50, 50}}, t), (std::pair<float, float>{0, 0}));
  // A lone sample taken at the release itself spans no time: the answer is zero, not a division by
  // zero.
  EXPECT_EQ(nivora_ui::compute_drag_velocity({{t, 50, 50}}, t), (std::pair<float, float>{0, 0}));
}

TEST(Gestos, PinchAndRotationValuesByPhase) {
  using plat::window::TouchPhase;
  namespace input = nivora_ui::eventloop::input;
  // Ended and Cancelled share the number 2, so whoever receives it cannot tell a finished gesture
  // from an interrupted one.
  EXPECT_EQ(input::numero_fase(TouchPhase::Started), 0);
  EXPECT_EQ(input::numero_fase(TouchPhase::Moved), 1);
  EXPECT_EQ(input::numero_fase(TouchPhase::Ended), 2);
  EXPECT_EQ(input::numero_fase(TouchPhase::Cancelled), 2);
  // A pinch is a scale factor around 1: a change of 0.5 while moving gives 1 + 0.5 = 1.5. An
  // ending phase or a NaN gives the neutral 1, which leaves the scale as it was.
  EXPECT_FLOAT_EQ(input::valor_pellizco(TouchPhase::Moved, 0.5), 1.5f);
  EXPECT_FLOAT_EQ(input::valor_pellizco(TouchPhase::Ended, 0.5), 1.0f);
  EXPECT_FLOAT_EQ(input::valor_pellizco(TouchPhase::Moved, plat::testing::kNaN), 1.0f);
  // Rotation comes in degrees and leaves in radians, 90 becoming about 1.5708; its neutral value
  // is 0, used for the starting phase and for an infinite angle.
  EXPECT_NEAR(input::valor_giro(TouchPhase::Moved, 90), 1.5708f, 1e-4);
  EXPECT_FLOAT_EQ(input::valor_giro(TouchPhase::Started, 90), 0.0f);
  EXPECT_FLOAT_EQ(input::valor_giro(TouchPhase::Moved, plat::testing::kInf), 0.0f);
}

TEST(Rueda, DeltasFollowThePolicyOfTheirDevice) {
  using plat::window::LineDelta;
  using plat::window::PixelDelta;
  using R = std::pair<float, float>;
  namespace input = nivora_ui::eventloop::input;
  // The policy is shared by the whole process, so it is saved here and put back at the end. The
  // checks between are EXPECTs, which do not leave the test early and skip the restore.
  const auto antes = nivora_entrada::politica_rueda();
  nivora_entrada::fijar_politica_rueda(false, false);
  // With both flags off, a line step only has its vertical sign turned, while pixels are also
  // divided by 20: (10, -40) becomes (0.5, 2).
  EXPECT_EQ(input::convertir_rueda(LineDelta{0, 1}), (R{0, -1}));
  EXPECT_EQ(input::convertir_rueda(PixelDelta{10, -40}), (R{0.5f, 2}));
  // The first flag belongs to line deltas: the step turns round and the pixel result stays as
  // before.
  nivora_entrada::fijar_politica_rueda(true, false);
  EXPECT_EQ(input::convertir_rueda(LineDelta{0, 1}), (R{0, 1}));
  EXPECT_EQ(input::convertir_rueda(PixelDelta{10, -40}), (R{0.5f, 2}));
  // The second flag belongs to pixel deltas and negates both axes, (0.5, 2) becoming (-0.5, -2);
  // lines are back to their unflagged result.
  nivora_entrada::fijar_politica_rueda(false, true);
  EXPECT_EQ(input::convertir_rueda(LineDelta{2, 1}), (R{2, -1}));
  EXPECT_EQ(input::convertir_rueda(PixelDelta{10, -40}), (R{-0.5f, -2}));
  // Values that are not finite become 0 on their axis, so they cannot spoil a scroll position.
  EXPECT_EQ(input::convertir_rueda(PixelDelta{plat::testing::kNaN, plat::testing::kInf}), (R{0, 0}));
  nivora_entrada::fijar_politica_rueda(antes.first, antes.second);
}

TEST(Rueda, TheDesktopAppliesTheDirectionWhenOneEntryIsTheWord) {
  using nivora_ui::rueda::escritorio_aplica_la_rueda;
  // Entries are separated by colons, trimmed (a no-break space included) and compared whole,
  // ignoring case; an empty entry does no harm. The last literal is split in two because a hex
  // escape would otherwise take the "b" as one more digit.
  const std::vector<std::pair<std::optional<std::string_view>, bool>> casos{
      {std::nullopt, false},  {"", false},           {"bresca", true},      {"GNOME: BreSca ", true},
      {"x:\u00a0bresca\t", true}, {"bresca-x", false}, {"xbresca", false},   {"KDE", false},
      {"a::bresca", true},    {"\xff" "bresca", false}};
  for (const auto& [valor, esperado] : casos) EXPECT_EQ(escritorio_aplica_la_rueda(valor), esperado) << valor.value_or("<unset>");
}

TEST(Rueda, DirectionWordsAreExactAndCaseSensitive) {
  using nivora_entrada::SentidoRueda;
  using nivora_entrada::sentido_desde_id;
  for (const char* w : {"natural", "reverso", "invertido", "invertida"}) EXPECT_EQ(sentido_desde_id(w), SentidoRueda::Natural);
  for (const char* w : {"clasico", "clásico", "directo", "no-reverso", "no_reverso"})
    EXPECT_EQ(sentido_desde_id(w), SentidoRueda::Clasico);
  // No trimming or case folding happens at this level: an unknown word gives nullopt, leaving the
  // choice to the caller.
  for (const char* w : {"Natural", " natural", "natural ", "", "reversa"}) EXPECT_EQ(sentido_desde_id(w), std::nullopt);
}

// Seeding and the watcher run once per process: checked in a child run.
TEST(Rueda, SeedingChild) {
  const char* dir = std::getenv("PRUEBA_CONFIG");
  if (dir == nullptr) GTEST_SKIP() << "run by TheConfigurationIsReadOnceAndWatched";
  nivora_ui::rueda::sembrar_politica_rueda();
  // The file says "  natural " for the mouse and "Natural" for the touchpad: the first is accepted
  // despite its spaces, the second is no known word and leaves its flag false.
  EXPECT_EQ(nivora_entrada::politica_rueda(), (std::pair<bool, bool>{true, false}));
  nivora_ui::rueda::sembrar_politica_rueda();  // nothing: one watcher
  // The desktop run needs only the check above. That check is an EXPECT, so a failure still gets
  // here and returns without waiting for the watcher.
  if (std::getenv("PRUEBA_ESCRITORIO") != nullptr) return;
  {
    // Both directions are swapped, so the awaited pair (false, true) differs from the seeded one
    // in each flag. The inner block closes the stream, and so writes the file out, before the wait
    // starts.
    std::ofstream out(std::filesystem::path(dir) / "dulox" / "config.json");
    out << R"({"entrada": {"rueda_raton": "clasico", "rueda_touchpad": "natural"}})";
  }
  // The wait ends as soon as the new policy shows; after five seconds the check below fails and
  // prints the pair it found.
  const auto limite = std::chrono::steady_clock::now() + 5s;
  while (nivora_entrada::politica_rueda() != std::pair<bool, bool>{false, true} &&
         std::chrono::steady_clock::now() < limite)
    std::this_thread::sleep_for(20ms);
  EXPECT_EQ(nivora_entrada::politica_rueda(), (std::pair<bool, bool>{false, true}));
}

TEST(Rueda, TheConfigurationIsReadOnceAndWatched) {
  plat::testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "dulox");
  {
    std::ofstream out(dir.path() / "dulox" / "config.json");
    out << R"({"entrada": {"rueda_raton": "  natural ", "rueda_touchpad": "Natural"}})";
  }
  // The test binary runs itself again with only the child test selected, which gives seeding a
  // fresh process.
  prueba::Proceso child({"/proc/self/exe", "--gtest_filter=Rueda.SeedingChild"},
                        {{"PRUEBA_CONFIG", dir.path().string()}, {"XDG_CONFIG_HOME", dir.path().string()},
                         {"XDG_CURRENT_DESKTOP", std::nullopt}});
  const auto result = child.esperar(30s);
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
}

TEST(Rueda, ADesktopThatAppliesTheDirectionWinsOverTheConfiguration) {
  plat::testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "dulox");
  {
    std::ofstream out(dir.path() / "dulox" / "config.json");
    out << R"({"entrada": {"rueda_raton": "natural"}})";
  }
  // The child expects (true, false) from the file: a desktop that applies
  // the direction makes it (false, false), so the child fails.
  prueba::Proceso child({"/proc/self/exe", "--gtest_filter=Rueda.SeedingChild"},
                        {{"PRUEBA_CONFIG", dir.path().string()}, {"PRUEBA_ESCRITORIO", "1"},
                         {"XDG_CONFIG_HOME", dir.path().string()}, {"XDG_CURRENT_DESKTOP", "KDE: bresca"}});
  const auto result = child.esperar(30s);
  EXPECT_NE(result.exit_code, 0);
  // A failing status alone could have another cause. This text is the pair the child really read,
  // since neither of its expected pairs is (false, false).
  EXPECT_NE(result.out.find("Which is: (false, false)"), std::string::npos) << result.out;
}

TEST(Sonda, ProbeChild) {
  if (std::getenv("NIVORA_DEBUG_KEY") == nullptr) GTEST_SKIP() << "run by TheKeyProbeWritesOneLinePerKey";
  plat::window::ev::KeyboardInput input;
  input.logical_key = key::Character{"a"};
  input.text = "a";
  nivora_ui::eventloop::helpers::depurar_tecla(input, {.shift = true});
  // The same event is reused as a release, now with no text and with a named key, to cover the
  // other form of each field.
  input.state = plat::window::ElementState::Released;
  input.text.reset();
  input.logical_key = key::Named{NamedKey::Tab};
  nivora_ui::eventloop::helpers::depurar_tecla(input, {});
}

TEST(Sonda, TheKeyProbeWritesOneLinePerKey) {
  // An empty value turns the probe on, just as "1" does; "0" turns it off although the variable is
  // set, so the child still runs but must write nothing.
  for (const auto& [valor, activa] : std::vector<std::pair<std::string, bool>>{{"", true}, {"1", true}, {"0", false}}) {
    prueba::Proceso child({"/proc/self/exe", "--gtest_filter=Sonda.ProbeChild"}, {{"NIVORA_DEBUG_KEY", valor}});
    const auto result = child.esperar(30s);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const auto first = result.err.find("nivora-key: t=");
    EXPECT_EQ(first != std::string::npos, activa) << valor;
    if (!activa) continue;
    const std::string line = result.err.substr(first, result.err.find('\n', first) - first);
    // The time after "t=" changes from run to run, so the comparison starts at the field after it.
    EXPECT_NE(line.find(" state=Pressed repeat=false logical=Character(\"a\") text=Some(\"a\") text_all_mods=None "
                        "mods=Some(Modifiers { shift: true, ctrl: false, alt: false, meta: false })"),
              std::string::npos)
        << line;
    // This is the child's second line, so the whole error output is searched; the Tab key is
    // written as its number, 3, not its name.
    EXPECT_NE(result.err.find("state=Released repeat=false logical=Named(3) text=None text_all_mods=None"),
              std::string::npos)
        << result.err;
  }
}

}  // namespace
