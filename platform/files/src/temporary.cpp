#include "temporary.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <utility>

#include "disk.hpp"
#include "hold.hpp"
#include "names.hpp"

namespace plat::files::detail {
namespace {

constexpr std::string_view kSuffix = ".tmp";
constexpr std::size_t kRandomDigits = 16;
// A leftover whose process cannot be checked (another machine, another pid
// namespace) is taken as abandoned after this long.
constexpr std::time_t kAbandonedAfterSeconds = 60 * 60;
constexpr int kNameAttempts = 16;

// Bytes of `name` kept in a temporary name whose pid has `pid_digits` digits.
std::size_t kept_length(std::string_view name, std::size_t pid_digits) noexcept {
  const std::size_t overhead = 1 + 1 + pid_digits + 1 + kRandomDigits + kSuffix.size();
  return fitting_length(name, static_cast<std::size_t>(NAME_MAX) - overhead);
}

bool all_of(std::string_view s, bool (*pred)(char)) noexcept {
  if (s.empty()) return false;
  for (const char c : s) {
    if (!pred(c)) return false;
  }
  return true;
}
bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }
bool is_hex(char c) noexcept { return is_digit(c) || (c >= 'a' && c <= 'f'); }

// The pid written in `entry` when it is a temporary of `target_name`.
std::optional<pid_t> leftover_pid(std::string_view entry, std::string_view target_name) {
  if (!entry.starts_with('.') || !entry.ends_with(kSuffix)) return std::nullopt;
  entry.remove_prefix(1);
  entry.remove_suffix(kSuffix.size());
  if (entry.size() < kRandomDigits + 1) return std::nullopt;
  if (!all_of(entry.substr(entry.size() - kRandomDigits), is_hex)) return std::nullopt;
  entry.remove_suffix(kRandomDigits);
  if (!entry.ends_with('.')) return std::nullopt;
  entry.remove_suffix(1);
  const std::size_t dot = entry.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view pid = entry.substr(dot + 1);
  const std::string_view name = entry.substr(0, dot);
  if (!all_of(pid, is_digit) || pid.size() > 9) return std::nullopt;
  if (name != target_name.substr(0, kept_length(target_name, pid.size()))) return std::nullopt;
  return static_cast<pid_t>(std::stol(std::string(pid)));
}

struct DirCloser {
  void operator()(DIR* d) const noexcept { ::closedir(d); }
};

constexpr std::string_view kLinkByDescriptor = "link by descriptor";

}  // namespace

std::unexpected<Error> fail_errno(std::string_view step) { return fail(step, errno); }

std::size_t fitting_length(std::string_view name, std::size_t most) noexcept {
  std::size_t keep = std::min(name.size(), most);
  // Never cut inside a UTF-8 sequence.
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return keep;
}

std::string random_digits() {
  std::uint64_t value = 0;
  if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value)) {
    static std::atomic<std::uint64_t> counter{0};
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    value = (static_cast<std::uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15ull) ^ (counter.fetch_add(1) << 32) ^
            static_cast<std::uint64_t>(now.tv_sec);
  }
  char text[kRandomDigits + 1];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

Result write_all(int fd, std::span<const std::uint8_t> content) {
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = disk_write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail_errno("write");
    }
    if (n == 0) return fail("write", EIO);
    done += static_cast<std::size_t>(n);
  }
  return {};
}

std::string temporary_name(std::string_view target_name) {
  const std::string pid = std::to_string(::getpid());
  std::string name = ".";
  name.append(target_name.substr(0, kept_length(target_name, pid.size())));
  name.append(".").append(pid).append(".").append(random_digits()).append(kSuffix);
  return name;
}

void sweep_leftovers(int dir_fd, std::string_view target_name) noexcept {
  try {
    // A descriptor of its own: the listing moves its offset.
    const int listing = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    std::unique_ptr<DIR, DirCloser> handle(::fdopendir(listing));
    if (!handle) {
      ::close(listing);
      return;
    }
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(handle.get())) {
      const auto pid = leftover_pid(entry->d_name, target_name);
      if (!pid) continue;
      struct stat st{};
      if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
      // Another user's, in a folder others may write in, is theirs to sweep:
      // a process of theirs this one cannot see may still be writing it.
      if (st.st_uid != ::geteuid()) continue;
      // Our own pid may be another thread saving right now.
      const bool gone = *pid != ::getpid() && ::kill(*pid, 0) != 0 && errno == ESRCH;
      const bool abandoned = now - st.st_mtime > kAbandonedAfterSeconds;
      if (gone || abandoned) (void)::unlinkat(dir_fd, entry->d_name, 0);
    }
  } catch (...) {
    // Sweeping is a courtesy: a save never fails for it.
  }
}

