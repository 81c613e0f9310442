// The adapter against a real private session bus, with the accessibility bus
// launcher and registry it activates; clients are played by gdbus.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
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

// Plays an assistive client against an adapter that lives in the test process. The fixture starts
// a private session bus; gdbus processes then switch accessibility on, find the application
// through the registry, query its objects and invoke its actions, while the handlers record what
// reaches them. Both bus tests keep one order: enable, wait for the activation handler, publish a
// tree and raise its events, then learn the application's unique name, which later calls need as
// their destination. As all of this crosses threads and processes, results are polled up to a
// limit, not expected at once.
template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds limit = 30s) {
  // The steady clock keeps a change of the system time from stretching or cutting the wait.
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(10ms);
  }
  // One last try: the condition may have come true during the final sleep, and with a limit of
  // zero it is still tested once.
  return pred();
}

// What the handlers saw, from the bus thread.
struct Seen {
  // Atomic because the bus thread counts while the test thread polls.
  std::atomic<int> activated{0};
  std::atomic<int> deactivated{0};
  std::mutex mutex;
  // Guarded by `mutex`, in the order the handler was called.
  std::vector<ActionRequest> actions;

  // The lambdas capture `this`, so a Seen must outlive the adapter that got its handlers. The
  // tests declare it before the adapter, which is therefore destroyed first.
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
  // Takes the mutex itself, so it must not be called with the lock held: std::mutex is not
  // recursive.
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
  // Edges, not a position and a size: 110 - 10 = 100 wide and 60 - 20 = 40 high, the extents the
  // bus test expects.
  button.bounds = Bounds{10, 20, 110, 60};
  button.add_action(Action::Click);
  button.add_action(Action::Focus);
  u.nodes.emplace_back(1, std::move(window));
  u.nodes.emplace_back(1000, std::move(button));
  // With the focus on the root no focus event is raised, so publishing this as the first tree
  // yields a single change.
  u.focus = 1;
  return u;
}

// Whether an update would build a tree now (it must not while inactive).
bool builds(Adapter& adapter) {
  bool built = false;
  // The events are dropped without being raised: the question is whether the callback ran at all.
  const bool published = adapter.update_if_active([&] {
                                  built = true;
                                  return small_tree();
                                })
                             .has_value();
  // A result must come back exactly when the callback ran, whether the adapter is active or not.
  EXPECT_EQ(published, built);
  return built;
}

