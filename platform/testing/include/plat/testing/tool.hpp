// Outside tools (reference renderers, openssl, image comparison, ...) run
// without a shell: arguments stay a vector and are never parsed again.
// argv[0] without a slash is looked up in PATH.
#pragma once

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

// Runs the tool to completion, feeding it `stdin_text` and collecting both
// output streams.
[[nodiscard]] ToolResult run_tool(std::vector<std::string> argv, std::string_view stdin_text = {});

// The executable `name` on PATH, absent when missing.
[[nodiscard]] std::optional<std::filesystem::path> find_tool(std::string_view name);
[[nodiscard]] bool have_tool(std::string_view name);

}  // namespace plat::testing