Temporary::Temporary(Descriptor fd, int dir_fd, std::string target_name, std::string named) noexcept
    : fd_(std::move(fd)), dir_fd_(dir_fd), target_name_(std::move(target_name)), named_(std::move(named)) {}

Temporary::Temporary(Temporary&& other) noexcept
    : fd_(std::move(other.fd_)),
      dir_fd_(other.dir_fd_),
      target_name_(std::move(other.target_name_)),
      named_(std::exchange(other.named_, {})) {}

Temporary::~Temporary() {
  if (!named_.empty()) ::unlinkat(dir_fd_, named_.c_str(), 0);
}

std::expected<Temporary, Error> Temporary::create(int dir_fd, std::string_view target_name, mode_t mode, Kind kind) {
  if (kind == Kind::Anonymous) {
    Descriptor fd(disk_create(dir_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    if (fd.get() >= 0) return Temporary(std::move(fd), dir_fd, std::string(target_name), {});
    // File systems without O_TMPFILE answer one of these; the rest are real failures.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return fail_errno("create temporary");
  }
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string named = temporary_name(target_name);
    Descriptor fd(disk_create(dir_fd, named.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (fd.get() >= 0) return Temporary(std::move(fd), dir_fd, std::string(target_name), std::move(named));
    if (errno != EEXIST) return fail_errno("create temporary");
  }
  return fail("create temporary", EEXIST);
}

Result Temporary::fill(std::span<const std::uint8_t> content, std::optional<mode_t> exact_mode) {
  if (auto r = write_all(fd_.get(), content); !r) return r;
  if (exact_mode && ::fchmod(fd_.get(), *exact_mode) != 0) return fail_errno("chmod");
  if (disk_sync(fd_.get()) != 0) return fail_errno("fsync");
  return {};
}

Result Temporary::link_anonymous(const std::string& at) {
  char by_proc[64];
  std::snprintf(by_proc, sizeof by_proc, "/proc/self/fd/%d", fd_.get());
  if (disk_link(AT_FDCWD, by_proc, dir_fd_, at.c_str(), AT_SYMLINK_FOLLOW) == 0) return {};
  const int code = errno;
  // A file system without hard links: only a named temporary gets in there.
  if (code == EPERM || code == EOPNOTSUPP) return fail(kLinkByDescriptor, code);
  if (code != ENOENT || ::access("/proc/self/fd", F_OK) == 0) return fail("link", code);
  // No /proc: linking by the descriptor itself needs CAP_DAC_READ_SEARCH.
  if (disk_link(fd_.get(), "", dir_fd_, at.c_str(), AT_EMPTY_PATH) == 0) return {};
  if (errno == EEXIST || errno == ENOSPC || errno == EDQUOT) return fail_errno("link");
  return fail_errno(kLinkByDescriptor);
}

bool Temporary::anonymous_link_unavailable(const Error& e) noexcept { return e.step == kLinkByDescriptor; }

Result Temporary::give_name() {
  if (!named_.empty()) return {};
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string named = temporary_name(target_name_);
    auto linked = link_anonymous(named);
    if (linked) {
      named_ = std::move(named);
      return {};
    }
    if (linked.error().code != EEXIST) return linked;
  }
  return fail("link", EEXIST);
}

std::expected<std::string, Error> Temporary::named() {
  if (auto r = give_name(); !r) return std::unexpected(r.error());
  return named_;
}

std::expected<FileId, Error> Temporary::id() const {
  struct stat st{};
  if (::fstat(fd_.get(), &st) != 0) return fail_errno("stat");
  return FileId{st.st_dev, st.st_ino};
}

Result Temporary::close() {
  if (!fd_.close()) return fail_errno("close");
  return {};
}

Result Temporary::rename_over(const std::string& target) {
  if (auto r = give_name(); !r) return r;
  if (auto r = close(); !r) return r;
  if (disk_rename(dir_fd_, named_.c_str(), dir_fd_, target.c_str(), 0) != 0) return fail_errno("rename");
  named_.clear();
  return {};
}

Result Temporary::link_to(const std::string& target) {
  if (named_.empty()) {
    if (auto r = link_anonymous(target); !r) return r;
  } else if (disk_link(dir_fd_, named_.c_str(), dir_fd_, target.c_str(), 0) != 0) {
    // A file system without hard links still renames without replacing.
    if (errno != EPERM && errno != EOPNOTSUPP) return fail_errno("link");
    if (auto r = close(); !r) return r;
    if (auto r = rename_to_free_name(dir_fd_, named_, dir_fd_, target); !r) return r;
    named_.clear();
    return {};
  }
  return close();
}

std::expected<Descriptor, Error> Temporary::hold() const { return hold_file(fd_.get()); }

}  // namespace plat::files::detail
