/*
 * Checks whether the machine has what an AT-SPI client script needs, and runs such a Python script
 * in a D-Bus session of its own. The check returns an empty string when it finds nothing missing,
 * otherwise the reason. The run changes this process's environment through guards, because
 * run_tool builds the child's environment from it; the guards undo the changes on return.
 */
#include "plat/testing/screen_reader.hpp"

#include <cstdlib>
#include <iterator>
#include <optional>

#include "plat/testing/environment.hpp"
#include "plat/testing/paths.hpp"
#include "plat/testing/temp_dir.hpp"

namespace plat::testing {
namespace {

// The client library comes with the system's Python.
constexpr const char* kPython = "/usr/bin/python3";

}  // namespace

std::string screen_reader_missing() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return "needs an X display (run under xvfb-run)";
  if (!have_tool("dbus-run-session") || !have_tool("gdbus") ||
      !std::filesystem::exists("/usr/libexec/at-spi-bus-launcher"))
    return "needs dbus-run-session, gdbus and at-spi2-core (scripts/setup)";
  if (run_tool({kPython, "-c", "import gi; gi.require_version('Atspi', '2.0')"}).exit_code != 0)
    return "needs python3-gi and gir1.2-atspi-2.0 (scripts/setup)";
  return "";
}

ToolResult run_screen_reader(const std::filesystem::path& script, std::vector<std::string> args) {
  // Declared before the guards, so it is destroyed after them: the folder goes only once
  // XDG_RUNTIME_DIR no longer names it.
  TempDir runtime("lector");
  std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all);
  const char* display = std::getenv("DISPLAY");
  const ScopedEnv runtime_dir("XDG_RUNTIME_DIR", runtime.path().string());
  const ScopedEnv settings("GSETTINGS_BACKEND", "memory");
  const ScopedEnv no_bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  // The script gets the display under this name only, since the next guard removes DISPLAY. The
  // order matters: `display` points into the environment and has to be copied before that.
  const ScopedEnv app_display("LECTOR_DISPLAY", std::string(display ? display : ""));
  const ScopedEnv no_display("DISPLAY", std::nullopt);
  const ScopedEnv client_part("PYTHONPATH", (project_source_dir() / "platform" / "testing" / "lector").string());
  std::vector<std::string> argv{"dbus-run-session", "--", kPython, script.string()};
  argv.insert(argv.end(), std::make_move_iterator(args.begin()), std::make_move_iterator(args.end()));
  return run_tool(std::move(argv));
}

}  // namespace plat::testing
