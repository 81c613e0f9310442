// What the SDL shell makes of SDL's keyboard and text events: a key press
// paired with the text queued behind it, text without a key, the input
// method's pre-edit with its cursor in bytes, and Enabled/Disabled around
// text input.
#include <gtest/gtest.h>

#include <cstring>

#include "../src/sdl_events.hpp"
#include "plat/testing/testing.hpp"
#include "plat/window/window.hpp"

namespace {

using namespace plat::window;

// Each test queues its whole sequence first and drains it with traducir() afterwards, so a key's
// text is already behind it when the key is translated. The events name window 5, an id that needs
// no real window.
class Traduccion : public ::testing::Test {
 protected:
  void SetUp() override {
    auto video = VideoGuard::acquire();
    // The conditional keeps error() from being called when acquire succeeded, whatever the macro
    // does with its message.
    REQUIRE_OR_SKIP(video.has_value(), "no display: " + (video ? std::string() : to_string(video.error())));
    video_ = *video;
    // SDL has one queue per process; events left by video start-up or by an earlier test would
    // upset the exact counts checked below.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }

  static void key(Uint32 type, SDL_Keycode code, Uint16 mod = 0, SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = 5;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = code;
    e.key.keysym.scancode = scancode;
    e.key.keysym.mod = mod;
    // SDL_PushEvent returns 1 only when the event was queued; 0 means filtered and a negative
    // value an error. A failed ASSERT leaves just this helper, and the test body goes on.
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  static void text(const char* t) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = 5;
    // strncpy fills the rest of the count with zeros, so shorter text ends properly; longer text
    // is cut, possibly inside a UTF-8 character.
    std::strncpy(e.text.text, t, sizeof e.text.text - 1);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  static void window_event(SDL_WindowEventID what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = 5;
    e.window.event = what;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  static void editing(const char* t, int start, int length) {
    SDL_Event e{};
    e.type = SDL_TEXTEDITING;
    e.edit.windowID = 5;
    std::strncpy(e.edit.text, t, sizeof e.edit.text - 1);
    // SDL counts both in characters, while the translated cursor is in bytes.
    e.edit.start = start;
    e.edit.length = length;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }

  // Everything queued, translated in order.
  std::vector<WindowEvent> traducir() {
    std::vector<WindowEvent> out;
    RedrawRequests redraws;
    SDL_Event e;
    // SDL_GETEVENT removes one event without pumping, so the platform adds nothing during the
    // drain; an empty queue ends the loop.
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
      std::vector<std::pair<WindowId, WindowEvent>> some;
      sdl::translate(e, state_, redraws, some);
      // One SDL event may give none, one or several window events, each tagged with its window.
      for (auto& [id, ev] : some)
        if (id == 5) out.push_back(std::move(ev));
    }
    return out;
  }

  // Held for the whole test, so the video subsystem outlives the queue calls.
  std::shared_ptr<VideoGuard> video_;
  // Carries what one event leaves for later ones, such as an open composition. GoogleTest builds a
  // new fixture per test, so nothing leaks between tests.
  sdl::TranslationState state_;
};

// Throws std::bad_variant_access when the event is of another kind, which GoogleTest reports as a
// failure. The reference points into `e`, so the vector must outlive it.
const ev::KeyboardInput& tecla(const WindowEvent& e) { return std::get<ev::KeyboardInput>(e); }

// Three SDL events become two: the text is folded into the press and overrides the keysym, so
// SDLK_n with "ñ" behind it is the key "ñ". The release carries no text.
TEST_F(Traduccion, AKeyPressTakesTheTextQueuedBehindIt) {
  key(SDL_KEYDOWN, SDLK_n);
  text("ñ");
  key(SDL_KEYUP, SDLK_n);
  const auto out = traducir();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(tecla(out[0]).logical_key, LogicalKey(key::Character{"ñ"}));
  EXPECT_EQ(tecla(out[0]).text, "ñ");
  EXPECT_EQ(tecla(out[1]).state, ElementState::Released);
  EXPECT_FALSE(tecla(out[1]).text.has_value());
}

// Five SDL events in, five window events out: the space is folded into its press, while "x" after
// Enter becomes a press and release pair of its own.
TEST_F(Traduccion, ANamedKeyTakesItsOwnTextOnlySoSpaceArrivesOnce) {
  key(SDL_KEYDOWN, SDLK_SPACE);
  text(" ");
  key(SDL_KEYUP, SDLK_SPACE);
  key(SDL_KEYDOWN, SDLK_RETURN);
  text("x");  // not Enter's text: it stays an event of its own
  const auto out = traducir();
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(tecla(out[0]).logical_key, LogicalKey(key::Named{NamedKey::Space}));
  EXPECT_EQ(tecla(out[0]).text, " ");
  EXPECT_EQ(tecla(out[1]).state, ElementState::Released);
  EXPECT_EQ(tecla(out[2]).logical_key, LogicalKey(key::Named{NamedKey::Enter}));
  EXPECT_EQ(tecla(out[3]).logical_key, LogicalKey(key::Character{"x"}));
  EXPECT_EQ(tecla(out[4]).state, ElementState::Released);
}

// Another thread's push (the loop's wake-up for a post) may land between a
// key and the text queued behind it: the key still takes its text, and one
// press stays one press.
TEST_F(Traduccion, AWakeUpBetweenAKeyAndItsTextLeavesOnePress) {
  // Registered types are never handed back, so the static takes just one per process even when the
  // test is repeated. It also lets the lambda use it without a capture.
  static const Uint32 wake_type = SDL_RegisterEvents(1);
  ASSERT_NE(wake_type, static_cast<Uint32>(-1));
  const auto wake = [] {
    SDL_Event e{};
    e.type = wake_type;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  };
  key(SDL_KEYDOWN, SDLK_a, 0, SDL_SCANCODE_A);
  wake();
  text("a");
  key(SDL_KEYUP, SDLK_a, 0, SDL_SCANCODE_A);
  key(SDL_KEYDOWN, SDLK_SPACE, 0, SDL_SCANCODE_SPACE);
  wake();
  // Two wake-ups in a row: the pairing has to look past more than one foreign event.
  wake();
  text(" ");
  key(SDL_KEYUP, SDLK_SPACE, 0, SDL_SCANCODE_SPACE);
  const auto out = traducir();
  // Nine SDL events give four: the three wake-ups yield nothing for window 5 and both texts join
  // their presses.
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(tecla(out[0]).logical_key, LogicalKey(key::Character{"a"}));
  EXPECT_EQ(tecla(out[0]).text, "a");
  EXPECT_EQ(tecla(out[1]).state, ElementState::Released);
  EXPECT_EQ(tecla(out[2]).logical_key, LogicalKey(key::Named{NamedKey::Space}));
  EXPECT_EQ(tecla(out[2]).state, ElementState::Pressed);
  EXPECT_EQ(tecla(out[3]).state, ElementState::Released);
}

TEST_F(Traduccion, WithoutTextTheKeysymGivesTheCharacterUpperCasedWithShift) {
  key(SDL_KEYDOWN, SDLK_a, KMOD_LSHIFT);
  key(SDL_KEYDOWN, SDLK_c, KMOD_LCTRL);
  // The event's modifier field is 0, so the expected logo state has to come from the key itself.
  key(SDL_KEYDOWN, SDLK_LGUI);
  const auto out = traducir();
  std::vector<LogicalKey> keys;
  std::vector<ModifierState> mods;
  // Modifier changes are reported among the key events, so the two kinds are collected apart and
  // their relative order is not checked.
  for (const auto& e : out) {
    if (const auto* k = std::get_if<ev::KeyboardInput>(&e)) keys.push_back(k->logical_key);
    if (const auto* m = std::get_if<ev::ModifiersChanged>(&e)) mods.push_back(m->state);
  }
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0], LogicalKey(key::Character{"A"}));
  EXPECT_EQ(keys[1], LogicalKey(key::Character{"c"}));
  EXPECT_EQ(keys[2], LogicalKey(key::Named{NamedKey::Super}));
  ASSERT_EQ(mods.size(), 3u);
  EXPECT_TRUE(mods[0].shift);
  EXPECT_TRUE(mods[1].control);
  EXPECT_TRUE(mods[2].logo);  // Super sets meta
}

TEST_F(Traduccion, TextWithoutAKeyIsACommitDuringPreeditElseAPressAndRelease) {
  text("€");
  editing("añb", 1, 2);  // characters 1..3 are bytes 1..4
  text("ñ");
  editing("", 0, 0);
  const auto out = traducir();
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(tecla(out[0]).logical_key, LogicalKey(key::Character{"€"}));
  EXPECT_EQ(tecla(out[0]).state, ElementState::Pressed);
  EXPECT_EQ(tecla(out[1]).state, ElementState::Released);
  const auto& preedit = std::get<ev::ImePreedit>(std::get<ev::Ime>(out[2]).kind);
  EXPECT_EQ(preedit.text, "añb");
  EXPECT_EQ(preedit.cursor, (std::pair<std::size_t, std::size_t>{1, 4}));
  EXPECT_EQ(std::get<ev::ImeCommit>(std::get<ev::Ime>(out[3]).kind).text, "ñ");
  // A cleared pre-edit has no cursor at all, rather than one at {0, 0}.
  EXPECT_EQ(std::get<ev::ImePreedit>(std::get<ev::Ime>(out[4]).kind).cursor, std::nullopt);
}

// The composition outlives its cleared pre-edit until a commit or a key ends it. "你" after the
// first clear is thus a commit and uses the composition up, making the next "€" a key. After the
// second clear the key "a" ends it, so the last "€" is a key too.
TEST_F(Traduccion, ACommitAfterTheClearedPreeditIsACommitAndTheNextKeyEndsTheComposition) {
  editing("ni", 2, 0);
  editing("", 0, 0);
  text("你");
  text("€");  // the composition was committed: text of its own again
  editing("x", 1, 0);
  editing("", 0, 0);  // cancelled: a key passed on ends it
  key(SDL_KEYDOWN, SDLK_a, 0, SDL_SCANCODE_A);
  key(SDL_KEYUP, SDLK_a, 0, SDL_SCANCODE_A);
  text("€");
  std::vector<std::string> seen;
  for (const auto& e : traducir()) {
    // Anything but a keyboard event must be an Ime event here, or std::get throws; pre-edits match
    // neither branch and leave no entry.
    if (const auto* k = std::get_if<ev::KeyboardInput>(&e))
      seen.push_back((k->state == ElementState::Pressed ? "press " : "release ") +
                     std::get<key::Character>(k->logical_key).text);
    else if (const auto* commit = std::get_if<ev::ImeCommit>(&std::get<ev::Ime>(e).kind))
      seen.push_back("commit " + commit->text);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"commit 你", "press €", "release €", "press a", "release a", "press €",
                                            "release €"}));
}

