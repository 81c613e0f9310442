// The runtime of the probe application on the fake platform, for the tests
// of the lifecycle, the timers and the redraw.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "plat/window/fake.hpp"
#include "sonda.hpp"

namespace prueba {

using nivora_ui::Instant;
using plat::window::FakePlatform;
using Runtime = nivora_ui::Runtime<sonda::App>;
using Loop = plat::window::EventLoop<nivora_ui::UserEvent<sonda::Msg>>;

// Each test queues steps on a virtual clock at offsets from t0_, then correr() runs the loop to
// its end, and the log and state are checked afterwards.
class RuntimeFake : public ::testing::Test {
 protected:
  void SetUp() override { preparar({}); }
  // registro_ is declared after runtime_ and so destroyed before it; clearing the global first
  // keeps it from dangling while the runtime goes.
  void TearDown() override { sonda::registro = nullptr; }

  // A second call replaces the loop, the runtime and the record, so steps, hooks and proxies must
  // be set up after it.
  void preparar(FakePlatform::Options options) {
    auto fake = std::make_unique<FakePlatform>(options);
    fake_ = fake.get();
    loop_.emplace(std::move(fake));
    runtime_.emplace(nivora_ui::Handle<sonda::Msg>::proxy(loop_->create_proxy()));
    registro_ = sonda::Registro{};
    registro_.inicio = fake_->start();
    registro_.reloj = [fake = fake_] { return fake->now(); };
    sonda::registro = &registro_;
    t0_ = fake_->start();
  }

  // Runs a step at `when` with the runtime at hand.
  void en(Instant when, std::function<void(Runtime&)> step) {
    fake_->at(when, [this, step = std::move(step)](FakePlatform&, plat::window::LoopHandler&) { step(*runtime_); });
  }
  // Posts from inside a step, so the message enters the queue at `when`, not when the test is
  // being set up.
  void publicar_en(Instant when, sonda::Msg msg) {
    en(when, [this, msg](Runtime&) {
      ASSERT_TRUE(loop_->create_proxy().post(nivora_ui::evento::MsgEvent<sonda::Msg>{msg}));
    });
  }
  void correr() {
    auto ran = loop_->run_app(*runtime_);
    ASSERT_TRUE(ran) << ran.error();
  }
  nivora_ui::RuntimeState<sonda::App>& estado() {
    EXPECT_TRUE(runtime_->state.has_value());
    return *runtime_->state;
  }

  // Owned by loop_, valid until preparar() replaces it.
  FakePlatform* fake_ = nullptr;
  std::optional<Loop> loop_;
  std::optional<Runtime> runtime_;
  sonda::Registro registro_;
  Instant t0_{};
};

}  // namespace prueba
