/*
 * Drives a save routine in forked children that repeat it without end, kills them with SIGKILL
 * after a random delay, and lets the parent judge the files while they run and after they are
 * reaped. endure() ties this together: it turns a hostility into a KillPlan, prepares the folder,
 * records its content, runs the kill rounds, and then either compares with the record or makes one
 * undisturbed save. Order matters there, since a tmpfs must be mounted before the old content is
 * written, and the folder is closed to new entries only afterwards. Results travel as texts, where
 * an empty one means success.
 */
#include "plat/crash_testing/crash_testing.hpp"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <optional>
#include <random>
#include <thread>
#include <utility>

namespace plat::crash_testing {
namespace {

constexpr uid_t kNobody = 65534;

// Groups go first, because a process that has given up uid 0 may no longer change them. Real,
// effective and saved ids are all set, so the child cannot return to root. On failure it exits
// with 3 instead of going on as root, for whom the folder's mode bits would not count.
void drop_privileges() {
  if (::geteuid() != 0) return;
  if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
      ::setresuid(kNobody, kNobody, kNobody) != 0) {
    ::_exit(3);
  }
}

// Only the parent gets a return value, the child's pid or -1 when fork failed; the child stays in
// the loop until a signal ends it.
pid_t start_saver(const KillPlan& plan, const Save& save, int round, int saver) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (plan.privileges == Privileges::Drop) drop_privileges();
  // Saves until killed; a save that fails (read-only folder, no inode) is
  // simply tried again.
  for (;;) save(round, saver);
}

// Signals the whole group before waiting for any of it, so no saver keeps working while another is
// reaped. Once this returns, the files no longer change under the caller's next check.
void kill_all(const std::vector<pid_t>& children) {
  for (const pid_t pid : children) {
    // A pid of 0 or -1 would make kill() address the process group or every process it may signal.
    if (pid > 0) ::kill(pid, SIGKILL);
  }
  for (const pid_t pid : children) {
    if (pid <= 0) continue;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

}  // namespace

// Gives -1 when the fork or the wait fails. The body's result passes through _exit, so only its
// low 8 bits arrive: 256 reads as 0.
int run_in_child(Privileges privileges, const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (privileges == Privileges::Drop) drop_privileges();
    ::_exit(body());
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A child ended by SIGKILL, signal 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string kill_while_saving(const KillPlan& plan, const Save& save, const Check& check) {
  std::mt19937 random(static_cast<unsigned>(::getpid()));
  std::uniform_int_distribution<long> wait(0, plan.longest_wait.count());
  for (int round = 0; round < plan.rounds; ++round) {
    std::vector<pid_t> children;
    for (int saver = 0; saver < plan.savers; ++saver) {
      const pid_t pid = start_saver(plan, save, round, saver);
      if (pid < 0) {
        kill_all(children);
        return std::string("fork: ") + std::strerror(errno);
      }
      children.push_back(pid);
    }
    // The delay counts from the last fork, so all savers of the round have been started by then.
    const auto kill_at = std::chrono::steady_clock::now() + std::chrono::microseconds(wait(random));
    // The check runs at least once, even for a delay of 0. The deadline is only looked at between
    // checks, so a slow check postpones the kill.
    do {
      if (std::string problem = check(); !problem.empty()) {
        kill_all(children);
        return "round " + std::to_string(round) + ", while saving: " + problem;
      }
    } while (std::chrono::steady_clock::now() < kill_at);
    kill_all(children);
    if (std::string problem = check(); !problem.empty()) {
      return "round " + std::to_string(round) + ", after the kill: " + problem;
    }
  }
  return {};
}

std::vector<std::string> temporaries_in(const std::filesystem::path& dir) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".tmp") != std::string::npos) found.push_back(name);
  }
  return found;
}