// A press and its release told apart by the keysym and modifiers SDL gives
// the release: the release names the key its press was.
struct Soltado {
  // Becomes part of the test's name, so it must be unique and made of ASCII letters, digits or
  // underscores.
  const char* nombre;
  SDL_Keycode code;
  SDL_Scancode scancode;
  Uint16 mod_press;
  const char* text;  // queued behind the press
  Uint16 mod_release;
};

// Traduccion already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ReleaseNaming : public Traduccion, public ::testing::WithParamInterface<Soltado> {};

// The release has no text to name it, and its keysym alone would mislead: SDLK_SLASH pressed with
// "?" behind it must be released as "?", not "/". In the case where Shift is lifted first, "G"
// must not turn into "g".
TEST_P(ReleaseNaming, AReleaseReportsTheKeyOfItsPressAndItsPhysicalKey) {
  const Soltado& c = GetParam();
  key(SDL_KEYDOWN, c.code, c.mod_press, c.scancode);
  text(c.text);
  key(SDL_KEYUP, c.code, c.mod_release, c.scancode);
  std::vector<ev::KeyboardInput> keys;
  for (auto& e : traducir())
    if (auto* k = std::get_if<ev::KeyboardInput>(&e)) keys.push_back(std::move(*k));
  ASSERT_EQ(keys.size(), 2u);
  for (const auto& k : keys) {
    EXPECT_EQ(k.logical_key, LogicalKey(key::Character{c.text}));
    EXPECT_EQ(k.physical_key, static_cast<std::uint32_t>(c.scancode));
  }
  EXPECT_EQ(keys[1].state, ElementState::Released);
  EXPECT_FALSE(keys[1].text.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Teclas, ReleaseNaming,
    ::testing::Values(Soltado{"Interrogacion", SDLK_SLASH, SDL_SCANCODE_SLASH, KMOD_LSHIFT, "?", KMOD_LSHIFT},
                      Soltado{"Mas", SDLK_EQUALS, SDL_SCANCODE_EQUALS, KMOD_LSHIFT, "+", KMOD_LSHIFT},
                      Soltado{"ShiftSoltadoPrimero", SDLK_g, SDL_SCANCODE_G, KMOD_LSHIFT, "G", KMOD_NONE},
                      Soltado{"PuntoDelTecladoNumerico", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NUM, ".",
                              KMOD_NUM},
                      // A keysym bound to a keycode SDL knows no key for.
                      Soltado{"EnieSinKeysym", SDLK_UNKNOWN, SDL_SCANCODE_INTERNATIONAL1, KMOD_NONE, "ñ", KMOD_NONE}),
    [](const ::testing::TestParamInfo<Soltado>& info) { return std::string(info.param.nombre); });

// Losing the focus forgets which text the held key produced. The press still reports "?", but the
// later release falls back to its keysym without Shift and gives "/".
TEST_F(Traduccion, AfterTheFocusIsLostAReleaseIsNamedByItsOwnKeysymAgain) {
  key(SDL_KEYDOWN, SDLK_SLASH, KMOD_LSHIFT, SDL_SCANCODE_SLASH);
  text("?");
  window_event(SDL_WINDOWEVENT_FOCUS_LOST);
  key(SDL_KEYUP, SDLK_SLASH, KMOD_NONE, SDL_SCANCODE_SLASH);
  std::vector<LogicalKey> keys;
  for (const auto& e : traducir())
    if (const auto* k = std::get_if<ev::KeyboardInput>(&e)) keys.push_back(k->logical_key);
  EXPECT_EQ(keys, (std::vector<LogicalKey>{key::Character{"?"}, key::Character{"/"}}));
}

// post_ime_state goes through the SDL queue, so these changes keep their order among the other
// events.
TEST_F(Traduccion, StartingAndStoppingTextInputAreEnabledAndDisabled) {
  sdl::post_ime_state(5, true);
  sdl::post_ime_state(5, false);
  const auto out = traducir();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<ev::ImeEnabled>(std::get<ev::Ime>(out[0]).kind));
  EXPECT_TRUE(std::holds_alternative<ev::ImeDisabled>(std::get<ev::Ime>(out[1]).kind));
}

// "ñ" takes two bytes, so two characters end at byte 1 + 2 = 3. A count past the end, 9 here,
// stops at the string's 4 bytes.
TEST(ByteOffset, CountsCharactersAsTheirBytes) {
  EXPECT_EQ(sdl::byte_offset("añb", 0), 0u);
  EXPECT_EQ(sdl::byte_offset("añb", 2), 3u);
  EXPECT_EQ(sdl::byte_offset("añb", 9), 4u);
}

}  // namespace
