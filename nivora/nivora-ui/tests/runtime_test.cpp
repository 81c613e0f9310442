// The runtime on the fake platform: lifecycle, user events, touch emulation
// and the loop timers on a virtual clock. Windows and the GPU stack are real
// (SDL's offscreen driver and the software GL driver where there is no
// display).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "nivora_ui/eventloop/timers.hpp"
#include "plat/testing/testing.hpp"
#include "runtime_fake.hpp"
#include "support.hpp"

namespace {

using namespace std::chrono_literals;
using nivora_ui::Handle;
using nivora_ui::Instant;
using plat::window::ControlFlow;
using plat::window::FakePlatform;
using sonda::Msg;
using Runtime = nivora_ui::Runtime<sonda::App>;
using Loop = plat::window::EventLoop<nivora_ui::UserEvent<Msg>>;

using RuntimeFake = prueba::RuntimeFake;

TEST_F(RuntimeFake, SuspendAndResumeKeepTheModelWithoutCallingInitAgain) {
  std::uint32_t first_window = 0;
  en(t0_ + 5ms, [&](Runtime& rt) {
    // The adapter saw the window hidden; the window is shown afterwards.
    EXPECT_TRUE(rt.state->a11y->created_hidden());
    EXPECT_TRUE(rt.state->window->visible());
    first_window = rt.state->window->id();
  });
  fake_->resume_at(t0_ + 6ms);  // a second resume while resumed changes nothing
  en(t0_ + 7ms, [&](Runtime& rt) { EXPECT_EQ(rt.state->window->id(), first_window); });
  publicar_en(t0_ + 10ms, sonda::msg::Sumar{2});
  fake_->suspend_at(t0_ + 20ms);
  en(t0_ + 25ms, [&](Runtime& rt) {
    EXPECT_FALSE(rt.state.has_value());
    ASSERT_TRUE(rt.parked_model.has_value());
    EXPECT_EQ(rt.parked_model.as<sonda::Modelo>().valor, 2);
  });
  publicar_en(t0_ + 26ms, sonda::msg::Sumar{5});  // no state: lost
  fake_->resume_at(t0_ + 30ms);
  en(t0_ + 40ms, [&](Runtime& rt) {
    ASSERT_TRUE(rt.state.has_value());
    ASSERT_TRUE(rt.state->model.has_value());
    EXPECT_EQ(rt.state->model.as<sonda::Modelo>().valor, 2);
    EXPECT_FALSE(rt.parked_model.has_value());
    EXPECT_TRUE(rt.state->a11y->created_hidden());
  });
  fake_->exit_at(t0_ + 50ms);
  correr();
  EXPECT_EQ(registro_.inits, 1);
  EXPECT_EQ(registro_.log, (std::vector<std::string>{"0 init", "10 sumar 2"}));
}

TEST_F(RuntimeFake, SuspendWithoutAStateParksNothing) {
  preparar({.resume_at_start = false});
  fake_->suspend_at(t0_ + 1ms);
  en(t0_ + 2ms, [&](Runtime& rt) {
    EXPECT_FALSE(rt.state.has_value());
    EXPECT_FALSE(rt.parked_model.has_value());
    EXPECT_TRUE(rt.secondaries.empty());
  });
  fake_->exit_at(t0_ + 3ms);
  correr();
  EXPECT_EQ(registro_.inits, 0);
}

TEST_F(RuntimeFake, AMessageBeforeTheFirstResumeIsLostAndTheNextOneHandled) {
  preparar({.resume_at_start = false});
  ASSERT_TRUE(loop_->create_proxy().post(nivora_ui::evento::MsgEvent<Msg>{sonda::msg::Sumar{3}}));
  fake_->resume_at(t0_ + 10ms);
  publicar_en(t0_ + 20ms, sonda::msg::Sumar{4});
  fake_->exit_at(t0_ + 30ms);
  correr();
  EXPECT_EQ(registro_.log, (std::vector<std::string>{"10 init", "20 sumar 4"}));
}

// What the key handling does on a press of ArrowDown with Shift held.
void sostener_flecha(Runtime& rt, Instant now) {
  plat::window::ev::KeyboardInput press;
  press.logical_key = plat::window::key::Named{plat::window::NamedKey::ArrowDown};
  rt.state->held_key = nivora_ui::HeldKey{now + 600ms, press};
  rt.state->repeat_armed = false;
  rt.state->modifiers.shift = true;
}

TEST_F(RuntimeFake, AHeldKeyRepeatsAt600MsThenEvery40MsUntilItsRelease) {
  en(t0_ + 1ms, [&](Runtime& rt) { sostener_flecha(rt, t0_ + 1ms); });
  en(t0_ + 701ms, [&](Runtime& rt) { rt.state->held_key.reset(); });  // the release
  fake_->exit_at(t0_ + 2s);
  correr();
  EXPECT_EQ(registro_.log, (std::vector<std::string>{"0 init", "601 key 12 repeat shift", "641 key 12 repeat shift",
                                                     "681 key 12 repeat shift"}));
  // The loop slept until each fire instant and polled once to arm it.
  const auto& sleeps = fake_->sleeps();
  EXPECT_NE(std::find(sleeps.begin(), sleeps.end(), ControlFlow::wait_until(t0_ + 601ms)), sleeps.end());
  EXPECT_NE(std::find(sleeps.begin(), sleeps.end(), ControlFlow::wait_until(t0_ + 641ms)), sleeps.end());
  EXPECT_EQ(sleeps.back(), ControlFlow::wait());
}

TEST_F(RuntimeFake, AfterAPlatformRepeatNoSyntheticRepeatIsSent) {
  en(t0_ + 1ms, [&](Runtime& rt) {
    sostener_flecha(rt, t0_ + 1ms);
    rt.state->platform_repeats = true;
  });
  fake_->exit_at(t0_ + 2s);
  correr();
  EXPECT_EQ(registro_.log, (std::vector<std::string>{"0 init"}));
  EXPECT_EQ(fake_->sleeps().back(), ControlFlow::wait());
}

TEST_F(RuntimeFake, AReleaseQueuedWhenTheRepeatFallsDueIsHandledFirst) {
  en(t0_ + 1ms, [&](Runtime& rt) { sostener_flecha(rt, t0_ + 1ms); });
  // Arrives during the pass that arms the repeat: handled by the next pass,
  // before the repeat would be sent.
  fake_->at(t0_ + 601ms, [this](FakePlatform& loop, plat::window::LoopHandler&) {
    loop.next_pass([this](FakePlatform&, plat::window::LoopHandler&) { runtime_->state->held_key.reset(); });
  });
  fake_->exit_at(t0_ + 2s);
  correr();
  EXPECT_EQ(registro_.log, (std::vector<std::string>{"0 init"}));
}

// A held key and what lets it go: its release, named however the platform
// names it by then, or the window's loss of focus. Events are sent at the
// given milliseconds; the loop runs for two seconds.
struct Soltado {
  const char* nombre;
  std::vector<std::pair<int, plat::window::WindowEvent>> eventos;
  bool sigue_repitiendo;
};

plat::window::ev::KeyboardInput tecla_fisica(plat::window::LogicalKey key, std::optional<std::string> text,
                                             std::uint32_t physical, bool released) {
  plat::window::ev::KeyboardInput input;
  input.logical_key = std::move(key);
  input.text = std::move(text);
  input.physical_key = physical;
  input.state = released ? plat::window::ElementState::Released : plat::window::ElementState::Pressed;
  return input;
}

std::vector<std::pair<int, plat::window::WindowEvent>> pulsar_y_soltar(std::string pressed,
                                                                       plat::window::LogicalKey released,
                                                                       std::uint32_t physical,
                                                                       std::uint32_t released_physical) {
  using plat::window::key::Character;
  return {{1, tecla_fisica(Character{pressed}, pressed, physical, false)},
          {100, tecla_fisica(std::move(released), std::nullopt, released_physical, true)}};
}

class RepeticionHastaSoltar : public RuntimeFake, public ::testing::WithParamInterface<Soltado> {};

TEST_P(RepeticionHastaSoltar, EndsOnlyWithItsOwnKeyOrTheFocus) {
  for (const auto& [ms, event] : GetParam().eventos) {
    const Instant when = t0_ + std::chrono::milliseconds(ms);
    en(when, [this, when, event](Runtime& rt) { fake_->window_event_at(when, rt.state->window->id(), event); });
  }
  fake_->exit_at(t0_ + 2s);
  correr();
  const auto repeats = std::count_if(registro_.log.begin(), registro_.log.end(),
                                     [](const std::string& line) { return line.find(" repeat") != std::string::npos; });
  if (GetParam().sigue_repitiendo) {
    EXPECT_GT(repeats, 30);
  } else {
    EXPECT_EQ(repeats, 0) << ::testing::PrintToString(registro_.log);
  }
}

using plat::window::key::Character;
using plat::window::key::Unidentified;
const plat::window::ModifierState kShift{.shift = true};
INSTANTIATE_TEST_SUITE_P(Teclas, RepeticionHastaSoltar,
                         ::testing::Values(
                             // Released as the keysym without the modifiers of the press.
                             Soltado{"Interrogacion", pulsar_y_soltar("?", Character{"/"}, 56, 56), false},
                             Soltado{"Mas", pulsar_y_soltar("+", Character{"="}, 46, 46), false},
                             // Keys whose release has no name of its own: keypad, not on the keymap.
                             Soltado{"PuntoDelTecladoNumerico", pulsar_y_soltar(".", Unidentified{}, 99, 99), false},
                             Soltado{"EnieFueraDelMapa", pulsar_y_soltar("ñ", Unidentified{}, 135, 135), false},
                             // Shift+G with Shift let go first, and last.
                             Soltado{"ShiftSoltadoPrimero",
                                     {{1, plat::window::ev::ModifiersChanged{kShift}},
                                      {2, tecla_fisica(Character{"G"}, "G", 10, false)},
                                      {50, plat::window::ev::ModifiersChanged{}},
                                      {100, tecla_fisica(Character{"g"}, std::nullopt, 10, true)}},
                                     false},
                             Soltado{"ShiftSoltadoUltimo",
                                     {{1, plat::window::ev::ModifiersChanged{kShift}},
                                      {2, tecla_fisica(Character{"G"}, "G", 10, false)},
                                      {50, tecla_fisica(Character{"G"}, std::nullopt, 10, true)},
                                      {100, plat::window::ev::ModifiersChanged{}}},
                                     false},
                             // Without physical keys on either side the logical key decides.
                             Soltado{"SinTeclaFisica", pulsar_y_soltar("€", Character{"€"}, 0, 0), false},
                             // The window loses the focus with the key still down.
                             Soltado{"FocoPerdido",
                                     {{1, tecla_fisica(Character{"a"}, "a", 4, false)},
                                      {100, plat::window::ev::Focused{false}}},
                                     false},
                             // Another key's release, even one with the same name, leaves it held.
                             Soltado{"OtraTeclaFisica", pulsar_y_soltar(".", Character{"."}, 99, 55), true}),
                         [](const ::testing::TestParamInfo<Soltado>& info) { return std::string(info.param.nombre); });

TEST_F(RuntimeFake, ALongPressAndAClickDueInOnePassFireInThatOrder) {
  using nivora_ui::AnyMsg;
  en(t0_ + 1ms, [&](Runtime& rt) {
    rt.state->pending_long_press = nivora_ui::PendingLongPress{
        nivora_ui::GestureResolved{nivora_ui::GestureResolved::Message{AnyMsg(Msg(sonda::msg::Marca{"largo"}))}},
        t0_ + 501ms, {3, 4}};
    rt.state->pending_click =
        nivora_ui::PendingClick{AnyMsg(Msg(sonda::msg::Marca{"clic"})), t0_ + 501ms, {3, 4}, /*released=*/true};
  });
  en(t0_ + 600ms, [&](Runtime& rt) {
    // A long press with a position handler gets its stored point and size;
    // a click whose button is still down waits for its release.
    nivora_compositor::view::PositionFn handler([](float x, float y, float w, float h) -> nivora_ui::OptMsg {
      return AnyMsg(Msg(sonda::msg::Marca{fmt::format("en {} {} {} {}", x, y, w, h)}));
    });
    rt.state->pending_long_press = nivora_ui::PendingLongPress{
        nivora_ui::GestureResolved{nivora_ui::GestureResolved::Handler{handler, 1, 2, 30, 40}}, t0_ + 650ms, {0, 0}};
    rt.state->pending_click =
        nivora_ui::PendingClick{AnyMsg(Msg(sonda::msg::Marca{"clic sin soltar"})), t0_ + 610ms, {0, 0}, false};
  });
  fake_->exit_at(t0_ + 2s);
  correr();
  EXPECT_EQ(registro_.log, (std::vector<std::string>{"0 init", "501 largo", "501 clic", "650 en 1 2 30 40"}));
  const auto& sleeps = fake_->sleeps();
  EXPECT_NE(std::find(sleeps.begin(), sleeps.end(), ControlFlow::wait_until(t0_ + 501ms)), sleeps.end());
  // The unreleased click sets no deadline of its own.
  EXPECT_EQ(std::find(sleeps.begin(), sleeps.end(), ControlFlow::wait_until(t0_ + 610ms)), sleeps.end());
  EXPECT_EQ(sleeps.back(), ControlFlow::wait());
}

TEST_F(RuntimeFake, WithNothingPendingTheLoopSleepsUntilTheNextEvent) {
  fake_->exit_at(t0_ + 5s);
  correr();
  // The start-up pass and the first frame, then one sleep without a limit.
  EXPECT_EQ(fake_->sleeps(), (std::vector<ControlFlow>{ControlFlow::wait()}));
  EXPECT_EQ(fake_->wakeups(), 1u);
  EXPECT_EQ(fake_->redraws().size(), 1u);
}

TEST_F(RuntimeFake, EveryMessageRedrawsThePrimaryWindowOnce) {
  en(t0_ + 10ms, [&](Runtime& rt) {
    EXPECT_TRUE(rt.state->render_cache.has_value());  // the first frame's
    rt.dispatch_model(sonda::msg::Sumar{1});
    EXPECT_FALSE(rt.state->render_cache.has_value());
    EXPECT_TRUE(rt.state->previous_mounted.has_value());  // kept for the next incremental mount
  });
  publicar_en(t0_ + 10ms, sonda::msg::Sumar{1});
  fake_->exit_at(t0_ + 1s);
  correr();
  ASSERT_EQ(fake_->redraws().size(), 2u);  // the first frame, then one for both messages
  EXPECT_EQ(fake_->redraws()[1].first, t0_ + 10ms);
}

TEST_F(RuntimeFake, ClosingThePrimaryWindowEndsTheLoopWithoutTellingTheApplication) {
  en(t0_ + 10ms, [&](Runtime& rt) {
    fake_->window_event_at(t0_ + 10ms, rt.state->window->id(), plat::window::ev::CloseRequested{});
  });
  publicar_en(t0_ + 20ms, sonda::msg::Sumar{1});
  correr();
  EXPECT_EQ(fake_->now(), t0_ + 10ms);
  EXPECT_EQ(registro_.log, (std::vector<std::string>{"0 init"}));
}

TEST_F(RuntimeFake, QuitEndsTheLoopAtTheFirstOfTwoAndPostingAfterwardsFailsCleanly) {
  registro_.al_actualizar = [](const sonda::Modelo&, const Handle<Msg>& handle) { handle.quit(); };
  publicar_en(t0_ + 10ms, sonda::msg::Marca{"adios"});
  publicar_en(t0_ + 20ms, sonda::msg::Sumar{1});
  correr();
  EXPECT_EQ(registro_.log, (std::vector<std::string>{"0 init", "10 adios"}));
  // The model returned by the update that quit is still stored.
  ASSERT_TRUE(runtime_->state.has_value());
  runtime_->handle.quit();  // the loop is gone: ignored
  EXPECT_FALSE(loop_->create_proxy().post(nivora_ui::evento::Wake{}));
}

// A quit ends the loop when its event is handled, not before: whatever was
// posted ahead of it still reaches `update`, and nothing posted later does.
// The quit comes from an update (between two posted messages) or from
// outside the loop, after the messages were posted.
struct AntesDeSalir {
  const char* nombre;
  bool desde_update;
};

class AlSalir : public RuntimeFake, public ::testing::WithParamInterface<AntesDeSalir> {};

TEST_P(AlSalir, EveryMessagePostedBeforeTheQuitReachesUpdate) {
  en(t0_ + 10ms, [this](Runtime& rt) {
    auto proxy = loop_->create_proxy();
    const auto publicar = [&](Msg msg) { ASSERT_TRUE(proxy.post(nivora_ui::evento::MsgEvent<Msg>{std::move(msg)})); };
    publicar(sonda::msg::Sumar{1});
    if (GetParam().desde_update) publicar(sonda::msg::Salir{});
    publicar(sonda::msg::Sumar{2});
    publicar(sonda::msg::Marca{"ultimo"});
    if (!GetParam().desde_update) rt.handle.quit();
  });
  publicar_en(t0_ + 20ms, sonda::msg::Sumar{100});
  fake_->exit_at(t0_ + 2s);
  correr();
  std::vector<std::string> esperado{"0 init", "10 sumar 1"};
  if (GetParam().desde_update) esperado.emplace_back("10 salir");
  esperado.insert(esperado.end(), {"10 sumar 2", "10 ultimo"});
  EXPECT_EQ(registro_.log, esperado);
  EXPECT_EQ(fake_->now(), t0_ + 10ms);
  ASSERT_TRUE(runtime_->state.has_value());
  ASSERT_TRUE(runtime_->state->model.has_value());
  EXPECT_EQ(runtime_->state->model.as<sonda::Modelo>().valor, 3);
  // The runtime's own handle carries no quit flag.
  EXPECT_EQ(runtime_->handle.quit_flag, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Casos, AlSalir,
                         ::testing::Values(AntesDeSalir{"DesdeUpdate", true}, AntesDeSalir{"DesdeFuera", false}),
                         [](const ::testing::TestParamInfo<AntesDeSalir>& info) { return info.param.nombre; });

// The end of the runtime drops the model last: an application's model may
// wait in its destructor (writes still pending), and by then no window of
// the runtime, primary or secondary, may be left on screen. However the loop
// ended.
class FinDelRuntime : public RuntimeFake, public ::testing::WithParamInterface<const char*> {};

TEST_P(FinDelRuntime, TheWindowsAreGoneBeforeTheModelIsDropped) {
  const std::string como = GetParam();
  struct Visto {
    int soltados = 0;
    std::size_t ventanas_vivas = 0;  // when the model went
  };
  const auto visto = std::make_shared<Visto>();
  registro_.al_soltar = std::shared_ptr<void>(nullptr, [visto, fake = fake_](void*) {
    ++visto->soltados;
    visto->ventanas_vivas = static_cast<std::size_t>(std::count_if(
        fake->windows().begin(), fake->windows().end(), [](const auto& window) { return !window.expired(); }));
  });
  en(t0_ + 5ms, [&](Runtime&) {
    ASSERT_TRUE(loop_->create_proxy().post(nivora_ui::evento::OpenWindow{"segunda", 1, 100, 80}));
  });
  en(t0_ + 20ms, [&](Runtime& rt) {
    ASSERT_EQ(rt.secondaries.size(), 1u);
    if (como == "cierre") {
      fake_->window_event_at(t0_ + 20ms, rt.state->window->id(), plat::window::ev::CloseRequested{});
    } else if (como == "salida") {
      rt.dispatch_model(sonda::msg::Salir{});
    } else {
      fake_->suspend_at(t0_ + 20ms);
      fake_->exit_at(t0_ + 30ms);
    }
  });
  correr();
  EXPECT_EQ(fake_->windows().size(), 2u);
  EXPECT_EQ(visto->soltados, 0);
  runtime_.reset();
  EXPECT_EQ(visto->soltados, 1);
  EXPECT_EQ(visto->ventanas_vivas, 0u);
}

INSTANTIATE_TEST_SUITE_P(Finales, FinDelRuntime, ::testing::Values("cierre", "salida", "suspendido"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// A press whose release is already on its way, then an update or a frame
// slower than the repeat delay: the press is one action, and no repeat is
// sent. The release is read in the same pass as the press (queued right
// behind it) or in the pass after the slow call (it came meanwhile).
struct PulsacionLenta {
  const char* nombre;
  bool cuadro_lento;            // the frame after the press is slow, else its update
  bool soltada_en_otra_pasada;  // the release is read in the pass after the slow call
};

class TeclaConPasoLento : public RuntimeFake, public ::testing::WithParamInterface<PulsacionLenta> {};

TEST_P(TeclaConPasoLento, GivesOneActionAndNoRepeat) {
  const PulsacionLenta caso = GetParam();
  constexpr auto kLento = 700ms;
  static_assert(kLento > nivora_ui::eventloop::kRetardoRepeticion);
  plat::window::ev::KeyboardInput press;
  press.logical_key = plat::window::key::Character{"a"};
  press.text = "a";
  press.physical_key = 4;
  plat::window::ev::KeyboardInput release = press;
  release.state = plat::window::ElementState::Released;
  release.text.reset();

  bool pendiente = true;  // the slow call has not happened yet
  std::uint32_t ventana = 0;
  const auto lento = [&] {
    if (!pendiente) return;
    pendiente = false;
    fake_->advance(kLento);
    if (caso.soltada_en_otra_pasada)
      fake_->next_pass([&](FakePlatform& loop, plat::window::LoopHandler& handler) {
        handler.window_event(loop, ventana, release);
      });
  };
  bool cuadro_tras_pulsar = false;
  registro_.al_actualizar = [&](const sonda::Modelo&, const Handle<Msg>&) {
    if (!caso.cuadro_lento) lento();
    cuadro_tras_pulsar = true;
  };
  registro_.vista = [&](const sonda::Modelo&) {
    if (caso.cuadro_lento && cuadro_tras_pulsar) lento();
    return nivora_ui::View<Msg>{};
  };
  en(t0_ + 10ms, [&](Runtime& rt) {
    ventana = rt.state->window->id();
    fake_->window_event_at(t0_ + 10ms, ventana, press);
    if (!caso.soltada_en_otra_pasada) fake_->window_event_at(t0_ + 10ms, ventana, release);
  });
  fake_->exit_at(t0_ + 3s);
  correr();
  const auto contar = [&](const std::string& what) {
    return std::count_if(registro_.log.begin(), registro_.log.end(),
                         [&](const std::string& line) { return line.substr(line.find(' ') + 1) == what; });
  };
  EXPECT_FALSE(pendiente) << "the slow call never happened";
  EXPECT_EQ(contar("key a"), 1) << ::testing::PrintToString(registro_.log);
  EXPECT_EQ(contar("key a repeat"), 0) << ::testing::PrintToString(registro_.log);
  EXPECT_EQ(contar("key a released"), 1) << ::testing::PrintToString(registro_.log);
}

INSTANTIATE_TEST_SUITE_P(Casos, TeclaConPasoLento,
                         ::testing::Values(PulsacionLenta{"UpdateLentoSoltadaDetras", false, false},
                                           PulsacionLenta{"UpdateLentoSoltadaDurante", false, true},
                                           PulsacionLenta{"CuadroLentoSoltadaDetras", true, false},
                                           PulsacionLenta{"CuadroLentoSoltadaDurante", true, true}),
                         [](const ::testing::TestParamInfo<PulsacionLenta>& info) {
                           return std::string(info.param.nombre);
                         });

TEST_F(RuntimeFake, ThePeriodicThreadEndsOnceTheLoopIsGone) {
  auto sentinel = std::make_shared<int>(0);
  std::weak_ptr<int> alive = sentinel;
  registro_.al_iniciar = [&sentinel](const Handle<Msg>& handle) {
    handle.spawn_periodic(1ms, [held = std::move(sentinel)] { return Msg(sonda::msg::Tick{}); });
  };
  registro_.al_actualizar = [](const sonda::Modelo& model, const Handle<Msg>& handle) {
    if (model.ticks == 3) handle.quit();
  };
  correr();  // the fake waits in real time for the ticks
  ASSERT_TRUE(runtime_->state.has_value());
  EXPECT_GE(runtime_->state->model.as<sonda::Modelo>().ticks, 3);
  for (int i = 0; i < 200 && !alive.expired(); ++i) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(alive.expired()) << "the periodic thread still runs";

  // A periodic thread started after the loop ended ends after its first sleep.
  auto late = std::make_shared<int>(0);
  std::weak_ptr<int> late_alive = late;
  runtime_->handle.spawn_periodic(1ms, [held = std::move(late)] { return Msg(sonda::msg::Tick{}); });
  for (int i = 0; i < 200 && !late_alive.expired(); ++i) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(late_alive.expired());
}

TEST_F(RuntimeFake, OneFingerDrivesThePointer) {
  using plat::window::TouchPhase;
  const auto touch = [&](Instant when, std::uint64_t id, TouchPhase phase, double x, double y) {
    en(when, [=, this](Runtime& rt) {
      fake_->window_event_at(when, rt.state->window->id(), plat::window::ev::Touch{9, id, phase, x, y});
    });
  };
  touch(t0_ + 10ms, 7, TouchPhase::Moved, 1, 1);  // not tracked, not a start: ignored
  en(t0_ + 11ms, [](Runtime& rt) { EXPECT_EQ(rt.state->pointer, (std::pair<double, double>{0, 0})); });
  touch(t0_ + 12ms, 7, TouchPhase::Started, 10, 20);
  en(t0_ + 13ms, [](Runtime& rt) {
    EXPECT_EQ(rt.touch_pointer, 7u);
    EXPECT_EQ(rt.state->pointer, (std::pair<double, double>{10, 20}));
  });
  touch(t0_ + 14ms, 8, TouchPhase::Started, 50, 50);  // a second finger: ignored
  touch(t0_ + 15ms, 7, TouchPhase::Moved, 30, 40);
  en(t0_ + 16ms, [](Runtime& rt) {
    EXPECT_EQ(rt.touch_pointer, 7u);
    EXPECT_EQ(rt.state->pointer, (std::pair<double, double>{30, 40}));
  });
  touch(t0_ + 17ms, 7, TouchPhase::Ended, 35, 45);
  en(t0_ + 18ms, [](Runtime& rt) {
    EXPECT_FALSE(rt.touch_pointer.has_value());
    EXPECT_EQ(rt.state->pointer, (std::pair<double, double>{35, 45}));
  });
  touch(t0_ + 19ms, 8, TouchPhase::Started, 5, 6);
  fake_->suspend_at(t0_ + 20ms);  // forgets the contact
  en(t0_ + 21ms, [](Runtime& rt) { EXPECT_FALSE(rt.touch_pointer.has_value()); });
  fake_->exit_at(t0_ + 30ms);
  correr();
}

TEST_F(RuntimeFake, KeysOfThePrimaryWindowReachTheApplicationReleasesIncluded) {
  const auto key = [&](Instant when, plat::window::ElementState state) {
    en(when, [=, this](Runtime& rt) {
      plat::window::ev::KeyboardInput input;
      input.logical_key = plat::window::key::Character{"a"};
      input.text = "a";
      input.state = state;
      fake_->window_event_at(when, rt.state->window->id(), input);
    });
  };
  key(t0_ + 10ms, plat::window::ElementState::Pressed);
  key(t0_ + 20ms, plat::window::ElementState::Released);
  fake_->exit_at(t0_ + 30ms);
  correr();
  EXPECT_EQ(registro_.log, (std::vector<std::string>{"0 init", "10 key a", "20 key a released"}));
}

TEST_F(RuntimeFake, WindowCommandsWithoutAStateAreDropped) {
  preparar({.resume_at_start = false});
  const auto proxy = loop_->create_proxy();
  ASSERT_TRUE(proxy.post(nivora_ui::evento::Minimize{true}));
  ASSERT_TRUE(proxy.post(nivora_ui::evento::Fullscreen{true}));
  ASSERT_TRUE(proxy.post(nivora_ui::evento::FileDrop{"/tmp/x"}));
  ASSERT_TRUE(proxy.post(nivora_ui::A11yEvent{1, nivora_ui::A11yEvent::Deactivated{}}));
  ASSERT_TRUE(proxy.post(nivora_ui::evento::CloseWindow{4}));
  ASSERT_TRUE(proxy.post(nivora_ui::evento::Wake{}));
  fake_->exit_at(t0_ + 1ms);
  correr();
  EXPECT_TRUE(registro_.log.empty());
}

}  // namespace
