// Secondary windows on the fake platform, with real windows and GPU: the
// commands that open and close them, what they draw, and where their keys go.
#include <gtest/gtest.h>

#include <algorithm>

#include "plat/testing/testing.hpp"
#include "runtime_fake.hpp"
#include "support.hpp"

namespace {

using namespace std::chrono_literals;
using nivora_ui::Instant;
using nivora_ui::evento::CloseWindow;
using nivora_ui::evento::OpenWindow;
using sonda::Msg;
using Runtime = nivora_ui::Runtime<sonda::App>;

// Events enter through the loop's proxy rather than by calling the runtime directly, and the
// results are read back from the runtime's own list of secondaries. Each test schedules its steps
// on the virtual clock first and then starts them with correr().
class Secundarias : public prueba::RuntimeFake {
 protected:
  // The event is captured by value because the callback runs later, when this call has returned.
  // ASSERT_TRUE leaves only the lambda, so a refused post is reported while the scheduled steps
  // after it still run.
  void enviar_en(Instant when, nivora_ui::UserEvent<Msg> event) {
    en(when, [this, event](Runtime&) { ASSERT_TRUE(loop_->create_proxy().post(event)); });
  }
  // Keeps the order of the runtime's list, so comparing the result checks the order of opening as
  // well as which windows are open.
  std::vector<std::uint64_t> ids(const Runtime& rt) {
    std::vector<std::uint64_t> out;
    for (const auto& s : rt.secondaries) out.push_back(s.id);
    return out;
  }
};

TEST_F(Secundarias, CommandsOpenFocusAndCloseByIdAndEachWindowShowsOpaqueBlack) {
  enviar_en(t0_ + 10ms, OpenWindow{"uno", 7, 200, 100});
  enviar_en(t0_ + 11ms, OpenWindow{"otra vez", 7, 50, 50});  // open already: focused, nothing made
  enviar_en(t0_ + 12ms, OpenWindow{"dos", 8, 0, 30});        // a zero side becomes 1
  // The gap after the last command leaves virtual time for both windows to draw, which the
  // `rendered` check below depends on.
  en(t0_ + 30ms, [&](Runtime& rt) {
    // Fatal on a mismatch, because the lines below index entries 0 and 1.
    ASSERT_EQ(ids(rt), (std::vector<std::uint64_t>{7, 8}));
    // Still the first title, and 200x100 below rather than 50x50: the second command for id 7
    // changed neither the title nor the size.
    EXPECT_EQ(rt.secondaries[0].window->title(), "uno");
    EXPECT_EQ(rt.secondaries[1].window->title(), "dos");
    const auto& first = rt.secondaries[0].surface.config();
    const auto& second = rt.secondaries[1].surface.config();
    EXPECT_EQ(std::pair(first.width, first.height), std::pair(200u, 100u));
    EXPECT_EQ(std::pair(second.width, second.height), std::pair(1u, 30u));
    for (auto& s : rt.secondaries) {
      ASSERT_TRUE(s.rendered.has_value()) << s.id;
      const auto pixels = rt.state->gpu.device.read_texture(s.surface.target_texture());
      // Without this check an empty read would let the pixel loop pass without comparing anything.
      ASSERT_FALSE(pixels.empty());
      // Four bytes make one pixel, hence the step of 4 and the division in the message: i = 8 is
      // reported as pixel 2. The alpha byte must be 255 for the black to be opaque.
      for (std::size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_EQ((std::array{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]}),
                  (std::array<std::uint8_t, 4>{0, 0, 0, 255}))
            << "window " << s.id << " pixel " << i / 4;
    }
  });
  // No window has id 99, so this command must change nothing; the check at 40 ms would show a
  // window lost to it.
  enviar_en(t0_ + 31ms, CloseWindow{99});
  enviar_en(t0_ + 32ms, CloseWindow{7});
  en(t0_ + 40ms, [&](Runtime& rt) { EXPECT_EQ(ids(rt), (std::vector<std::uint64_t>{8})); });
  fake_->exit_at(t0_ + 50ms);
  correr();
  // Three windows were ever made: the primary and the two secondaries; the
  // closed one is gone.
  ASSERT_EQ(fake_->windows().size(), 3u);
  // Entry 0 is the primary, so entry 1 is window 7. The fake keeps an entry after its window dies,
  // which is why the size above is still 3 while this one has expired.
  EXPECT_TRUE(fake_->windows()[1].expired());
  EXPECT_EQ(registro_.log, (std::vector<std::string>{"0 init"}));
}

TEST_F(Secundarias, BeforeThePrimaryWindowExistsOpenWindowDoesNothing) {
  // Without the resume at the start no primary window is made, so the command arrives while the
  // runtime has nothing to open a secondary with.
  preparar({.resume_at_start = false});
  // The post itself is accepted; it is the handling of the event that has no effect.
  ASSERT_TRUE(loop_->create_proxy().post(OpenWindow{"nada", 1, 100, 100}));
  fake_->exit_at(t0_ + 1ms);
  correr();
  EXPECT_TRUE(runtime_->secondaries.empty());
  EXPECT_TRUE(fake_->windows().empty());
}

// The windowing library refuses windows above 16384 pixels, which is also
// the software driver's largest texture: a device with a smaller limit, on
// the same context, stands for a GPU whose textures are smaller than the
// windows the desktop allows.
TEST_F(Secundarias, AWindowWiderThanTheLargestTextureIsDroppedWithTheSurfaceNotice) {
  // Declared outside the callbacks because it carries the original device and queue from the step
  // at 10 ms to the one at 20 ms.
  std::optional<std::pair<plat::gpu::Device, plat::gpu::Queue>> kept;
  plat::testing::StderrCapture capture;
  en(t0_ + 10ms, [&](Runtime& rt) {
    plat::gpu::Limits limits = rt.state->gpu.device.limits();
    limits.max_texture_dimension_2d = 256;
    auto small = rt.state->gpu.adapter.request_device({"pequeño", limits, plat::gpu::MemoryHints::Performance});
    ASSERT_TRUE(small) << small.error();
    // std::exchange installs the small device and queue and hands back the previous ones, so
    // `kept` ends up with the originals. The two are swapped together because a queue belongs to
    // its device.
    kept.emplace(std::exchange(rt.state->gpu.device, small->first), std::exchange(rt.state->gpu.queue, small->second));
    // The two widths sit on either side of the limit: 257 is one pixel too many, 256 just fits.
    // Both are posted after the swap, so both meet the small device.
    ASSERT_TRUE(loop_->create_proxy().post(OpenWindow{"ancha", 1, 257, 40}));
    ASSERT_TRUE(loop_->create_proxy().post(OpenWindow{"justa", 2, 256, 40}));
  });
  en(t0_ + 20ms, [&](Runtime& rt) {
    // Window 2 was opened after window 1 had failed, so one failure does not stop the commands
    // that follow.
    EXPECT_EQ(ids(rt), (std::vector<std::uint64_t>{2}));
    // The originals go back before the loop ends, so the rest of the run uses the device it
    // started with.
    rt.state->gpu.device = kept->first;
    rt.state->gpu.queue = kept->second;
  });
  fake_->exit_at(t0_ + 30ms);
  correr();
  // The whole captured text is compared, so a second notice, or one about the 256 window, would
  // fail the test too.
  EXPECT_EQ(capture.finish(),
            "open_window: no pude crear la surface: create_surface failed: Validation Error: surface configuration "
            "257x40 is empty or exceeds the device limit 256\n");
  // The count includes the refused one: its window was made before its surface failed, and was
  // then released, as the expired entry shows.
  ASSERT_EQ(fake_->windows().size(), 3u);
  EXPECT_TRUE(fake_->windows()[1].expired());
}

TEST_F(Secundarias, KeysGoToOnKeyAndTheOneModelAndACloseRequestDropsTheWindow) {
  enviar_en(t0_ + 10ms, OpenWindow{"teclas", 3, 120, 80});
  // Schedules a modifier change and a key event for the secondary window. Both are injected from
  // inside a callback because the window's id can only be read once the window exists. The inner
  // lambda copies its values, since it outlives this call.
  const auto key = [&](Instant when, plat::window::ElementState state, bool shift) {
    en(when, [=, this](Runtime& rt) {
      ASSERT_EQ(rt.secondaries.size(), 1u);
      const auto id = rt.secondaries[0].window->id();
      plat::window::ModifierState modifiers;
      modifiers.shift = shift;
      // The modifiers go first: the key event built below sets no shift of its own, so the runtime
      // has to remember the state from this event.
      fake_->window_event_at(when, id, plat::window::ev::ModifiersChanged{modifiers});
      plat::window::ev::KeyboardInput input;
      input.logical_key = plat::window::key::Character{"a"};
      input.text = "a";
      input.state = state;
      fake_->window_event_at(when, id, input);
    });
  };
  key(t0_ + 20ms, plat::window::ElementState::Pressed, true);
  // Shift is cleared before the release, so the expected entry for 30 ms says "released" without
  // "shift".
  key(t0_ + 30ms, plat::window::ElementState::Released, false);
  en(t0_ + 40ms, [&](Runtime& rt) {
    // Shift was the secondary window's own, never the primary's.
    EXPECT_FALSE(rt.state->modifiers.shift);
    // Queued for the current instant, so the window is gone well before the check at 50 ms.
    fake_->window_event_at(t0_ + 40ms, rt.secondaries[0].window->id(), plat::window::ev::CloseRequested{});
  });
  en(t0_ + 50ms, [&](Runtime& rt) {
    EXPECT_TRUE(rt.secondaries.empty());
    EXPECT_TRUE(rt.state.has_value());  // only the primary window ends the loop
  });
  fake_->exit_at(t0_ + 60ms);
  correr();
  // on_key turns each key into a Marca and update logs its text, so an entry here proves the whole
  // path from window to model. The single "init" shows that the secondary got no model of its own.
  EXPECT_EQ(registro_.log, (std::vector<std::string>{"0 init", "20 key a shift", "30 key a released"}));
}

// The contract's empty view has no targets: the test puts a tree of its own
// where the last render left the window's, before each gesture.
TEST_F(Secundarias, PressesFollowTheReducedRulesClickOnPressFlingAndDragWithClick) {
  using V = nivora_ui::View<Msg>;
  using plat::flexgrid::px;
  // Handlers return an optional message, and nullopt sends nothing.
  const auto marca = [](std::string text) { return std::optional<Msg>(sonda::msg::Marca{std::move(text)}); };
  // Boxes placed at 0, 60 and 120 cover x from 0 to 50, 60 to 110 and 120 to 170, so they never
  // overlap and each gesture hits just one.
  const auto caja = [](float x) { return V{}.absolute(x, 0).size(px(50), px(50)); };
  const auto arbol = [&] {
    return V{}
        .size(px(200), px(100))
        .child(caja(0)
                   .on_click(Msg(sonda::msg::Marca{"clic A"}))
                   .on_fling([=](bool end, float, float, float, float) { return end ? marca("fling fin") : std::nullopt; }))
        .child(caja(60)
                   .on_click_at([=](float x, float y, float, float) {
                     // The position is relative to the box: a press at (70, 20) on the box that
                     // starts at x = 60 is logged as "10,20".
                     return marca("clic B " + std::to_string(static_cast<int>(x)) + "," +
                                  std::to_string(static_cast<int>(y)));
                   })
                   .draggable_at([=](bool end, float, float, float, float) {
                     // Only the end of the drag yields a message; earlier calls stay out of the
                     // log.
                     return end ? marca("arrastre B fin") : std::nullopt;
                   }))
        .child(caja(120).on_click(Msg(sonda::msg::Marca{"clic C"})));
  };
  enviar_en(t0_ + 10ms, OpenWindow{"gestos", 5, 200, 100});
  const auto gesto = [&](Instant when, double x, double y, bool release) {
    en(when, [=, this](Runtime& rt) {
      auto& sec = rt.secondaries.at(0);
      // Uses the window's own layout and typesetter, and the size it was opened with, so that the
      // positions of the boxes match the cursor coordinates sent below.
      auto tree = nivora_ui::eventloop::redraw::montar_y_medir(*sec.layout, arbol().into_node(), *sec.typesetter, 200,
                                                               100, std::nullopt, "prueba");
      sec.rendered.emplace(std::move(tree.mounted), std::move(tree.layout));
      namespace ev = plat::window::ev;
      using plat::window::ElementState;
      const auto id = sec.window->id();
      // The button events carry no position, so the cursor has to be moved to the target first.
      fake_->window_event_at(when, id, ev::CursorMoved{0, x, y});
      fake_->window_event_at(when, id, ev::MouseInput{0, ElementState::Pressed, plat::window::MouseButton::Left});
      if (release)
        fake_->window_event_at(when, id, ev::MouseInput{0, ElementState::Released, plat::window::MouseButton::Left});
    });
  };
  // Box A has both a click and a fling handler, and the log expects only "fling fin": with a fling
  // present the plain click is not sent.
  gesto(t0_ + 20ms, 10, 10, true);
  gesto(t0_ + 30ms, 70, 20, true);
  // Never released, yet "40 clic C" is expected: a plain click fires on the press.
  gesto(t0_ + 40ms, 130, 10, false);
  fake_->exit_at(t0_ + 50ms);
  correr();
  EXPECT_EQ(registro_.log, (std::vector<std::string>{"0 init", "20 fling fin", "30 clic B 10,20", "30 arrastre B fin",
                                                     "40 clic C"}));
}

}  // namespace
