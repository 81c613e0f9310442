// Outside tools (reference renderers, openssl, image comparison, ...) run
// without a shell: arguments stay a vector and are never parsed again.
// argv[0] without a slash is looked up in PATH. They run in the C.UTF-8
// locale, whatever the test's own, so that what they read and print does not
// depend on the machine's locale settings.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::testing {

struct ToolResult {
  // The exit status; 128 + signal when killed; -1 when it could not start
  // (err then says why).
  int exit_code = -1;
  std::string out;
  std::string err;
};

// How long a tool may run before it is killed. A tool stuck on the display
// (a screenshot of a window that vanished, say) then fails its test with a
// message instead of holding the whole run until ctest's own timeout.
inline constexpr std::chrono::seconds kToolTimeLimit{120};

// Runs the tool to completion, feeding it `stdin_text` and collecting both
// output streams. A tool still running after `limit` is killed: exit_code is
// then 128 + SIGKILL and err ends with a line that says so.
[[nodiscard]] ToolResult run_tool(std::vector<std::string> argv, std::string_view stdin_text = {},
                                  std::chrono::milliseconds limit = kToolTimeLimit);

// The executable `name` on PATH, absent when missing.
[[nodiscard]] std::optional<std::filesystem::path> find_tool(std::string_view name);
[[nodiscard]] bool have_tool(std::string_view name);

}  // namespace plat::testing
