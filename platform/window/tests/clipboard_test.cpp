#include <SDL2/SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "clipboard_owner_watch.hpp"
#include "plat/testing/testing.hpp"
#include "plat/window/clipboard.hpp"
#include "plat/window/toplevel.hpp"

extern char** environ;

namespace {

using plat::window::Clipboard;

struct Outcome {
  int exit_code = -1;
  std::string out;
};

// Runs `argv` with `input` on its standard input while pumping the windowing
// library's events, so that the clipboard requests the program sends us are
// answered. With `capture` false its output goes nowhere and only its own
// process is waited for (xclip leaves a child behind that serves the
// selection). None when it did not end within twenty seconds.
std::optional<Outcome> run_pumping(const std::vector<std::string>& argv, const std::string& input, bool capture) {
  int in_pipe[2];
  int out_pipe[2] = {-1, -1};
  if (pipe(in_pipe) != 0) return std::nullopt;
  if (capture && pipe(out_pipe) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_addclose(&actions, in_pipe[1]);
  if (capture) {
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in_pipe[0]);
  if (capture) close(out_pipe[1]);
  if (spawned != 0) {
    close(in_pipe[1]);
    if (capture) close(out_pipe[0]);
    return std::nullopt;
  }
  std::size_t written = 0;
  while (written < input.size()) {
    const ssize_t n = write(in_pipe[1], input.data() + written, input.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  close(in_pipe[1]);

  Outcome outcome;
  bool exited = false;
  bool drained = !capture;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!(exited && drained) && std::chrono::steady_clock::now() < deadline) {
    SDL_PumpEvents();
    if (!drained) {
      pollfd fd{out_pipe[0], POLLIN, 0};
      if (poll(&fd, 1, 5) > 0) {
        char chunk[4096];
        const ssize_t n = read(out_pipe[0], chunk, sizeof chunk);
        if (n > 0) outcome.out.append(chunk, static_cast<std::size_t>(n));
        else drained = true;
      }
    } else {
      SDL_Delay(5);
    }
    int status = 0;
    if (!exited && waitpid(pid, &status, WNOHANG) == pid) {
      exited = true;
      outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
  }
  if (capture) close(out_pipe[0]);
  if (!exited) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return std::nullopt;
  }
  return outcome;
}

std::optional<Clipboard> open_or_none() {
  auto clipboard = Clipboard::open();
  if (!clipboard) return std::nullopt;
  return *clipboard;
}

TEST(Clipboard, TextGoesInAndComesOutUnchanged) {
  const auto clipboard = open_or_none();
  REQUIRE_OR_SKIP(clipboard.has_value(), "no video driver to open the clipboard with");
  for (const std::string text : {"ab", "línea · uno\r\n\tdos ✓ 𝄞", " "}) {
    ASSERT_TRUE(clipboard->set_text(text));
    EXPECT_EQ(clipboard->text(), text);
  }
}

TEST(Clipboard, EmptyTextReadsAsNone) {
  const auto clipboard = open_or_none();
  REQUIRE_OR_SKIP(clipboard.has_value(), "no video driver to open the clipboard with");
  ASSERT_TRUE(clipboard->set_text("x"));
  ASSERT_TRUE(clipboard->set_text(""));
  EXPECT_EQ(clipboard->text(), std::nullopt);
}

TEST(Clipboard, TextWithNulIsRefusedAndLeavesTheClipboardAlone) {
  const auto clipboard = open_or_none();
  REQUIRE_OR_SKIP(clipboard.has_value(), "no video driver to open the clipboard with");
  ASSERT_TRUE(clipboard->set_text("antes"));
  EXPECT_FALSE(clipboard->set_text(std::string("a\0b", 3)));
  EXPECT_EQ(clipboard->text(), "antes");
}

TEST(Clipboard, CopiesShareTheSystemClipboard) {
  const auto first = open_or_none();
  REQUIRE_OR_SKIP(first.has_value(), "no video driver to open the clipboard with");
  const Clipboard second = *first;
  ASSERT_TRUE(first->set_text("compartido"));
  EXPECT_EQ(second.text(), "compartido");
}

TEST(ClipboardDeathTest, UseOffTheOpeningThreadStopsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto clipboard = open_or_none();
  REQUIRE_OR_SKIP(clipboard.has_value(), "no video driver to open the clipboard with");
  EXPECT_DEATH(
      {
        std::thread other([&] { (void)clipboard->text(); });
        other.join();
      },
      "clipboard used off the thread that opened it");
}

// Round trips checked from outside: another X client (xclip) reads what we
// put on the clipboard and puts what we read.
class X11Clipboard : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    REQUIRE_OR_SKIP(display != nullptr && *display != '\0', "no X display (run under xvfb-run)");
    REQUIRE_OR_SKIP(plat::testing::have_tool("xclip"), "xclip is not installed (scripts/packages/clipboard.txt)");
    clipboard_ = open_or_none();
    ASSERT_TRUE(clipboard_.has_value());
    const char* driver = SDL_GetCurrentVideoDriver();
    REQUIRE_OR_SKIP(driver != nullptr && std::string_view(driver) == "x11", "the video driver is not x11");
  }

  // Puts `bytes` on the clipboard as `target` from xclip and waits until xclip
  // owns the selection.
  void put_from_outside(const std::string& bytes, const std::string& target) {
    plat::window::testing::ClipboardOwnerWatch watch;
    ASSERT_TRUE(watch.ready()) << "no XFIXES on the display to watch the clipboard owner with";
    const auto put = run_pumping({"xclip", "-i", "-selection", "clipboard", "-t", target, "-loops", "1"}, bytes, false);
    ASSERT_TRUE(put.has_value());
    ASSERT_EQ(put->exit_code, 0);
    ASSERT_TRUE(watch.wait_for_a_claim()) << "xclip never took the clipboard";
  }

  // What we read after xclip put `bytes` as `target`. SDL waits one second for
  // the owner's answer and then gives up with an empty text (and takes the
  // clipboard itself); only a machine too busy to run xclip in that second
  // does that, so the whole round trip is tried again a few times and judged
  // only once an answer came.
  std::optional<std::string> read_what_outside_put(const std::string& bytes, const std::string& target) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      timed_out_ = false;
      put_from_outside(bytes, target);
      if (HasFatalFailure()) return std::nullopt;
      SDL_ClearError();
      auto text = clipboard_->text();
      if (text.has_value() || std::string_view(SDL_GetError()) != "Selection timeout") return text;
      timed_out_ = true;
    }
    return std::nullopt;
  }

  // The last attempt of `read_what_outside_put` ran out of SDL's one second.
  bool timed_out_ = false;

  std::optional<Clipboard> clipboard_;
};

