/*
 * Looks programs up on PATH and runs one to its end, feeding it text and collecting its two output
 * streams. run_tool resolves the name with find_tool, spawns the program on three pipes, and
 * serves them all from one poll loop until both outputs close or the time limit passes; then it
 * reaps the child. Errors before the child runs come back as text in `err`, with exit_code left at
 * its initial value. SIGPIPE is ignored for the whole process during the loop and restored after
 * it.
 */
#include "plat/testing/tool.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

extern char** environ;

namespace plat::testing {

namespace {

// Both ends close on exec; the child's copies are made by dup2.
bool make_pipe(std::array<int, 2>& fds) { return ::pipe2(fds.data(), O_CLOEXEC) == 0; }

// The -1 marks the descriptor as closed, so that a repeated call does nothing and poll skips its
// entry.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The test's environment with the locale pinned to C.UTF-8: a tool reads
// UTF-8 arguments and writes the output a test parses the same way on every
// machine, with or without LANG (a fresh system often has none, and then
// tools refuse or escape every non-ASCII byte).
std::vector<std::string> tool_environment() {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view e(*entry);
    // LANG and the other LC_ variables may stay, as LC_ALL overrides them. LANGUAGE has to go
    // because gettext can pick its message language from it.
    if (!e.starts_with("LC_ALL=") && !e.starts_with("LANGUAGE=")) env.emplace_back(e);
  }
  env.emplace_back("LC_ALL=C.UTF-8");
  return env;
}

}  // namespace

// A name with a slash is taken as a path and not searched for. Otherwise the first match in PATH
// order wins, and empty entries are skipped rather than read as the current folder.
std::optional<std::filesystem::path> find_tool(std::string_view name) {
  if (name.find('/') != std::string_view::npos) {
    const std::filesystem::path p(name);
    if (::access(p.c_str(), X_OK) == 0) return p;
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
  while (true) {
    const std::size_t colon = dirs.find(':');
    // Without a further colon this takes all that is left, so "/usr/bin:/bin" gives "/usr/bin",
    // then "/bin", and the loop ends after trying the last one.
    const std::string_view dir = dirs.substr(0, colon);
    if (!dir.empty()) {
      const std::filesystem::path p = std::filesystem::path(dir) / name;
      std::error_code ec;
      // Folders usually have the execute bit too, so access alone would accept one.
      if (::access(p.c_str(), X_OK) == 0 && !std::filesystem::is_directory(p, ec)) return p;
    }
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

bool have_tool(std::string_view name) { return find_tool(name).has_value(); }

ToolResult run_tool(std::vector<std::string> argv, std::string_view stdin_text, std::chrono::milliseconds limit) {
  ToolResult result;
  if (argv.empty()) {
    result.err = "run_tool: no program given";
    return result;
  }
  const auto program = find_tool(argv[0]);
  if (!program) {
    result.err = "run_tool: " + argv[0] + " not found on PATH";
    return result;
  }
  std::array<int, 2> in{-1, -1}, out{-1, -1}, err{-1, -1};
  if (!make_pipe(in) || !make_pipe(out) || !make_pipe(err)) {
    result.err = std::string("run_tool: pipe: ") + std::strerror(errno);
    for (int* fd : {&in[0], &in[1], &out[0], &out[1], &err[0], &err[1]}) close_fd(*fd);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies made by dup2 do not close on exec, so the child keeps these three while the pipe
  // ends themselves close.
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  std::vector<char*> args;
  // The pointers refer into `argv` and `env`, so neither may change before the spawn.
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  std::vector<std::string> env = tool_environment();
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program->c_str(), &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close_fd(in[0]);
  // While the parent held a write end, reading that pipe would never reach end of file and the
  // loop would run to the time limit.
  close_fd(out[1]);
  close_fd(err[1]);
  // posix_spawn returns the error number instead of setting errno.
  if (spawned != 0) {
    result.err = "run_tool: cannot start " + program->string() + ": " + std::strerror(spawned);
    for (int* fd : {&in[1], &out[0], &err[0]}) close_fd(*fd);
    return result;
  }

  // A tool that stops reading early must not kill the test with SIGPIPE.
  struct sigaction ignore {}, previous{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);

  std::size_t written = 0;
  // Writes to the tool must not block while it waits for us to read.
  ::fcntl(in[1], F_SETFL, ::fcntl(in[1], F_GETFL) | O_NONBLOCK);
  // With nothing to send, the tool sees end of file at once.
  if (stdin_text.empty()) close_fd(in[1]);
  char buffer[65536];
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool timed_out = false;
  while (out[0] >= 0 || err[0] >= 0) {
    // Rounded up, so that a remaining 0.4 ms waits 1 ms instead of counting as expired.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    std::array<pollfd, 3> fds{pollfd{out[0], POLLIN, 0}, pollfd{err[0], POLLIN, 0}, pollfd{in[1], POLLOUT, 0}};
    // poll takes an int, so one wait is capped at a minute; a longer limit just goes round the
    // loop again.
    if (::poll(fds.data(), fds.size(), static_cast<int>(std::min<long long>(left.count(), 60'000))) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // An error event means the tool closed its input. The write then fails with EPIPE, and our end
    // is closed below.
    if (in[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t n = ::write(in[1], stdin_text.data() + written, stdin_text.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if (n < 0 && errno != EINTR && errno != EAGAIN) close_fd(in[1]);
      // Closing after the last byte is what tells the tool its input has ended.
      if (written == stdin_text.size()) close_fd(in[1]);
    }
    for (auto [fd, text, revents] : {std::tuple{&out[0], &result.out, fds[0].revents},
                                     std::tuple{&err[0], &result.err, fds[1].revents}}) {
      // A hang-up can arrive with data still in the pipe, so the stream is closed only when a read
      // returns 0 or fails, not on the event itself.
      if (*fd < 0 || (revents & (POLLIN | POLLERR | POLLHUP)) == 0) continue;
      const ssize_t n = ::read(*fd, buffer, sizeof buffer);
      if (n > 0) text->append(buffer, static_cast<std::size_t>(n));
      else if (n == 0 || errno != EINTR) close_fd(*fd);
    }
  }
  if (timed_out) {
    ::kill(pid, SIGKILL);
    result.err += "run_tool: " + argv[0] + " killed after " + std::to_string(limit.count()) + " ms\n";
  }
  // A tool may close both outputs and still be reading; closing our end of its input before
  // waitpid lets it reach end of file.
  for (int* fd : {&in[1], &out[0], &err[0]}) close_fd(*fd);
  ::sigaction(SIGPIPE, &previous, nullptr);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A signal is reported as shells do it: SIGKILL, number 9, gives 137.
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) result.exit_code = 128 + WTERMSIG(status);
  return result;
}

}  // namespace plat::testing
