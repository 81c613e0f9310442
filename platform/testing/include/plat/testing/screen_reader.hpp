// The screen reader of the end-to-end accessibility tests: a scenario script
// in the system's Python, on the platform's own client library (through
// python3-gi), run inside a private session bus of its own (dbus-run-session)
// where the accessibility bus and its registry start on demand. The script
// imports the shared client part, `lector_atspi` (platform/testing/lector),
// which starts the application under test and reads it as a screen reader
// does.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "plat/testing/tool.hpp"

namespace plat::testing {

// What a screen reader lacks here, "" when nothing: a display, the session
// bus tools, the accessibility bus, the client library.
[[nodiscard]] std::string screen_reader_missing();

// Runs `script` with `args`. The bus services get no display and no session
// of the test's own (the registry would otherwise share them with every
// other session on the display); the script hands the test's display to the
// application it starts. The rest of the test's environment is passed on.
[[nodiscard]] ToolResult run_screen_reader(const std::filesystem::path& script, std::vector<std::string> args);

}  // namespace plat::testing