TEST_F(X11Clipboard, AnotherProgramReadsWhatWeSet) {
  for (const std::string text : {"hola · 𝄞\nsegunda línea\n", ""}) {
    ASSERT_TRUE(clipboard_->set_text(text));
    const auto read = run_pumping({"xclip", "-o", "-selection", "clipboard"}, "", true);
    ASSERT_TRUE(read.has_value()) << "xclip -o did not finish";
    EXPECT_EQ(read->exit_code, 0);
    EXPECT_EQ(read->out, text);
  }
}

TEST_F(X11Clipboard, WeReadWhatAnotherProgramSet) {
  const std::string text = "desde fuera: ñandú ✓\n";
  const auto read = read_what_outside_put(text, "UTF8_STRING");
  ASSERT_FALSE(HasFatalFailure());
  if (!read && timed_out_) GTEST_SKIP() << "xclip never answered within SDL's one second: the machine is stalled";
  EXPECT_EQ(read, text);
}

TEST_F(X11Clipboard, AnImageOrBytesThatAreNotUtf8ReadAsNone) {
  for (const auto& [bytes, target] : {std::pair<std::string, std::string>{std::string("\x89PNG\r\n\x1a\n", 8), "image/png"},
                                      {"ma\xf1" "ana", "UTF8_STRING"}}) {
    const auto read = read_what_outside_put(bytes, target);
    ASSERT_FALSE(HasFatalFailure());
    if (!read && timed_out_) GTEST_SKIP() << "xclip never answered within SDL's one second: the machine is stalled";
    EXPECT_EQ(read, std::nullopt) << target;
  }
}

}  // namespace
