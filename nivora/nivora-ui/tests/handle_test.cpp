/*
 * Exercises the two handles that need no running event loop: an inert one, which drops the work
 * given to it and only raises a quit flag, and a lifted one, which passes each message to a
 * callback. Contador is the smallest application type here, and serves the compile-time concept
 * checks and the file-drop call.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "nivora_ui/nivora_ui.hpp"

namespace {

using namespace std::chrono_literals;
using nivora_ui::Handle;

struct Contador {
  using Msg = int;
  struct Model {
    int valor = 0;
  };
  static std::string_view title() { return "contador"; }
  static Model init(const Handle<Msg>&) { return {}; }
  static Model update(Model model, Msg msg, const Handle<Msg>&) { return {model.valor + msg}; }
  static nivora_ui::View<Msg> view(const Model&) { return {}; }
  static std::optional<nivora_ui::View<Msg>> view_overlay(const Model&) { return std::nullopt; }
  static std::optional<Msg> on_key(const Model&, const nivora_ui::KeyEvent&) { return 1; }
  static std::optional<Msg> on_ime(const Model&, const nivora_ui::ImeEvent&) { return std::nullopt; }
};
static_assert(nivora_ui::App<Contador>);
// Contador has no file-drop handler, so the concept is false, yet on_file_drop must still compile
// for it and give a false result.
static_assert(!nivora_ui::HandlesFileDrop<Contador>);

TEST(Handle, InertSendsNothingAndStartsNoThread) {
  auto flag = std::make_shared<std::atomic<bool>>(false);
  const auto handle = Handle<int>::inert(flag);
  bool called = false;
  handle.spawn_periodic(1ms, [&] {
    called = true;
    return 1;
  });
  // Twenty periods long, so that a thread started by mistake would have had time to set the flag.
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(called);
  handle.quit();
  EXPECT_TRUE(flag->load());
  EXPECT_FALSE(nivora_ui::on_file_drop<Contador>(Contador::Model{}, "/tmp/x"));
}

TEST(Handle, LiftedDeliversEachProducedMessage) {
  int received = 0;
  // Shared so that the detached thread, which runs until the process ends,
  // never outlives what it writes to.
  auto state = std::make_shared<std::pair<std::mutex, int>>();
  const auto handle = Handle<int>::lifted([state](int msg) {
    std::lock_guard lock(state->first);
    state->second += msg;
  });
  handle.spawn_periodic(1ms, [] { return 2; });
  // Ends early once three messages of 2 have added up to 6; otherwise it gives up after 2000
  // sleeps.
  for (int i = 0; i < 2000 && received < 6; ++i) {
    std::this_thread::sleep_for(1ms);
    std::lock_guard lock(state->first);
    received = state->second;
  }
  EXPECT_GE(received, 6);
}

}  // namespace
