// Test support for the crash safety of saved files: kill savers with SIGKILL
// at random moments, run them without privileges under a read-only folder,
// or on a tiny tmpfs without free inodes, and check what is left.
//
// Everything here forks: call it from a test's own thread, with no other
// threads running. Children never return into the test; they end with _exit.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace plat::crash_testing {

// How a saving child runs.
enum class Privileges : bool {
  Keep,  // as the test runs
  Drop,  // as an unprivileged user (nobody) when the test runs as root
};

struct KillPlan {
  int rounds = 40;                                  // children started and killed
  std::chrono::microseconds longest_wait{20'000};   // random delay before each kill, up to this
  int savers = 1;                                   // children saving at once in each round
  Privileges privileges = Privileges::Keep;
};

// Runs `body` in a child process with `privileges` and returns its result
// (the exit status; 128 + the signal when it was killed).
[[nodiscard]] int run_in_child(Privileges privileges, const std::function<int()>& body);

// One save, in a child. `round` and `saver` let it vary what it writes.
using Save = std::function<void(int round, int saver)>;
// In the parent: an empty text when the files are whole, else what is wrong.
using Check = std::function<std::string()>;

// Each round starts `plan.savers` children that call `save` over and over,
// checks the files from the parent while they run (a racing reader), kills
// them with SIGKILL after a random delay and checks again. Stops at the first
// failed check and returns its text; empty when every check held.
[[nodiscard]] std::string kill_while_saving(const KillPlan& plan, const Save& save, const Check& check);

// One kind of saved file, for endure().
struct FileKind {
  std::function<void()> prepare;                 // in the parent: writes the old content
  Save save;                                     // in a child: one save
  Check check;                                   // in the parent: the files are whole
  std::chrono::microseconds longest_wait{20'000};  // a save takes about this long
  Check last_check;                              // optional: once at the end, a deeper check
};

enum class Hostility : std::uint8_t {
  Kills = 0,           // one saver killed at random moments
  TwoSavers = 1,       // two savers at once, killed at random moments
  ReadOnlyFolder = 2,  // an unprivileged saver under a 0555 folder whose files are writable
  NoFreeInode = 3,     // the folder is a tmpfs without a free inode
};
inline constexpr Hostility kHostilities[] = {Hostility::Kills, Hostility::TwoSavers, Hostility::ReadOnlyFolder,
                                             Hostility::NoFreeInode};
[[nodiscard]] std::string name_of(Hostility hostility);

struct Outcome {
  std::string problem;  // empty when the files stayed whole (and unchanged where no save can succeed)
  std::string skipped;  // why the hostility could not be set up (no right to mount a tmpfs)
};

// Prepares `kind` in `folder` (below `top`, the test's own directory), then
// saves under `hostility` with kills. Afterwards every file is whole; under a
// read-only folder or without inodes every file is byte for byte the old one;
// after one last complete save no temporary is left in `folder`.
[[nodiscard]] Outcome endure(Hostility hostility, const std::filesystem::path& top, const std::filesystem::path& folder,
                             const FileKind& kind);

// Entries of `dir` that look like temporaries of a save (".tmp" anywhere in
// the name).
[[nodiscard]] std::vector<std::string> temporaries_in(const std::filesystem::path& dir);

// Makes `dir` (and what it holds) belong to the unprivileged user, `dir`
// itself read-only (0555) and its files writable (0644), and lets that user
// reach it from `top` down. Without root, only the modes change.
void make_read_only_folder(const std::filesystem::path& top, const std::filesystem::path& dir);

// A tmpfs of `bytes` and `inodes` mounted at `dir` in a mount namespace of
// this process alone; unmounted when the guard goes. The error says why it
// cannot be had (no privilege to mount).
class PrivateTmpfs {
 public:
  [[nodiscard]] static std::expected<PrivateTmpfs, std::string> mount(const std::filesystem::path& dir,
                                                                      std::size_t bytes, std::size_t inodes);
  PrivateTmpfs(PrivateTmpfs&& other) noexcept : dir_(std::exchange(other.dir_, {})) {}
  PrivateTmpfs(const PrivateTmpfs&) = delete;
  PrivateTmpfs& operator=(const PrivateTmpfs&) = delete;
  PrivateTmpfs& operator=(PrivateTmpfs&&) = delete;
  ~PrivateTmpfs();

 private:
  explicit PrivateTmpfs(std::filesystem::path dir) : dir_(std::move(dir)) {}
  std::filesystem::path dir_;
};

// Ends the test process (SIGALRM) when it is still alive `seconds` from now:
// a call that hangs on a FIFO fails the test instead of stalling it.
class HangGuard {
 public:
  explicit HangGuard(unsigned seconds = 5) noexcept;
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;
  ~HangGuard();
};

// Something other than a regular file, made at a path.
enum class Oddity : std::uint8_t { Fifo = 0, Directory = 1, Socket = 2, DanglingSymlink = 3 };
inline constexpr Oddity kOddities[] = {Oddity::Fifo, Oddity::Directory, Oddity::Socket, Oddity::DanglingSymlink};
[[nodiscard]] std::string name_of(Oddity oddity);
// Names the cases of a test suite instantiated over kHostilities or kOddities.
struct ParamName {
  template <class Info>
  std::string operator()(const Info& info) const {
    return name_of(info.param);
  }
};

// Makes `oddity` at `at` (a dangling symlink points into a missing folder);
// the error says what failed.
[[nodiscard]] std::expected<void, std::string> make_oddity(const std::filesystem::path& at, Oddity oddity);

// Creates empty files named "lleno-N" in `dir` until no inode is left;
// returns how many it made.
std::size_t use_up_inodes(const std::filesystem::path& dir);

}  // namespace plat::crash_testing

