/*
 * Tests the helpers against the real system: they create folders, start shells and small programs,
 * and change this process's environment. The program tests need sh, cat, true, sleep and wc on
 * PATH, and most of them let a short shell script report what the child received. Variables are
 * set through ScopedEnv, so that one test's changes do not reach the next. The skip-or-fail
 * requirement is tried in child processes, because its outcome would otherwise become that of the
 * test itself.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "plat/testing/testing.hpp"

namespace {

using plat::testing::from_hex;
using plat::testing::hex;
using plat::testing::run_tool;

TEST(TempDir, IsCreatedEmptyAndRemovedWithItsContents) {
  std::filesystem::path kept;
  {
    plat::testing::TempDir dir("testing-test");
    kept = dir.path();
    ASSERT_TRUE(std::filesystem::is_directory(kept));
    EXPECT_TRUE(std::filesystem::is_empty(kept));
    EXPECT_TRUE(kept.filename().string().starts_with("testing-test-"));
    std::filesystem::create_directories(dir / "a" / "b");
    std::ofstream(dir / "a" / "b" / "file") << "x";
    // The folder now belongs to `moved` alone. At the end of the block both objects are destroyed,
    // and the check after it shows that the folder went with them.
    plat::testing::TempDir moved(std::move(dir));
    EXPECT_EQ(moved.path(), kept);
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST(Hex, RoundTripsAndRejectsMalformedText) {
  const std::vector<std::uint8_t> bytes{0x00, 0x0f, 0xa5, 0xff};
  EXPECT_EQ(hex(bytes), "000fa5ff");
  // Either letter case is read, while hex writes lower case.
  EXPECT_EQ(from_hex("000FA5ff"), bytes);
  EXPECT_TRUE(from_hex("").empty());
  // Three digits do not make whole bytes; the next text has the right length but no hex digits.
  EXPECT_THROW((void)from_hex("abc"), std::invalid_argument);
  EXPECT_THROW((void)from_hex("zz"), std::invalid_argument);
}

// The "sh" after the script becomes its $0, so the last argument arrives as $1. Had another shell
// expanded it, the output would be "no" and file names.
TEST(RunTool, PassesArgumentsVerbatimAndCollectsBothStreams) {
  // An argument with shell metacharacters stays one argument, unexpanded.
  const auto r = run_tool({"sh", "-c", "printf '%s' \"$1\"; printf err >&2; exit 3", "sh", "$(echo no); *"});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.out, "$(echo no); *");
  EXPECT_EQ(r.err, "err");
}

TEST(RunTool, FeedsStandardInputLargerThanAPipe) {
  // 1 << 20 is 1,048,576 bytes, more than a Linux pipe holds by default (64 KiB). cat blocks on
  // its output unless run_tool reads while it is still writing.
  const std::string text(1 << 20, 'q');
  const auto r = run_tool({"cat"}, text);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.size(), text.size());
  // A tool that ignores its input does not hang or kill the caller.
  EXPECT_EQ(run_tool({"true"}, text).exit_code, 0);
}

TEST(RunTool, AToolPastItsTimeLimitIsKilledAndSaysSo) {
  using namespace std::chrono_literals;
  // exec puts sleep in the shell's own process, so the kill ends it; as a separate child it would
  // outlive the shell.
  const auto r = run_tool({"sh", "-c", "printf started; exec sleep 30"}, {}, 300ms);
  EXPECT_EQ(r.exit_code, 128 + SIGKILL);
  EXPECT_EQ(r.out, "started");
  // The message has the name as given in argv, not the path found for it.
  EXPECT_NE(r.err.find("sh killed after 300 ms"), std::string::npos) << r.err;
}

TEST(RunTool, ToolsRunInTheUtf8CLocaleWithTheRestOfTheEnvironment) {
  // As on a fresh system: no LANG, or a locale that is not installed.
  const plat::testing::ScopedEnv lang("LANG", std::nullopt);
  const plat::testing::ScopedEnv all("LC_ALL", "POSIX");
  const plat::testing::ScopedEnv language("LANGUAGE", "de");
  const plat::testing::ScopedEnv probe("PLAT_TESTING_PROBE", "x");
  // ${LANGUAGE-none} gives "none" only for an unset variable, not for an empty one, so this shows
  // that LANGUAGE was removed.
  const auto env = run_tool({"sh", "-c", "printf '%s|%s|%s' \"$LC_ALL\" \"${LANGUAGE-none}\" \"$PLAT_TESTING_PROBE\""});
  EXPECT_EQ(env.out, "C.UTF-8|none|x");
  // Characters, not bytes: the tool reads the argument as UTF-8.
  const auto counted = run_tool({"sh", "-c", "printf '%s' \"$1\" | wc -m", "sh", "año ·"});
  // The argument has five characters in seven bytes, as ñ and · take two each, so a byte count
  // would print 7.
  EXPECT_EQ(counted.out, "5\n");
}

TEST(RunTool, MissingToolIsReportedNotRun) {
  EXPECT_FALSE(plat::testing::have_tool("no-such-tool-anywhere"));
  EXPECT_TRUE(plat::testing::have_tool("sh"));
  const auto r = run_tool({"no-such-tool-anywhere"});
  // No child ran, so the exit code still has its initial value.
  EXPECT_EQ(r.exit_code, -1);
  EXPECT_NE(r.err.find("not found"), std::string::npos);
}

TEST(SpawnWithEnvironment, EditsTheEnvironmentAndSendsTheStreamsToFiles) {
  plat::testing::TempDir dir("testing-test");
  // One variable for each case: inherited as it is, removed by nullopt, and given a new value. The
  // script prints them in that order, followed by its working folder.
  const plat::testing::ScopedEnv kept("PLAT_TESTING_KEPT", "k");
  const plat::testing::ScopedEnv removed("PLAT_TESTING_REMOVED", "r");
  const plat::testing::ScopedEnv replaced("PLAT_TESTING_PROBE", "old");
  const auto pid = plat::testing::spawn_with_environment({
      .argv = {"sh", "-c",
               "printf '%s|%s|%s|%s' \"$PLAT_TESTING_KEPT\" \"${PLAT_TESTING_REMOVED-unset}\" \"$PLAT_TESTING_PROBE\" "
               "\"$(pwd)\"; printf err >&2; exit 4"},
      .environment = {{"PLAT_TESTING_REMOVED", std::nullopt}, {"PLAT_TESTING_PROBE", "new"}},
      .working_folder = dir.path(),
      .out = plat::testing::ChildStream::to_file(dir / "out"),
      .err = plat::testing::ChildStream::to_file(dir / "err"),
  });
  ASSERT_TRUE(pid.has_value()) << to_string(pid.error());
  // The output files are complete only once the shell has ended, so they are read after this wait.
  const auto status = plat::testing::wait_or_kill(*pid, std::chrono::seconds(30));
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 4);
  const auto read = [](const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // The temporary folder's path may contain symbolic links, while the child, started directly in
  // the folder, reports the resolved path.
  EXPECT_EQ(read(dir / "out"), "k|unset|new|" + std::filesystem::canonical(dir.path()).string());
  EXPECT_EQ(read(dir / "err"), "err");
}

TEST(SpawnWithEnvironment, AClosedStreamIsMissingInTheChild) {
  plat::testing::TempDir dir("testing-test");
  // Writing to a closed descriptor fails, so the shell's printf reports it.
  const auto pid = plat::testing::spawn_with_environment({
      .argv = {"sh", "-c", "printf x || exit 9"},
      .out = plat::testing::ChildStream::closed(),
      .err = plat::testing::ChildStream::to_file(dir / "err"),
  });
  ASSERT_TRUE(pid.has_value()) << to_string(pid.error());
  const auto status = plat::testing::wait_or_kill(*pid, std::chrono::seconds(30));
  ASSERT_TRUE(status.has_value());
  // The 9 comes from the branch taken when printf fails; a working output would give 0.
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 9);
}

TEST(SpawnWithEnvironment, AMissingProgramIsAnErrorAndALateChildIsKilled) {
  const auto missing = plat::testing::spawn_with_environment({.argv = {"no-such-tool-anywhere"}});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(to_string(missing.error()), "cannot start no-such-tool-anywhere: No such file or directory");
  const auto pid = plat::testing::spawn_with_environment({.argv = {"sleep", "30"}});
  ASSERT_TRUE(pid.has_value()) << to_string(pid.error());
  // The child sleeps for 30 s and the wait lasts 200 ms, so there is no exit status to return.
  EXPECT_FALSE(plat::testing::wait_or_kill(*pid, std::chrono::milliseconds(200)).has_value());
  // Killed and reaped: the process is gone.
  EXPECT_EQ(::kill(*pid, 0), -1);
}

TEST(StderrCapture, CollectsStdioStreamsAndRawWrites) {
  // Until finish is called, a failure message sent to stderr would land in the captured text as
  // well.
  plat::testing::StderrCapture cap;
  std::fprintf(stderr, "one ");
  std::cerr << "two ";
  // This bypasses both libraries' buffers. The order still holds because stderr and std::cerr are
  // unbuffered by default.
  ASSERT_EQ(::write(STDERR_FILENO, "three", 5), 5);
  EXPECT_EQ(cap.finish(), "one two three");
}

TEST(Constants, AreTheSpecialFloats) {
  EXPECT_TRUE(std::isnan(plat::testing::kNaN));
  EXPECT_TRUE(std::isinf(plat::testing::kInf) && plat::testing::kInf > 0);
}

TEST(ScopedEnv, RestoresThePreviousValue) {
  ::setenv("PLAT_TESTING_PROBE", "before", 1);
  {
    // nullopt unsets the variable for the length of the block.
    plat::testing::ScopedEnv env("PLAT_TESTING_PROBE", std::nullopt);
    EXPECT_EQ(std::getenv("PLAT_TESTING_PROBE"), nullptr);
  }
  EXPECT_STREQ(std::getenv("PLAT_TESTING_PROBE"), "before");
  ::unsetenv("PLAT_TESTING_PROBE");
}

// Runs the requirement in a child and reports what it made of the test:
// 1 failed, 2 skipped, 0 neither.
[[noreturn]] void require_missing_and_exit(const char* ci) {
  if (ci != nullptr) ::setenv("CI", ci, 1);
  else ::unsetenv("CI");
  // Wrapped in a lambda so that a return inside the macro leaves only the lambda, and the line
  // below still turns the outcome into an exit code.
  [] { REQUIRE_OR_SKIP(false, "the probe is missing"); }();
  // _Exit skips destructors and exit handlers, so the child ends without running the test
  // program's own shutdown.
  std::_Exit(::testing::Test::HasFailure() ? 1 : ::testing::Test::IsSkipped() ? 2 : 0);
}

// EXPECT_EXIT runs each statement in a child process, which keeps the changes to CI out of this
// one. "0" counts as outside CI, like an unset variable, so both skip with code 2, while "true"
// fails with code 1.
TEST(RequireOrSkip, SkipsOutsideCiAndFailsUnderCi) {
  EXPECT_EXIT(require_missing_and_exit(nullptr), ::testing::ExitedWithCode(2), "");
  EXPECT_EXIT(require_missing_and_exit("0"), ::testing::ExitedWithCode(2), "");
  EXPECT_EXIT(require_missing_and_exit("true"), ::testing::ExitedWithCode(1), "");
}

}  // namespace
