#include "hold.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "temporary.hpp"

namespace plat::files::detail {
namespace {

// An exclusive lock, without waiting: false only when someone else holds
// the file. A file system without locks (ENOLCK, EOPNOTSUPP...) holds nothing
// for anyone.
bool lock(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK; }

}  // namespace

std::expected<Descriptor, Error> hold_file(int fd) {
  Descriptor copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (copy.get() < 0) return fail_errno("hold");
  (void)lock(copy.get());  // a new file: nobody else can hold it
  return copy;
}

std::expected<std::optional<Descriptor>, Error> hold_unless_held(int fd) {
  Descriptor copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (copy.get() < 0) return fail_errno("hold");
  if (!lock(copy.get())) return std::nullopt;
  return copy;
}

bool reserved_by_another(const struct stat& seen) {
  // Long enough for a writer stopped between reserving and renaming.
  constexpr time_t kNew = 10;
  if (!S_ISREG(seen.st_mode) || seen.st_size != 0 || (seen.st_mode & 07777) != 0) return false;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec - seen.st_ctim.tv_sec < kNew;
}

std::expected<Taken, Error> take_hold(int dir, const char* name, const struct stat& seen) {
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  // Written to or not, the file is only opened: a lock over NFS needs a
  // descriptor open for writing, and one that may only be read is held as
  // well as a local file system allows.
  Descriptor fd(::openat(dir, name, O_RDWR | kFlags));
  if (fd.get() < 0 && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY))
    fd = Descriptor(::openat(dir, name, O_RDONLY | kFlags));
  if (fd.get() < 0) {
    if (errno == ENOENT || errno == ELOOP || errno == ENXIO) return Taken{};
    // Not to be opened at all (no read right): no writer of ours holds it.
    if (errno == EACCES || errno == EPERM) return Taken{.kind = Taken::Kind::Held};
    return fail_errno("open");
  }
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0) return fail_errno("stat");
  if (!same_file(opened, seen)) return Taken{};
  if (!lock(fd.get())) return Taken{.kind = Taken::Kind::Another};
  struct stat now {};
  if (::fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) != 0 || !same_file(now, seen)) return Taken{};
  return Taken{.kind = Taken::Kind::Held, .hold = std::move(fd)};
}

}  // namespace plat::files::detail
