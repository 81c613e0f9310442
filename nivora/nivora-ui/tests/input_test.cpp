// Keys, pointer presses and gestures, hit caches and wheel routing of the
// primary window, driven on the fake platform with a view of known nodes.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "nivora_ui/eventloop/input.hpp"
#include "runtime_fake.hpp"

namespace prueba {
namespace {

using namespace std::chrono_literals;
using plat::flexgrid::px;
using plat::window::ElementState;
using plat::window::MouseButton;
using sonda::Msg;
namespace ev = plat::window::ev;

// The text given here is what the log shows after the milliseconds, so the expected lists below
// name nodes by it.
Msg marca(std::string texto) { return Msg(sonda::msg::Marca{std::move(texto)}); }

// Nodes at fixed places of a 400 × 400 root:
//   clic     (0, 0) 100 × 50    on_click, hover background, pointer enter/leave
//   otro     (200, 0) 100 × 50  on_click, hover background, enter
//   foco 1/2 (0, 100), (100, 100) 50 × 50 focus ids 1 and 2
//   largo    (300, 100) 100 × 100 long press and a click
//   doble    (300, 200) 100 × 100 exclusive double tap and a click
//   rueda    (0, 200) 200 × 100 scroll and pinch handlers
//   arrastre (200, 300) 100 × 100 drag with payload 7; destino (0, 300) 100 × 100 drop
nivora_ui::View<Msg> vista_de_prueba(const sonda::Modelo&) {
  using V = nivora_ui::View<Msg>;
  // Absolute placement keeps each box where the table above puts it, whatever its siblings are.
  const auto caja = [](float x, float y, float w, float h) { return V{}.absolute(x, y).size(px(w), px(h)); };
  return V{}.size(px(400), px(400)).children(
      caja(0, 0, 100, 50).on_click(marca("clic")).hover_background({1, 0, 0, 1}).on_pointer_leave(marca("sale clic")),
      caja(200, 0, 100, 50).on_click(marca("otro")).hover_background({0, 1, 0, 1}).on_pointer_enter(marca("entra otro")),
      caja(0, 100, 50, 50).focus_id(1), caja(100, 100, 50, 50).focus_id(2),
      caja(300, 100, 100, 100).on_long_press(marca("largo")).on_click(marca("clic largo")),
      caja(300, 200, 100, 100).on_double_tap(marca("doble")).double_tap_exclusive().on_click(marca("clic doble")),
      caja(0, 200, 200, 100)
          .on_scroll([](float dx, float dy) -> std::optional<Msg> { return marca(fmt::format("scroll {} {}", dx, dy)); })
          .on_scale([](std::uint8_t phase, float f, float, float) -> std::optional<Msg> {
            // Three decimals are enough to tell one wheel step down, 1/1.1 or 0.909, from a factor
            // of 1.
            return marca(fmt::format("zoom {} {:.3f}", phase, f));
          }),
      caja(200, 300, 100, 100).drag_payload(7).on_drag([](bool end, float dx, float dy) -> std::optional<Msg> {
        // The flag prints as true or false and tells the closing call from the moves before it.
        return marca(fmt::format("drag {} {} {}", end, dx, dy));
      }),
      caja(0, 300, 100, 100).on_drop([](std::uint64_t p) -> std::optional<Msg> { return marca(fmt::format("drop {}", p)); }));
}

// Tests queue their input at offsets from t0_, set an exit time and then call correr, which plays
// the queue; the log is compared afterwards. Log lines start with the milliseconds since t0_.
class Entrada : public RuntimeFake {
 protected:
  void SetUp() override {
    RuntimeFake::SetUp();
    registro_.vista = vista_de_prueba;
  }
  // The window id is known only once the runtime is up, so the event is built now, copied into the
  // callback, and handed to the platform from there at the same instant.
  void enviar(Instant when, plat::window::WindowEvent event) {
    en(when, [=, this](Runtime& rt) { fake_->window_event_at(when, rt.state->window->id(), event); });
  }
  void mover(Instant when, double x, double y) { enviar(when, ev::CursorMoved{0, x, y}); }
  void boton(Instant when, ElementState s, MouseButton b = MouseButton::Left) { enviar(when, ev::MouseInput{0, s, b}); }
  // Takes 2 ms in all, so a click started at 100 is logged at 102. The move comes first because
  // the button events carry no position.
  void clic(Instant when, double x, double y) {
    mover(when, x, y);
    boton(when + 1ms, ElementState::Pressed);
    boton(when + 2ms, ElementState::Released);
  }
  // The text is passed apart from the logical key, and stays empty unless the caller gives it.
  void tecla(Instant when, plat::window::LogicalKey key, std::optional<std::string> text = std::nullopt) {
    ev::KeyboardInput input;
    input.logical_key = std::move(key);
    input.text = std::move(text);
    enviar(when, input);
  }
  // Drops the start-up line, so that the expected lists hold only what the input caused.
  std::vector<std::string> registrado() const {
    std::vector<std::string> out;
    for (const auto& line : registro_.log)
      if (line != "0 init") out.push_back(line);
    return out;
  }
};

TEST_F(Entrada, AClickArrivesOnReleaseAndAMovePastSixPixelsCancelsIt) {
  clic(t0_ + 100ms, 10, 10);
  // Exactly 6 pixels keeps the click; 6.01 drops it.
  mover(t0_ + 200ms, 10, 10);
  // From 10 to 16 is exactly 6 pixels. The limit is inclusive, so the release at 203 still clicks.
  boton(t0_ + 201ms, ElementState::Pressed);
  mover(t0_ + 202ms, 16, 10);
  boton(t0_ + 203ms, ElementState::Released);
  mover(t0_ + 300ms, 10, 10);
  boton(t0_ + 301ms, ElementState::Pressed);
  // Just past the limit: the release at 303 lands on the same node, yet sends nothing.
  mover(t0_ + 302ms, 16.01, 10);
  boton(t0_ + 303ms, ElementState::Released);
  fake_->exit_at(t0_ + 1s);
  correr();
  EXPECT_EQ(registrado(), (std::vector<std::string>{"102 clic", "203 clic"}));
}

TEST_F(Entrada, HoverChangesApplyTheLeaveMessageBeforeTheEnterMessage) {
  // The first move enters a node that has a leave message but no enter message, so nothing is
  // logged at 100.
  mover(t0_ + 100ms, 10, 10);
  // This one move crosses from one node to the other. Both messages carry the time 200, so their
  // order in the list is what is tested.
  mover(t0_ + 200ms, 210, 10);
  fake_->exit_at(t0_ + 1s);
  correr();
  EXPECT_EQ(registrado(), (std::vector<std::string>{"200 sale clic", "200 entra otro"}));
}

TEST_F(Entrada, ALongPressFiresAt500MsUnlessReleasedOrMovedPastEightPixels) {
  // The hold starts at the press, so 101 + 500 gives the 601 in the log. The release at 700 adds
  // no click, since the 8 pixel move had passed the click's limit of 6.
  mover(t0_ + 100ms, 310, 110);
  boton(t0_ + 101ms, ElementState::Pressed);
  mover(t0_ + 300ms, 318, 110);  // exactly 8: kept, but the click (6) is dropped
  boton(t0_ + 700ms, ElementState::Released);
  mover(t0_ + 800ms, 310, 110);
  boton(t0_ + 801ms, ElementState::Pressed);
  // The press was at 801, so the hold is 1 ms short of firing and the release counts as a plain
  // click.
  boton(t0_ + 1300ms, ElementState::Released);  // at 499 ms
  mover(t0_ + 1400ms, 310, 110);
  boton(t0_ + 1401ms, ElementState::Pressed);
  // Beyond both limits, 8 for the hold and 6 for the click, so the third press logs nothing, even
  // though it lasts 599 ms.
  mover(t0_ + 1402ms, 319, 110);  // 9 pixels
  boton(t0_ + 2000ms, ElementState::Released);
  fake_->exit_at(t0_ + 3s);
  correr();
  EXPECT_EQ(registrado(), (std::vector<std::string>{"601 largo", "1300 clic largo"}));
}

TEST_F(Entrada, AnExclusiveDoubleTapYieldsOnlyTheDoubleTapAndSlowTapsTwoDelayedClicks) {
  // The first tap cannot send its click at once, because an exclusive double tap has to wait and
  // see whether a second press follows.
  clic(t0_ + 100ms, 310, 210);
  clic(t0_ + 400ms, 310, 210);  // 300 ms later: a double tap
  clic(t0_ + 1000ms, 310, 210);
  clic(t0_ + 1500ms, 310, 210);  // 500 ms later: two clicks
  fake_->exit_at(t0_ + 3s);
  correr();
  // The double tap is sent on the second press, at 401, not on its release. A single tap is sent
  // 400 ms after its press: 1001 gives 1401 and 1501 gives 1901. The fourth tap comes after the
  // third has expired, so it starts a wait of its own.
  EXPECT_EQ(registrado(), (std::vector<std::string>{"401 doble", "1401 clic doble", "1901 clic doble"}));
}

TEST_F(Entrada, TabCyclesTheFocusAndWithoutFocusableNodesReachesTheApplication) {
  const plat::window::LogicalKey tab = plat::window::key::Named{plat::window::NamedKey::Tab};
  // With nothing focused, Tab goes to the first id; the third Tab wraps from 2 back to 1.
  tecla(t0_ + 100ms, tab, "\t");
  en(t0_ + 101ms, [](Runtime& rt) { EXPECT_EQ(rt.state->focus, 1u); });
  tecla(t0_ + 200ms, tab, "\t");
  en(t0_ + 201ms, [](Runtime& rt) { EXPECT_EQ(rt.state->focus, 2u); });
  tecla(t0_ + 300ms, tab, "\t");
  en(t0_ + 301ms, [](Runtime& rt) { EXPECT_EQ(rt.state->focus, 1u); });
  // Shift reverses the direction, so from 1 the focus wraps back to 2. Shift is not released
  // afterwards, which is why the last log line still ends in shift.
  enviar(t0_ + 400ms, ev::ModifiersChanged{{.shift = true}});
  tecla(t0_ + 401ms, tab, "\t");
  en(t0_ + 402ms, [](Runtime& rt) { EXPECT_EQ(rt.state->focus, 2u); });
  // Swapping the view changes nothing by itself. The message posted 1 ms later causes an update,
  // and the tree built after it has no focusable nodes.
  en(t0_ + 500ms, [this](Runtime&) { registro_.vista = nullptr; });
  publicar_en(t0_ + 501ms, marca("sin foco"));
  tecla(t0_ + 600ms, tab, "\t");
  fake_->exit_at(t0_ + 1s);
  correr();
  // The four earlier Tabs are absent because moving the focus consumed them. The log writes the
  // Tab key as 3.
  EXPECT_EQ(registrado(), (std::vector<std::string>{"501 sin foco", "600 key 3 shift"}));
}

TEST_F(Entrada, WheelEventsAfterAnUpdateAreSummedAndDeliveredAfterTheNextFrame) {
  mover(t0_ + 100ms, 50, 250);
  en(t0_ + 200ms, [&](Runtime& rt) {
    // Drops the hit data before queuing the wheel events, so they find no tree to act on and have
    // to be held until a frame has been made.
    rt.state->invalidar_render();
    const auto id = rt.state->window->id();
    for (int i = 0; i < 3; ++i)
      fake_->window_event_at(t0_ + 200ms, id, ev::MouseWheel{0, plat::window::LineDelta{0, 1}, plat::window::TouchPhase::Moved});
    fake_->window_event_at(t0_ + 200ms, id, ev::MouseWheel{0, plat::window::PixelDelta{10, -40}, plat::window::TouchPhase::Moved});
  });
  fake_->exit_at(t0_ + 1s);
  correr();
  // Twenty pixels count as one line. Horizontally 10 / 20 gives 0.5; vertically 3 lines less 40 /
  // 20 leave 1, which the handler receives with its sign reversed, as -1. A single call shows that
  // the four events were merged.
  EXPECT_EQ(registrado(), (std::vector<std::string>{"200 scroll 0.5 -1"}));
}

TEST_F(Entrada, CtrlWheelZoomsOverAPinchTarget) {
  mover(t0_ + 100ms, 50, 250);
  // Control turns the wheel into zoom for a node with a pinch handler; that node's scroll handler
  // stays silent throughout.
  enviar(t0_ + 150ms, ev::ModifiersChanged{{.control = true}});
  enviar(t0_ + 200ms, ev::MouseWheel{0, plat::window::LineDelta{0, -1}, plat::window::TouchPhase::Moved});
  enviar(t0_ + 300ms, ev::MouseWheel{0, plat::window::LineDelta{0, 2}, plat::window::TouchPhase::Moved});
  enviar(t0_ + 400ms, ev::PinchGesture{0, 0.25, plat::window::TouchPhase::Moved});
  enviar(t0_ + 500ms, ev::PinchGesture{0, 0.25, plat::window::TouchPhase::Ended});
  fake_->exit_at(t0_ + 1s);
  correr();
  // Each wheel line multiplies by 1.1, so -1 gives 1/1.1 = 0.909 and 2 gives 1.1 × 1.1 = 1.210. A
  // pinch adds its delta to 1, hence 1.250. The closing call has phase 2 and a factor of 1,
  // whatever delta came with it.
  EXPECT_EQ(registrado(), (std::vector<std::string>{"200 zoom 1 0.909", "300 zoom 1 1.210", "400 zoom 1 1.250",
                                                    "500 zoom 2 1.000"}));
}

TEST_F(Entrada, ADragWithPayloadDropsBeforeItsEndCall) {
  mover(t0_ + 100ms, 250, 350);
  boton(t0_ + 101ms, ElementState::Pressed);
  // This point lies between the source and the target. The source goes on receiving the drag after
  // the pointer has left its box.
  mover(t0_ + 150ms, 150, 350);
  mover(t0_ + 160ms, 50, 350);
  boton(t0_ + 200ms, ElementState::Released);
  fake_->exit_at(t0_ + 1s);
  correr();
  // Offsets are measured from the previous move, not from the press, so both moves give -100. On
  // release the target receives the payload first, and then the source gets its closing call with
  // zero offsets.
  EXPECT_EQ(registrado(),
            (std::vector<std::string>{"150 drag false -100 0", "160 drag false -100 0", "200 drop 7", "200 drag true 0 0"}));
}

TEST_F(Entrada, APressRightAfterAnUpdateHitsWhatTheNextFrameShows) {
  // The update moves the clickable node; the press comes before any frame.
  registro_.vista = [](const sonda::Modelo& m) {
    using V = nivora_ui::View<Msg>;
    // The node jumps from x 0 to x 200 once the value is positive, so a press at 210 hits it only
    // in the new tree.
    return V{}.size(px(400), px(400)).child(
        V{}.absolute(m.valor > 0 ? 200.0f : 0.0f, 0).size(px(50), px(50)).on_click(marca("movido")));
  };
  en(t0_ + 100ms, [this](Runtime& rt) {
    (void)rt;
    ASSERT_TRUE(loop_->create_proxy().post(nivora_ui::evento::MsgEvent<Msg>{Msg(sonda::msg::Sumar{1})}));
  });
  en(t0_ + 101ms, [this](Runtime& rt) {
    // Makes sure that no hit data is left from a frame drawn since the message. The move, press
    // and release then share one instant, which leaves no room for a frame between them.
    rt.state->invalidar_render();
    const auto id = rt.state->window->id();
    fake_->window_event_at(t0_ + 101ms, id, ev::CursorMoved{0, 210, 10});
    fake_->window_event_at(t0_ + 101ms, id, ev::MouseInput{0, ElementState::Pressed, MouseButton::Left});
    fake_->window_event_at(t0_ + 101ms, id, ev::MouseInput{0, ElementState::Released, MouseButton::Left});
  });
  fake_->exit_at(t0_ + 1s);
  correr();
  EXPECT_EQ(registrado(), (std::vector<std::string>{"100 sumar 1", "101 movido"}));
}

TEST_F(Entrada, WithAnOverlayShownPointerInputNeverReachesTheMainTree) {
  // No overlay view is set, so the fixture's own one is shown. Without it this input would log a
  // click, the leave message of the first node and a scroll.
  registro_.con_overlay = true;
  clic(t0_ + 100ms, 10, 10);
  mover(t0_ + 200ms, 50, 250);
  enviar(t0_ + 201ms, ev::MouseWheel{0, plat::window::LineDelta{0, 1}, plat::window::TouchPhase::Moved});
  fake_->exit_at(t0_ + 1s);
  correr();
  EXPECT_EQ(registrado(), std::vector<std::string>{});
}

// A frame hands its hit data over with the index of each tree it asked the
// hover of, so the first move after it already walks culled. Every answer
// taken through the cache must still be that of a plain walk of the same
// tree, across transforms, clips and over layers: first for the main tree,
// then for an overlay shown by the next frame.
TEST_F(Entrada, TheHitDataOfAFrameAnswerAsAPlainWalkOfItsTree) {
  namespace hit = nivora_compositor::render::hit;
  namespace input = nivora_ui::eventloop::input;
  using V = nivora_ui::View<Msg>;
  using plat::geom::Affine;
  const auto caja = [](float x, float y, float w, float h) {
    return V{}.absolute(x, y).size(px(w), px(h)).hover_background({1, 1, 1, 0.2f});
  };
  // Subtrees whose boxes the index must get right: a child outside its
  // parent, a clip, a rotation and a scale with children sticking out, a
  // fractional translation and an over layer under an ordinary node.
  const auto enredado = [caja](float dx) {
    // The over-layer child covers (220, 270) to (260, 310), and the last sibling starts at that
    // same corner with a height of 30. In the 40 × 30 overlap, layer order and sibling order
    // disagree about which is on top. The clipped child sticks out too: only 20 × 20 of its 60 ×
    // 60 lies inside the clip.
    return V{}
        .size(px(400), px(400))
        .children(
            caja(dx + 10, 10, 40, 40).child(caja(100, 10, 30, 30).cursor(nivora_compositor::view::CursorKind::Pointer)),
            caja(dx + 60, 60, 50, 50).clip().child(caja(30, 30, 60, 60).on_click(marca("recortado"))),
            caja(dx + 150, 20, 80, 40).transform(Affine::rotate(0.4)).child(caja(70, 30, 40, 40)),
            caja(dx + 20, 200, 40, 40)
                .transform(Affine::scale(2))
                .child(caja(30, 30, 20, 20).on_pointer_move_at([](float, float, float, float) -> std::optional<Msg> {
                  // The handler only has to exist for a hit question to find it, so it sends
                  // nothing.
                  return std::nullopt;
                })),
            caja(dx + 250, 150, 60, 60).translate_fraction(0.5, 0.25),
            caja(dx + 200, 250, 100, 100)
                .child(caja(20, 20, 40, 40).over_layer().cursor(nivora_compositor::view::CursorKind::Text)),
            caja(dx + 220, 270, 120, 30).on_click(marca("encima")));
  };
  registro_.vista = [enredado](const sonda::Modelo&) { return enredado(0); };
  // Shifted by 15 pixels from the main tree, so that an index belonging to the other tree would
  // give different answers.
  registro_.overlay = [enredado](const sonda::Modelo&) { return enredado(15); };
  hit::HitQuestions todas;
  // Asks all the questions at once, so a kind of question added to the count is covered without a
  // change here.
  for (std::size_t q = 0; q < hit::kHitQuestionCount; ++q) todas = todas.with(static_cast<hit::HitQuestion>(q));
  int comparadas = 0;
  const auto comparar = [&](const nivora_ui::RenderCache& cache) {
    const input::Arbol arbol = input::arbol_de(cache);
    // The step is exact in binary, so each axis has 165 samples, 27225 points for each tree. The
    // range passes the 400 pixel root by 5 on each side to include misses.
    for (float y = -5; y <= 405; y += 2.5f)
      for (float x = -5; x <= 405; x += 2.5f) {
        const hit::HitAnswers cached = arbol.preguntar(x, y, todas);
        const hit::HitAnswers plain = hit::hit_test_questions(arbol.mounted, arbol.layout, x, y, todas);
        for (std::size_t q = 0; q < hit::kHitQuestionCount; ++q) {
          const auto question = static_cast<hit::HitQuestion>(q);
          // A mismatch leaves the lambda at once, so one bad index reports a single point and not
          // thousands.
          ASSERT_EQ(cached[question], plain[question]) << "question " << q << " at " << x << "," << y;
          // Counts only the answers that hold a value, because two empty answers compare equal and
          // would prove nothing.
          comparadas += plain[question].has_value();
        }
      }
  };
  en(t0_ + 100ms, [&](Runtime& rt) {
    ASSERT_TRUE(rt.state->render_cache.has_value());
    ASSERT_FALSE(rt.state->render_cache->overlay.has_value());
    comparar(*rt.state->render_cache);
    // The overlay is switched on only after the main tree has been compared. Dropping the old data
    // and asking for a redraw gives the next callback a cache built with both trees.
    registro_.con_overlay = true;
    rt.state->invalidar_render();
    rt.state->window->request_redraw();
  });
  en(t0_ + 200ms, [&](Runtime& rt) {
    ASSERT_TRUE(rt.state->render_cache.has_value());
    ASSERT_TRUE(rt.state->render_cache->overlay.has_value());
    comparar(*rt.state->render_cache);
  });
  fake_->exit_at(t0_ + 1s);
  correr();
  EXPECT_GT(comparadas, 10'000);  // the trees were hit, not missed
}

TEST_F(Entrada, BadInputCrashesNothingAndNoNaNReachesAHandler) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  mover(t0_ + 100ms, 50, 250);
  // The whole move is discarded, including its finite y of 3, so the pointer checked at 130 is
  // still where the first move left it.
  mover(t0_ + 110ms, nan, 3);
  mover(t0_ + 120ms, inf, -inf);
  en(t0_ + 130ms, [](Runtime& rt) { EXPECT_EQ(rt.state->pointer, (std::pair<double, double>{50, 250})); });
  // The bad horizontal part becomes 0 while the good vertical part survives, which gives "scroll 0
  // -1".
  enviar(t0_ + 140ms, ev::MouseWheel{0, plat::window::LineDelta{std::numeric_limits<float>::quiet_NaN(), 1},
                                      plat::window::TouchPhase::Moved});
  // With neither part usable no scroll is sent: the second log line is already the pinch at 160.
  enviar(t0_ + 150ms, ev::MouseWheel{0, plat::window::PixelDelta{inf, nan}, plat::window::TouchPhase::Moved});
  // A factor that is not a number is replaced by 1, a zoom that changes nothing.
  enviar(t0_ + 160ms, ev::PinchGesture{0, nan, plat::window::TouchPhase::Moved});
  boton(t0_ + 170ms, ElementState::Released);  // a release without a press
  // Events for a window no window has are not the primary window's.
  en(t0_ + 180ms, [this](Runtime& rt) {
    fake_->window_event_at(t0_ + 180ms, rt.state->window->id() + 999, ev::MouseInput{0, ElementState::Pressed, MouseButton::Left});
  });
  // Ten thousand events queued in one turn of the loop.
  en(t0_ + 200ms, [this](Runtime& rt) {
    const auto id = rt.state->window->id();
    for (int i = 0; i < 10000; ++i) {
      // Sweeps x from 0 to 399 twenty-five times along the row of the scroll node. The hundred
      // wheel events among the moves come at x 0, 100, 200 and 300, so some of them fall outside
      // that node.
      fake_->window_event_at(t0_ + 200ms, id, ev::CursorMoved{0, static_cast<double>(i % 400), 250});
      if (i % 100 == 0)
        fake_->window_event_at(t0_ + 200ms, id, ev::MouseWheel{0, plat::window::LineDelta{0, 1}, plat::window::TouchPhase::Moved});
    }
  });
  fake_->exit_at(t0_ + 1s);
  correr();
  const auto log = registrado();
  for (const auto& line : log) EXPECT_EQ(line.find("nan"), std::string::npos) << line;
  // Stops the test here if the log is short, since the next lines index into it. Lines after the
  // second are not pinned.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], "140 scroll 0 -1");
  EXPECT_EQ(log[1], "160 zoom 1 1.000");
}

}  // namespace
}  // namespace prueba