// With root, top = /t and dir = /t/a/b, the owner changes on /t/a/b and /t/a, while /t/a and /t
// become 0755 so that the unprivileged user can search them. The has_relative_path() tests end
// both walks at the root directory if top is never met.
void make_read_only_folder(const std::filesystem::path& top, const std::filesystem::path& dir) {
  if (::geteuid() == 0) {
    for (auto p = dir; p != top && p.has_relative_path(); p = p.parent_path()) (void)::chown(p.c_str(), kNobody, kNobody);
    for (auto p = dir.parent_path();; p = p.parent_path()) {
      (void)::chmod(p.c_str(), 0755);
      if (p == top || !p.has_relative_path()) break;
    }
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
      (void)::lchown(entry.path().c_str(), kNobody, kNobody);
    }
  }
  std::error_code ec;
  // The files stay writable by their owner while 0555 on the folder stops new entries, so a saver
  // that wrote in place would succeed and show up in endure()'s comparison.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (entry.is_regular_file(ec)) (void)::chmod(entry.path().c_str(), 0644);
  }
  (void)::chmod(dir.c_str(), 0555);
}

std::expected<PrivateTmpfs, std::string> PrivateTmpfs::mount(const std::filesystem::path& dir, std::size_t bytes,
                                                             std::size_t inodes) {
  // The namespace is split off once per process, on the first call. The outcome is kept, so after
  // a failure later calls return the same text without trying again.
  static const std::string namespace_error = [] {
    if (::unshare(CLONE_NEWNS) != 0) return std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
    // Mounts made from here on stay in this process's namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return std::string("mount --make-rprivate /: ") + std::strerror(errno);
    }
    return std::string();
  }();
  if (!namespace_error.empty()) return std::unexpected(namespace_error);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const std::string data = "size=" + std::to_string(bytes) + ",nr_inodes=" + std::to_string(inodes) + ",mode=0755";
  // The new mount hides whatever the folder held before, so content has to be written after this
  // point.
  if (::mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, data.c_str()) != 0) {
    return std::unexpected(std::string("mount tmpfs: ") + std::strerror(errno));
  }
  return PrivateTmpfs(dir);
}

// An empty path marks a guard that was moved from, which leaves the unmount to the one now holding
// the path. MNT_DETACH lets it succeed while files there are still open.
PrivateTmpfs::~PrivateTmpfs() {
  if (!dir_.empty()) ::umount2(dir_.c_str(), MNT_DETACH);
}

namespace {

using Snapshot = std::map<std::string, std::string>;

// Records names and bytes of the folder's direct entries, not owners, modes or inodes, so a file
// replaced by an identical one counts as unchanged. An entry that cannot be opened is recorded as
// empty.
Snapshot snapshot(const std::filesystem::path& dir) {
  Snapshot files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    files[entry.path().filename().string()] = content.str();
  }
  return files;
}

// Needs both passes: with a in before and a, b in after, the first finds nothing wrong and the
// second reports that b appeared.
std::string compare(const Snapshot& before, const Snapshot& after) {
  for (const auto& [name, content] : before) {
    const auto it = after.find(name);
    if (it == after.end()) return name + " is gone";
    if (it->second != content) return name + " changed";
  }
  for (const auto& [name, content] : after) {
    if (!before.contains(name)) return name + " appeared";
  }
  return {};
}

}  // namespace

std::string name_of(Hostility hostility) {
  switch (hostility) {
    case Hostility::Kills: return "Kills";
    case Hostility::TwoSavers: return "TwoSavers";
    case Hostility::ReadOnlyFolder: return "ReadOnlyFolder";
    case Hostility::NoFreeInode: return "NoFreeInode";
  }
  return "?";
}

