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

class Traduccion : public ::testing::Test {
 protected:
  void SetUp() override {
    auto video = VideoGuard::acquire();
    REQUIRE_OR_SKIP(video.has_value(), "no display: " + (video ? std::string() : video.error()));
    video_ = *video;
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }

  static void key(Uint32 type, SDL_Keycode code, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = 5;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = code;
    e.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  static void text(const char* t) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = 5;
    std::strncpy(e.text.text, t, sizeof e.text.text - 1);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  static void editing(const char* t, int start, int length) {
    SDL_Event e{};
    e.type = SDL_TEXTEDITING;
    e.edit.windowID = 5;
    std::strncpy(e.edit.text, t, sizeof e.edit.text - 1);
    e.edit.start = start;
    e.edit.length = length;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }

  // Everything queued, translated in order.
  std::vector<WindowEvent> traducir() {
    std::vector<WindowEvent> out;
    RedrawRequests redraws;
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
      std::vector<std::pair<WindowId, WindowEvent>> some;
      sdl::translate(e, state_, redraws, some);
      for (auto& [id, ev] : some)
        if (id == 5) out.push_back(std::move(ev));
    }
    return out;
  }

  std::shared_ptr<VideoGuard> video_;
  sdl::TranslationState state_;
};

const ev::KeyboardInput& tecla(const WindowEvent& e) { return std::get<ev::KeyboardInput>(e); }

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

TEST_F(Traduccion, WithoutTextTheKeysymGivesTheCharacterUpperCasedWithShift) {
  key(SDL_KEYDOWN, SDLK_a, KMOD_LSHIFT);
  key(SDL_KEYDOWN, SDLK_c, KMOD_LCTRL);
  key(SDL_KEYDOWN, SDLK_LGUI);
  const auto out = traducir();
  std::vector<LogicalKey> keys;
  std::vector<ModifierState> mods;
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
  EXPECT_EQ(std::get<ev::ImePreedit>(std::get<ev::Ime>(out[4]).kind).cursor, std::nullopt);
}

TEST_F(Traduccion, StartingAndStoppingTextInputAreEnabledAndDisabled) {
  sdl::post_ime_state(5, true);
  sdl::post_ime_state(5, false);
  const auto out = traducir();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<ev::ImeEnabled>(std::get<ev::Ime>(out[0]).kind));
  EXPECT_TRUE(std::holds_alternative<ev::ImeDisabled>(std::get<ev::Ime>(out[1]).kind));
}

TEST(ByteOffset, CountsCharactersAsTheirBytes) {
  EXPECT_EQ(sdl::byte_offset("añb", 0), 0u);
  EXPECT_EQ(sdl::byte_offset("añb", 2), 3u);
  EXPECT_EQ(sdl::byte_offset("añb", 9), 4u);
}

}  // namespace