TEST(Adapter, WithoutASessionBusStaysInactiveAndQuiet) {
  // An empty directory, because with the address variable unset sd-bus falls back to a socket
  // named `bus` under XDG_RUNTIME_DIR, and the user's real session would answer there.
  plat::testing::TempDir runtime;
  ScopedEnv no_bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  ScopedEnv runtime_dir("XDG_RUNTIME_DIR", runtime.path().string());
  // Starts before the adapter exists, to catch what its bus thread prints while failing to
  // connect.
  plat::testing::StderrCapture err;
  Seen seen;
  {
    // The inner scope destroys the adapter before the captured output is read, so its shutdown
    // must be quiet too.
    Adapter adapter("prueba", seen.handlers());
    // A fixed pause, since there is no event to poll for when nothing should happen.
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
    // Runs before anything is started; a skip here leaves `pid_` at -1 for TearDown.
    REQUIRE_OR_SKIP(plat::testing::have_tool("dbus-daemon") && plat::testing::have_tool("gdbus") &&
                        std::filesystem::exists("/usr/libexec/at-spi-bus-launcher"),
                    "dbus-daemon, gdbus and at-spi2-core are needed");
    ::chmod(runtime_.path().c_str(), 0700);
    // Set before the daemon starts, so that it and the services it activates inherit the
    // variables. Each value sits in an optional member because it has to last beyond SetUp.
    runtime_env_.emplace("XDG_RUNTIME_DIR", runtime_.path().string());
    // The memory backend neither reads nor writes the user's stored settings, so a desktop with
    // accessibility on does not change the starting state.
    gsettings_env_.emplace("GSETTINGS_BACKEND", "memory");
    // The launcher and registry need no display, and must not share one with
    // the sessions of other tests.
    display_env_.emplace("DISPLAY", std::nullopt);
    // With --fork the command returns once the daemon is up, leaving the address on the first line
    // of its output and the pid on the second.
    auto daemon = run_tool({"dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"});
    ASSERT_EQ(daemon.exit_code, 0) << daemon.err;
    const auto newline = daemon.out.find('\n');
    ASSERT_NE(newline, std::string::npos);
    address_ = daemon.out.substr(0, newline);
    // stoi stops at the newline that ends the pid.
    pid_ = std::stoi(daemon.out.substr(newline + 1));
    // The adapter finds its bus through this variable, so it must be set before a test constructs
    // one.
    bus_env_.emplace("DBUS_SESSION_BUS_ADDRESS", address_);
  }
  void TearDown() override {
    // The check matters: TearDown also runs after a skipped or failed SetUp, and kill with -1
    // would signal every process the user may signal.
    if (pid_ > 0) ::kill(pid_, SIGTERM);
  }

  // Calls on the session bus, named by its address; the accessibility bus is another one, reached
  // through atspi().
  plat::testing::ToolResult gdbus(std::vector<std::string> args) {
    std::vector<std::string> argv{"gdbus", "call", "--address", address_};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_tool(std::move(argv));
  }
  // An ASSERT here only returns from this helper; the test itself goes on with the failure
  // recorded.
  void set_enabled(bool on) {
    // The first call to org.a11y.Bus makes the session bus start the launcher. The value is a
    // variant in GVariant text form, hence the angle brackets.
    auto r = gdbus({"--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus", "--method",
                    "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "IsEnabled", on ? "<true>" : "<false>"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  // The accessibility bus.
  std::string a11y_address() {
    auto addr = gdbus({"--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus", "--method",
                       "org.a11y.Bus.GetAddress"});
    // ('unix:path=...',)
    const auto a = addr.out.find('\''), b = addr.out.rfind('\'');
    // Cuts out what lies between the first and last quote. For ('unix:path=/x',) the quotes are at
    // 1 and 14, so 12 characters are taken from position 2.
    return addr.out.substr(a + 1, b - a - 1);
  }
  // A call on the accessibility bus to the application `name`.
  plat::testing::ToolResult atspi(const std::string& name, const std::string& path, const std::string& method,
                                  std::vector<std::string> args = {}) {
    // The address is asked for anew each time, so one call here runs two gdbus processes.
    std::vector<std::string> argv{"gdbus", "call",          "--address", a11y_address(), "--dest",
                                  name,    "--object-path", path,        "--method",     method};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_tool(std::move(argv));
  }
  // The unique names of the applications the registry lists.
  std::string registry_children() {
    // Only standard output is returned: a failed call reads as no children, and a caller that
    // polls simply tries again.
    return atspi("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                 "org.a11y.atspi.Accessible.GetChildren")
        .out;
  }

  // Declared first so that it is destroyed last, after the environment variables that point into
  // it are restored.
  plat::testing::TempDir runtime_;
  std::optional<ScopedEnv> runtime_env_, gsettings_env_, display_env_, bus_env_;
  std::string address_;
  int pid_ = -1;
};

// The unique name in "[(':1.3', '/org/a11y/atspi/accessible/root')]".
std::string first_name(const std::string& children) {
  // Unique names start with a colon, so a quote followed by one marks the first. In "[(':1.3',
  // ..." the quotes are at 2 and 7, which gives ":1.3"; an empty list has no match and gives "".
  const auto a = children.find("':");
  if (a == std::string::npos) return "";
  const auto b = children.find('\'', a + 1);
  return children.substr(a + 1, b - a - 1);
}

// One adapter taken through its whole life: idle, enabled, published, queried, acted upon and
// disabled again. The steps depend on those before them, as nothing can be queried until the
// registry lists the application.
TEST_F(AdapterOnSessionBus, ServesTheTreeWhileEnabledAndLetsGoWhenDisabled) {
  Seen seen;
  Adapter adapter("prueba", seen.handlers());
  // Long enough for an adapter that activated by mistake to show it.
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(adapter.is_active()) << "IsEnabled starts false";

  set_enabled(true);
  ASSERT_TRUE(eventually([&] { return seen.activated.load() == 1; })) << "activation handler";
  ASSERT_TRUE(adapter.is_active());
  auto events = adapter.update_if_active(small_tree);
  ASSERT_TRUE(events.has_value());
  EXPECT_EQ(events->changes().size(), 1u);  // the window joined the application
  // raise() is called on an rvalue: the events are used up by sending them.
  std::move(*events).raise();

  std::string app;
  // Registration finishes some time after activation, so the list is polled; the lambda leaves the
  // name in `app` for the calls below.
  ASSERT_TRUE(eventually([&] { return !(app = first_name(registry_children())).empty(); }))
      << "registered with the registry: " << registry_children();
  const std::string root = "/org/a11y/atspi/accessible/root";
  const std::string button = "/org/a11y/atspi/accessible/1000";
  EXPECT_EQ(atspi(app, root, "org.freedesktop.DBus.Properties.Get", {"org.a11y.atspi.Accessible", "Name"}).out,
            "(<'prueba'>,)\n");
  // 75 is the protocol's number for an application; 43, further down, is a push button.
  EXPECT_EQ(atspi(app, root, "org.a11y.atspi.Accessible.GetRole").out, "(uint32 75,)\n");
  EXPECT_EQ(atspi(app, root, "org.a11y.atspi.Accessible.GetChildren").out,
            "([('" + app + "', objectpath '/org/a11y/atspi/accessible/1')],)\n");
  EXPECT_EQ(atspi(app, "/org/a11y/atspi/accessible/1", "org.a11y.atspi.Accessible.GetRoleName").out,
            "('frame',)\n");
  EXPECT_EQ(atspi(app, button, "org.freedesktop.DBus.Properties.Get", {"org.a11y.atspi.Accessible", "Name"}).out,
            "(<'Sumar'>,)\n");
  EXPECT_EQ(atspi(app, button, "org.a11y.atspi.Accessible.GetRole").out, "(uint32 43,)\n");
  // Coordinate type 1 asks for positions relative to the window. The bounds come back as x, y,
  // width and height.
  EXPECT_EQ(atspi(app, button, "org.a11y.atspi.Component.GetExtents", {"1"}).out, "((10, 20, 100, 40),)\n");
  EXPECT_EQ(atspi(app, button, "org.a11y.atspi.Accessible.GetIndexInParent").out, "(0,)\n");
  EXPECT_EQ(atspi(app, button, "org.freedesktop.DBus.Properties.Get", {"org.a11y.atspi.Accessible", "Parent"}).out,
            "(<('" + app + "', objectpath '/org/a11y/atspi/accessible/1')>,)\n");
  EXPECT_EQ(atspi(app, button, "org.a11y.atspi.Action.GetName", {"1"}).out, "('focus',)\n");
  // Just the exit code is checked: the call must fail, whatever the error says.
  EXPECT_NE(atspi(app, "/org/a11y/atspi/accessible/1001", "org.a11y.atspi.Accessible.GetRole").exit_code, 0)
      << "no such node";

  EXPECT_EQ(atspi(app, button, "org.a11y.atspi.Action.DoAction", {"0"}).out, "(true,)\n");
  EXPECT_EQ(atspi(app, button, "org.a11y.atspi.Component.GrabFocus").out, "(true,)\n");
  // An index past the two actions is answered with false and must not reach the handler, which is
  // why two requests are awaited below, not three.
  EXPECT_EQ(atspi(app, button, "org.a11y.atspi.Action.DoAction", {"7"}).out, "(false,)\n");
  // A reply does not prove that the handler has run, so the requests are waited for. Each gdbus
  // call ends before the next starts, which fixes their order: click, then focus.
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
  // Once inactive, the adapter must not even call the builder.
  EXPECT_FALSE(builds(adapter));
  EXPECT_TRUE(eventually([&] { return first_name(registry_children()).empty(); })) << "unregistered";
}

// Window 1 with a panel 1000 holding a button 1001 and the labels 1002 and
// 1003; then, in the second tree, 1001 became a label with another name and
// no action (role, interfaces and name changed), 1002 went, 1003 moved under
// 1001 (its parent changed) and a button 1004 came.
TreeUpdate tree_before_and_after(bool after) {
  TreeUpdate u;
  u.tree = TreeInfo{.root = 1};
  // Nodes are appended in call order, and the events of a replacement follow that order, so the
  // expected text further down depends on it.
  auto add = [&](NodeId id, Role role, std::string label, std::vector<NodeId> children, bool click = false) {
    Node n;
    n.role = role;
    n.label = std::move(label);
    n.children = std::move(children);
    // The same bounds everywhere: no bounds events, and every node counts as showing.
    n.bounds = Bounds{0, 0, 10, 10};
    if (click) n.add_action(Action::Click);
    u.nodes.emplace_back(id, std::move(n));
  };
  add(1, Role::Window, "Nivora", {1000});
  if (!after) {
    add(1000, Role::GenericContainer, "", {1001, 1002, 1003});
    add(1001, Role::Button, "Sumar", {}, true);
    add(1002, Role::Label, "contador: 0", {});
    add(1003, Role::Label, "pie", {});
  } else {
    add(1000, Role::GenericContainer, "", {1001, 1004});
    // 1003 keeps its role and name; its new parent alone makes it another object.
    add(1001, Role::Label, "piso", {1003});
    add(1003, Role::Label, "pie", {});
    add(1004, Role::Button, "Restar", {}, true);
  }
  u.focus = 1;
  return u;
}

TEST_F(AdapterOnSessionBus, ClientsHearWhichObjectsToForgetAndWhatTheNewOnesAre) {
  Seen seen;
  Adapter adapter("prueba", seen.handlers());
  set_enabled(true);
  ASSERT_TRUE(eventually([&] { return seen.activated.load() == 1; })) << "activation handler";
  auto first = adapter.update_if_active([] { return tree_before_and_after(false); });
  ASSERT_TRUE(first.has_value());
  std::move(*first).raise();
  std::string app;
  ASSERT_TRUE(eventually([&] { return !(app = first_name(registry_children())).empty(); }));

  // A client listening to the application's signals on the accessibility bus.
  const auto heard = runtime_.path() / "heard";
  const auto monitor =
      plat::testing::spawn_with_environment({.argv = {"gdbus", "monitor", "--address", a11y_address(), "--dest", app},
                                             .out = plat::testing::ChildStream::to_file(heard)});
  ASSERT_TRUE(monitor.has_value());
  // Reads the whole file again each time, as the monitor is still adding to it.
  const auto text = [&] {
    std::ifstream in(heard);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // The monitor prints this once it watches the name. A tree published earlier could send its
  // signals before anybody listens.
  ASSERT_TRUE(eventually([&] { return text().find("is owned by") != std::string::npos; })) << text();

  auto second = adapter.update_if_active([] { return tree_before_and_after(true); });
  ASSERT_TRUE(second.has_value());
  std::move(*second).raise();
  // This name occurs in the last signal only. Signals from one sender arrive in order, so once it
  // is in the file the earlier ones are too.
  const std::string last = "'Restar'";
  ASSERT_TRUE(eventually([&] { return text().find(last) != std::string::npos; })) << text();
  ::kill(*monitor, SIGTERM);
  (void)plat::testing::wait_or_kill(*monitor, 10s);

  const auto ref = [&](const std::string& id) {
    return "('" + app + "', objectpath '/org/a11y/atspi/accessible/" + id + "')";
  };
  // The path is fixed to the panel 1000, the one surviving parent whose list of children changes.
  const auto children_changed = [&](const std::string& how, int index, const std::string& child) {
    return "/org/a11y/atspi/accessible/1000: org.a11y.atspi.Event.Object.ChildrenChanged ('" + how + "', " +
           std::to_string(index) + ", 0, <" + ref(child) + ">, @a{sv} {})\n";
  };
  const auto removed = [&](const std::string& id) {
    return "/org/a11y/atspi/cache: org.a11y.atspi.Cache.RemoveAccessible (" + ref(id) + ",)\n";
  };
  // Enabled, sensitive, showing, visible.
  const std::string states = "[uint32 1124073728, 0]";
  // The cache item holds the object, its application, its parent, its index there, its number of
  // children, its interfaces, then name, role and description, and last the states. Their first
  // word, 1124073728, has bits 8, 24, 25 and 30 set.
  const auto added = [&](const std::string& id, const std::string& parent, int index, int children,
                         const std::string& interfaces, const std::string& rest) {
    return "/org/a11y/atspi/cache: org.a11y.atspi.Cache.AddAccessible ((" + ref(id) + ", " + ref("root") + ", " +
           ref(parent) + ", " + std::to_string(index) + ", " + std::to_string(children) +
           ", ['org.a11y.atspi.Accessible', 'org.a11y.atspi.Component'" + interfaces + "], " + rest + ", " + states +
           "),)\n";
  };
  // Removals come first, with the indices of the old list: 0, 1 and 2, not lowered as siblings go.
  // Then come the additions in the order of the new tree. 1003 gets no "add" signal because its
  // new parent 1001 is itself a new object, whose item already counts one child.
  const std::string expected =
      children_changed("remove", 0, "1001") + removed("1001") + children_changed("remove", 1, "1002") +
      removed("1002") + children_changed("remove", 2, "1003") + removed("1003") + children_changed("add", 0, "1001") +
      added("1001", "1000", 0, 1, "", "'piso', uint32 29, ''") +
      added("1003", "1001", 0, 0, "", "'pie', uint32 29, ''") + children_changed("add", 1, "1004") +
      added("1004", "1000", 1, 0, ", 'org.a11y.atspi.Action'", "'Restar', uint32 43, ''");
  const std::string all = text();
  // Skips what the monitor prints about itself: signal lines begin with an object path, so the
  // first "/" after a newline starts them.
  const auto first_signal = all.find("\n/") + 1;
  // The whole text is compared, so an extra, missing or reordered signal fails.
  EXPECT_EQ(all.substr(first_signal), expected);
}

}  // namespace
}  // namespace plat::a11y