Outcome endure(Hostility hostility, const std::filesystem::path& top, const std::filesystem::path& folder,
               const FileKind& kind) {
  // Twice the time of a save, so that a kill may also land in a later repetition: 20000 gives
  // delays from 0 to 40000 microseconds.
  KillPlan plan{.rounds = 40, .longest_wait = kind.longest_wait * 2};
  // Declared outside the switch so that the mount lasts until endure() returns.
  std::optional<PrivateTmpfs> tmpfs;
  switch (hostility) {
    case Hostility::Kills:
      break;
    case Hostility::TwoSavers:
      plan.savers = 2;
      break;
    case Hostility::ReadOnlyFolder:
      plan.rounds = 8;
      plan.privileges = Privileges::Drop;
      break;
    case Hostility::NoFreeInode: {
      plan.rounds = 8;
      auto mounted = PrivateTmpfs::mount(folder, 4 << 20, 64);
      if (!mounted) return {.skipped = mounted.error()};
      tmpfs.emplace(std::move(*mounted));
      break;
    }
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  kind.prepare();
  if (hostility == Hostility::ReadOnlyFolder) make_read_only_folder(top, folder);
  if (hostility == Hostility::NoFreeInode && use_up_inodes(folder) == 0) return {.problem = "inodes left unused"};
  // Taken after the inodes are used up, so the filler files belong to the old state and do not
  // count as having appeared.
  const Snapshot before = snapshot(folder);

  if (std::string problem = kill_while_saving(plan, kind.save, kind.check); !problem.empty()) return {.problem = problem};
  const bool nothing_can_change = hostility == Hostility::ReadOnlyFolder || hostility == Hostility::NoFreeInode;
  if (nothing_can_change) {
    if (std::string problem = compare(before, snapshot(folder)); !problem.empty()) return {.problem = problem};
  } else if (run_in_child(Privileges::Keep, [&] {
               kind.save(0, 0);
               return 0;
             }) != 0) {
    return {.problem = "the last save did not end"};
  }
  if (const auto left = temporaries_in(folder); !left.empty()) return {.problem = "temporary left: " + left.front()};
  if (kind.last_check) {
    if (std::string problem = kind.last_check(); !problem.empty()) return {.problem = problem};
  }
  // Gives the owner back the right to remove entries, which deleting the test's directory needs.
  if (hostility == Hostility::ReadOnlyFolder) (void)::chmod(folder.c_str(), 0755);
  return {};
}

std::string name_of(Oddity oddity) {
  switch (oddity) {
    case Oddity::Fifo: return "Fifo";
    case Oddity::Directory: return "Directory";
    case Oddity::Socket: return "Socket";
    case Oddity::DanglingSymlink: return "DanglingSymlink";
  }
  return "?";
}

std::expected<void, std::string> make_oddity(const std::filesystem::path& at, Oddity oddity) {
  // Reads errno when called, so it has to follow the failing step before another call can change
  // it.
  const auto failed = [&](const char* step) { return std::unexpected(std::string(step) + ": " + std::strerror(errno)); };
  switch (oddity) {
    case Oddity::Fifo:
      if (::mkfifo(at.c_str(), 0600) != 0) return failed("mkfifo");
      break;
    case Oddity::Directory:
      if (::mkdir(at.c_str(), 0700) != 0) return failed("mkdir");
      break;
    case Oddity::Socket: {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      // The strict bound leaves room for the terminating zero, which the zeroed address already
      // holds after the copied bytes.
      if (at.native().size() >= sizeof address.sun_path) return std::unexpected(std::string("socket path too long"));
      std::memcpy(address.sun_path, at.c_str(), at.native().size());
      const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (s < 0) return failed("socket");
      // Binding creates the socket's entry in the folder, and that entry stays when the descriptor
      // is closed.
      const int bound = ::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
      ::close(s);
      if (bound != 0) return failed("bind");
      break;
    }
    case Oddity::DanglingSymlink:
      if (::symlink((at.parent_path() / "ausente" / at.filename()).c_str(), at.c_str()) != 0) return failed("symlink");
      break;
  }
  return {};
}

// A process has a single alarm: a second guard replaces the time of the first, and whichever is
// destroyed first cancels it.
HangGuard::HangGuard(unsigned seconds) noexcept { ::alarm(seconds); }
HangGuard::~HangGuard() { ::alarm(0); }

// Stops at the first open that fails, whatever the reason, and a name already present is one
// because of O_EXCL. With three inodes free it makes lleno-0 to lleno-2, fails on lleno-3 and
// returns 3.
std::size_t use_up_inodes(const std::filesystem::path& dir) {
  std::size_t made = 0;
  for (;; ++made) {
    const auto path = dir / ("lleno-" + std::to_string(made));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return made;
    ::close(fd);
  }
}

}  // namespace plat::crash_testing
