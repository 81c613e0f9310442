/*
 * Starts a child through posix_spawnp and later reaps it by polling. spawn_with_environment turns
 * the spec into environment and argument arrays, queues the folder and stream changes as file
 * actions, and returns the pid or an error number. The caller then passes that pid to
 * wait_or_kill, because nothing in the spawning path reaps the child.
 */
#include "plat/testing/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <thread>

extern char** environ;

namespace plat::testing {

namespace {

// Changed names are left out of the copy and set ones appended afterwards, so inheriting LANG=C
// and setting LANG to de yields only LANG=de.
std::vector<std::string> edited_environment(const EnvironmentChanges& changes) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view e(*entry);
    const std::string_view name = e.substr(0, e.find('='));
    bool changed = false;
    for (const auto& [key, value] : changes) changed = changed || key == name;
    if (!changed) env.emplace_back(e);
  }
  for (const auto& [key, value] : changes)
    if (value) env.push_back(key + "=" + *value);
  return env;
}

void direct(posix_spawn_file_actions_t& actions, int stream, const ChildStream& to) {
  switch (to.kind) {
    case ChildStream::Kind::Inherited: break;
    case ChildStream::Kind::File:
      posix_spawn_file_actions_addopen(&actions, stream, to.file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      break;
    case ChildStream::Kind::Closed: posix_spawn_file_actions_addclose(&actions, stream); break;
    // dup2 leaves close-on-exec off the copy, so the stream survives the exec while the test's own
    // descriptor does not.
    case ChildStream::Kind::Descriptor: posix_spawn_file_actions_adddup2(&actions, to.descriptor, stream); break;
  }
}

}  // namespace

ChildStream ChildStream::to_file(std::filesystem::path file) { return {.kind = Kind::File, .file = std::move(file)}; }

ChildStream ChildStream::closed() { return {.kind = Kind::Closed}; }

ChildStream ChildStream::to_descriptor(int descriptor) { return {.kind = Kind::Descriptor, .descriptor = descriptor}; }

std::string to_string(const SpawnError& error) {
  return "cannot start " + error.program + ": " + std::strerror(error.code);
}

std::expected<pid_t, SpawnError> spawn_with_environment(ChildSpec spec) {
  if (spec.argv.empty()) return std::unexpected(SpawnError{.program = "(no program)", .code = EINVAL});
  std::vector<std::string> env = edited_environment(spec.environment);
  std::vector<char*> envp;
  // These pointers refer into env's strings, so env must stay unmodified until the spawn call
  // returns.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> args;
  for (std::string& a : spec.argv) args.push_back(a.data());
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the order added: the folder changes first, so a relative output file is
  // created inside it.
  if (spec.working_folder) posix_spawn_file_actions_addchdir_np(&actions, spec.working_folder->c_str());
  direct(actions, STDOUT_FILENO, spec.out);
  direct(actions, STDERR_FILENO, spec.err);
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself instead of setting errno.
  if (spawned != 0) return std::unexpected(SpawnError{.program = spec.argv[0], .code = spawned});
  return pid;
}

std::optional<int> wait_or_kill(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  // WNOHANG yields 0 while the child runs; polling before checking the clock lets an already ended
  // child report its status even with a zero limit.
  while (::waitpid(pid, &status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() > end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status;
}

}  // namespace plat::testing
