// The program under test started beside the test, without a shell, with the
// test's environment edited (some variables set, some unset), optionally in a
// working folder of its own and with its output streams sent where the test
// reads them. Unlike run_tool, the test goes on while the child runs: it
// drives the child's window, then waits for the end.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plat::testing {

// Each entry sets `first` to the value, or unsets it when the value is absent;
// every other variable of the test's environment is passed on unchanged.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Where one of the child's standard streams goes.
struct ChildStream {
  enum class Kind : std::uint8_t { Inherited, File, Closed, Descriptor };
  Kind kind = Kind::Inherited;
  std::filesystem::path file;  // Kind::File: created or emptied, mode 0600
  int descriptor = -1;         // Kind::Descriptor: one of the test's, close-on-exec

  [[nodiscard]] static ChildStream to_file(std::filesystem::path file);
  [[nodiscard]] static ChildStream closed();
  [[nodiscard]] static ChildStream to_descriptor(int descriptor);
};

struct ChildSpec {
  std::vector<std::string> argv;  // argv[0] without a slash is looked up in PATH
  EnvironmentChanges environment;
  std::optional<std::filesystem::path> working_folder;
  ChildStream out;
  ChildStream err;
};

struct SpawnError {
  std::string program;
  int code = 0;  // the errno value
};
[[nodiscard]] std::string to_string(const SpawnError& error);

// The child's process id; the caller waits for it (wait_or_kill).
[[nodiscard]] std::expected<pid_t, SpawnError> spawn_with_environment(ChildSpec spec);

// Waits for the child to end and returns its wait status; a child still
// running after `limit` is killed and reaped, and the answer is then absent.
[[nodiscard]] std::optional<int> wait_or_kill(pid_t pid, std::chrono::milliseconds limit);

}  // namespace plat::testing