namespace prueba {
namespace {

TEST_F(Entrada, DraggingAcrossASelectableTextSelectsItAndCtrlCCopiesInsteadOfReachingTheApplication) {
  registro_.vista = [](const sonda::Modelo&) {
    using V = nivora_ui::View<Msg>;
    return V{}.size(px(400), px(400)).child(V{}.absolute(0, 0).size(px(300), px(40)).selectable(9).text_aligned(
        "texto para copiar", 24, {1, 1, 1, 1}, nivora_text::TextAlign::Start));
  };
  mover(t0_ + 100ms, 1, 20);
  boton(t0_ + 101ms, ElementState::Pressed);
  en(t0_ + 102ms, [](Runtime& rt) {
    // The check comes first because the lines after it read through the optional; on failure it
    // leaves this callback only, and the loop runs on.
    ASSERT_TRUE(rt.state->selection.has_value());
    EXPECT_TRUE(rt.state->selection->dragging);
    EXPECT_EQ(rt.state->selection->key, 9u);
  });
  mover(t0_ + 150ms, 299, 20);
  boton(t0_ + 200ms, ElementState::Released);
  en(t0_ + 201ms, [](Runtime& rt) {
    ASSERT_TRUE(rt.state->selection.has_value());
    EXPECT_FALSE(rt.state->selection->dragging);
    const auto range = rt.state->selection->selection.text_range();
    EXPECT_EQ(range.start, 0u);
    // The text has 17 characters, all ASCII, so the range 0 to 17 covers it whole. It must outlast
    // the release, which ends the drag but not the selection.
    EXPECT_EQ(range.end, 17u);
  });
  enviar(t0_ + 300ms, ev::ModifiersChanged{{.control = true}});
  tecla(t0_ + 301ms, plat::window::key::Character{"c"}, "c");
  // Control is still held. Only the copy shortcut is taken, so this key reaches the application
  // and shows that the missing "c" was consumed.
  tecla(t0_ + 302ms, plat::window::key::Character{"x"}, "x");
  fake_->exit_at(t0_ + 1s);
  correr();
  EXPECT_EQ(registrado(), (std::vector<std::string>{"302 key x"}));
}

// An update (a tick, the previous key's message) drops the hit data until
// the next frame; the moves of a selection drag, Tab and Ctrl+C arriving
// before that frame still act on the tree instead of being lost or reaching
// the application.
TEST_F(Entrada, SelectionMovesTabAndCtrlCRightAfterAnUpdateActOnWhatTheNextFrameShows) {
  registro_.vista = [](const sonda::Modelo&) {
    using V = nivora_ui::View<Msg>;
    const auto caja = [](float x, float y) { return V{}.absolute(x, y).size(px(50), px(50)); };
    return V{}.size(px(400), px(400)).children(
        V{}.absolute(0, 0).size(px(300), px(40)).selectable(9).text_aligned("texto para copiar", 24, {1, 1, 1, 1},
                                                                             nivora_text::TextAlign::Start),
        caja(0, 100).focus_id(1), caja(100, 100).focus_id(2));
  };
  // Each event comes right after the hit data was dropped.
  const auto sin_cache = [this](Instant when, plat::window::WindowEvent event) {
    // The event is queued for the same instant as the invalidation, so it is handled before a new
    // frame can restore the hit data.
    en(when, [=, this](Runtime& rt) {
      rt.state->invalidar_render();
      fake_->window_event_at(when, rt.state->window->id(), event);
    });
  };
  // Only builds the event, unlike the fixture's tecla, which sends it straight away and leaves no
  // chance to drop the hit data first.
  const auto pulsar = [](plat::window::LogicalKey key, std::optional<std::string> text) {
    ev::KeyboardInput input;
    input.logical_key = std::move(key);
    input.text = std::move(text);
    return input;
  };
  const plat::window::LogicalKey tab = plat::window::key::Named{plat::window::NamedKey::Tab};
  mover(t0_ + 100ms, 1, 20);
  boton(t0_ + 101ms, ElementState::Pressed);
  // If this move were lost, the selection would stay at the press position and the end checked at
  // 201 would not be 17.
  sin_cache(t0_ + 150ms, ev::CursorMoved{0, 299, 20});
  boton(t0_ + 200ms, ElementState::Released);
  en(t0_ + 201ms, [](Runtime& rt) {
    ASSERT_TRUE(rt.state->selection.has_value());
    EXPECT_EQ(rt.state->selection->selection.text_range().end, 17u);
  });
  sin_cache(t0_ + 300ms, pulsar(tab, "\t"));
  en(t0_ + 301ms, [](Runtime& rt) { EXPECT_EQ(rt.state->focus, 1u); });
  enviar(t0_ + 400ms, ev::ModifiersChanged{{.shift = true}});
  // Going back from 1 wraps to 2, so a lost key, which would leave the focus at 1, is told apart
  // from a handled one.
  sin_cache(t0_ + 401ms, pulsar(tab, "\t"));
  en(t0_ + 402ms, [](Runtime& rt) { EXPECT_EQ(rt.state->focus, 2u); });
  // The event carries the whole modifier state, so naming Control alone also releases the Shift
  // set at 400.
  enviar(t0_ + 500ms, ev::ModifiersChanged{{.control = true}});
  sin_cache(t0_ + 501ms, pulsar(plat::window::key::Character{"c"}, "c"));
  tecla(t0_ + 502ms, plat::window::key::Character{"x"}, "x");
  fake_->exit_at(t0_ + 1s);
  correr();
  // Either Tab or the "c" would appear here if the lack of hit data had let it through to the
  // application.
  EXPECT_EQ(registrado(), (std::vector<std::string>{"502 key x"}));
}

}  // namespace
}  // namespace prueba
