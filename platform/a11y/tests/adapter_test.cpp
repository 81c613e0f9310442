// The adapter against a real private session bus, with the accessibility bus
// launcher and registry it activates; clients are played by gdbus.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plat/a11y/adapter.hpp"
#include "plat/testing/testing.hpp"

namespace plat::a11y {
namespace {

using namespace std::chrono_literals;
using plat::testing::run_tool;
using plat::testing::ScopedEnv;

template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds limit = 30s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return pred();
}

// What the handlers saw, from the bus thread.
struct Seen {
  std::atomic<int> activated{0};
  std::atomic<int> deactivated{0};
  std::mutex mutex;
  std::vector<ActionRequest> actions;

  Handlers handlers() {
    return Handlers{
        .activated = [this] { ++activated; },
        .action = [this](ActionRequest r) {
          std::lock_guard lock(mutex);
          actions.push_back(std::move(r));
        },
        .deactivated = [this] { ++deactivated; },
    };
  }
  std::size_t action_count() {
    std::lock_guard lock(mutex);
    return actions.size();
  }
};

TreeUpdate small_tree() {
  TreeUpdate u;
  u.tree = TreeInfo{.root = 1};
  Node window;
  window.role = Role::Window;
  window.label = "Nivora";
  window.children = {1000};
  Node button;
  button.role = Role::Button;
  button.label = "Sumar";
  button.bounds = Bounds{10, 20, 110, 60};
  button.add_action(Action::Click);
  button.add_action(Action::Focus);
  u.nodes.emplace_back(1, std::move(window));
  u.nodes.emplace_back(1000, std::move(button));
  u.focus = 1;
  return u;
}

// Whether an update would build a tree now (it must not while inactive).
bool builds(Adapter& adapter) {
  bool built = false;
  const bool published = adapter.update_if_active([&] {
                                  built = true;
                                  return small_tree();
                                })
                             .has_value();
  EXPECT_EQ(published, built);
  return built;
}

TEST(Adapter, WithoutASessionBusStaysInactiveAndQuiet) {
  plat::testing::TempDir runtime;
  ScopedEnv no_bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  ScopedEnv runtime_dir("XDG_RUNTIME_DIR", runtime.path().string());
  plat::testing::StderrCapture err;
  Seen seen;
  {
    Adapter adapter("prueba", seen.handlers());
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(builds(adapter));
    EXPECT_FALSE(adapter.is_active());
  }
  EXPECT_EQ(seen.activated.load(), 0);
  EXPECT_EQ(err.finish(), "");
}

class AdapterOnSessionBus : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_OR_SKIP(plat::testing::have_tool("dbus-daemon") && plat::testing::have_tool("gdbus") &&
                        std::filesystem::exists("/usr/libexec/at-spi-bus-launcher"),
                    "dbus-daemon, gdbus and at-spi2-core are needed");
    ::chmod(runtime_.path().c_str(), 0700);
    runtime_env_.emplace("XDG_RUNTIME_DIR", runtime_.path().string());
    gsettings_env_.emplace("GSETTINGS_BACKEND", "memory");
    // The launcher and registry need no display, and must not share one with
    // the sessions of other tests.
    display_env_.emplace("DISPLAY", std::nullopt);
    auto daemon = run_tool({"dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"});
    ASSERT_EQ(daemon.exit_code, 0) << daemon.err;
    const auto newline = daemon.out.find('\n');
    ASSERT_NE(newline, std::string::npos);
    address_ = daemon.out.substr(0, newline);
    pid_ = std::stoi(daemon.out.substr(newline + 1));
    bus_env_.emplace("DBUS_SESSION_BUS_ADDRESS", address_);
  }
  void TearDown() override {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
  }

  plat::testing::ToolResult gdbus(std::vector<std::string> args) {
    std::vector<std::string> argv{"gdbus", "call", "--address", address_};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_tool(std::move(argv));
  }
  void set_enabled(bool on) {
    auto r = gdbus({"--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus", "--method",
                    "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "IsEnabled", on ? "<true>" : "<false>"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  // A call on the accessibility bus to the application `name`.
  plat::testing::ToolResult atspi(const std::string& name, const std::string& path, const std::string& method,
                                  std::vector<std::string> args = {}) {
    auto addr = gdbus({"--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus", "--method",
                       "org.a11y.Bus.GetAddress"});
    // ('unix:path=...',)
    const auto a = addr.out.find('\''), b = addr.out.rfind('\'');
    std::vector<std::string> argv{"gdbus", "call", "--address", addr.out.substr(a + 1, b - a - 1), "--dest", name,
                                  "--object-path", path, "--method", method};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_tool(std::move(argv));
  }
  // The unique names of the applications the registry lists.
  std::string registry_children() {
    return atspi("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                 "org.a11y.atspi.Accessible.GetChildren")
        .out;
  }

  plat::testing::TempDir runtime_;
  std::optional<ScopedEnv> runtime_env_, gsettings_env_, display_env_, bus_env_;
  std::string address_;
  int pid_ = -1;
};

// The unique name in "[(':1.3', '/org/a11y/atspi/accessible/root')]".
std::string first_name(const std::string& children) {
  const auto a = children.find("':");
  if (a == std::string::npos) return "";
  const auto b = children.find('\'', a + 1);
  return children.substr(a + 1, b - a - 1);
}

TEST_F(AdapterOnSessionBus, ServesTheTreeWhileEnabledAndLetsGoWhenDisabled) {
  Seen seen;
  Adapter adapter("prueba", seen.handlers());
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(adapter.is_active()) << "IsEnabled starts false";

  set_enabled(true);
  ASSERT_TRUE(eventually([&] { return seen.activated.load() == 1; })) << "activation handler";
  ASSERT_TRUE(adapter.is_active());
  auto events = adapter.update_if_active(small_tree);
  ASSERT_TRUE(events.has_value());
  EXPECT_EQ(events->changes().size(), 1u);  // the window joined the application
  std::move(*events).raise();

  std::string app;
  ASSERT_TRUE(eventually([&] { return !(app = first_name(registry_children())).empty(); }))
      << "registered with the registry: " << registry_children();
  const std::string root = "/org/a11y/atspi/accessible/root";
  const std::string button = "/org/a11y/atspi/accessible/1000";
  EXPECT_EQ(atspi(app, root, "org.freedesktop.DBus.Properties.Get", {"org.a11y.atspi.Accessible", "Name"}).out,
            "(<'prueba'>,)\n");
  EXPECT_EQ(atspi(app, root, "org.a11y.atspi.Accessible.GetRole").out, "(uint32 75,)\n");
  EXPECT_EQ(atspi(app, root, "org.a11y.atspi.Accessible.GetChildren").out,
            "([('" + app + "', objectpath '/org/a11y/atspi/accessible/1')],)\n");
  EXPECT_EQ(atspi(app, "/org/a11y/atspi/accessible/1", "org.a11y.atspi.Accessible.GetRoleName").out,
            "('frame',)\n");
  EXPECT_EQ(atspi(app, button, "org.freedesktop.DBus.Properties.Get", {"org.a11y.atspi.Accessible", "Name"}).out,
            "(<'Sumar'>,)\n");
  EXPECT_EQ(atspi(app, button, "org.a11y.atspi.Accessible.GetRole").out, "(uint32 43,)\n");
  EXPECT_EQ(atspi(app, button, "org.a11y.atspi.Component.GetExtents", {"1"}).out, "((10, 20, 100, 40),)\n");
  EXPECT_EQ(atspi(app, button, "org.a11y.atspi.Accessible.GetIndexInParent").out, "(0,)\n");
  EXPECT_EQ(atspi(app, button, "org.freedesktop.DBus.Properties.Get", {"org.a11y.atspi.Accessible", "Parent"}).out,
            "(<('" + app + "', objectpath '/org/a11y/atspi/accessible/1')>,)\n");
  EXPECT_EQ(atspi(app, button, "org.a11y.atspi.Action.GetName", {"1"}).out, "('focus',)\n");
  EXPECT_NE(atspi(app, "/org/a11y/atspi/accessible/1001", "org.a11y.atspi.Accessible.GetRole").exit_code, 0)
      << "no such node";

  EXPECT_EQ(atspi(app, button, "org.a11y.atspi.Action.DoAction", {"0"}).out, "(true,)\n");
  EXPECT_EQ(atspi(app, button, "org.a11y.atspi.Component.GrabFocus").out, "(true,)\n");
  EXPECT_EQ(atspi(app, button, "org.a11y.atspi.Action.DoAction", {"7"}).out, "(false,)\n");
  ASSERT_TRUE(eventually([&] { return seen.action_count() == 2; }));
  {
    std::lock_guard lock(seen.mutex);
    EXPECT_EQ(seen.actions[0].action, Action::Click);
    EXPECT_EQ(seen.actions[0].target, 1000u);
    EXPECT_EQ(seen.actions[1].action, Action::Focus);
    EXPECT_EQ(seen.actions[1].target, 1000u);
  }

  set_enabled(false);
  ASSERT_TRUE(eventually([&] { return seen.deactivated.load() == 1; })) << "deactivation handler";
  EXPECT_FALSE(adapter.is_active());
  EXPECT_FALSE(builds(adapter));
  EXPECT_TRUE(eventually([&] { return first_name(registry_children()).empty(); })) << "unregistered";
}

}  // namespace
}  // namespace plat::a11y
