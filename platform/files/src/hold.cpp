#include "hold.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "disk.hpp"
#include "temporary.hpp"

namespace plat::files::detail {
namespace {

// An exclusive lock, without waiting.
enum class Locked : std::uint8_t {
  Yes = 0,
  ByAnother = 1,
  NoLocks = 2,  // the file system has none (ENOLCK, EOPNOTSUPP...): nobody can hold the file
};
Locked lock(int fd) {
  if (disk_lock(fd, LOCK_EX | LOCK_NB) == 0) return Locked::Yes;
  return errno == EWOULDBLOCK ? Locked::ByAnother : Locked::NoLocks;
}

// An open refused for want of a right to it (or of a writable file system).
bool refused(int code) { return code == EACCES || code == EPERM || code == EROFS || code == ETXTBSY; }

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
  // Without locks, nobody else takes what they cannot tell is held.
  if (lock(copy.get()) == Locked::ByAnother) return std::nullopt;
  return copy;
}

std::expected<Taken, Error> take_hold(int dir, const char* name, const struct stat& seen) {
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  // Written to or not, the file is only opened: a lock over NFS needs a
  // descriptor open for writing, and a file that may only be read (or only
  // written, as a reservation) is held as well as the file system allows.
  int opened_fd = -1;
  for (const int access : {O_RDWR, O_RDONLY, O_WRONLY}) {
    opened_fd = ::openat(dir, name, access | kFlags);
    if (opened_fd >= 0 || !refused(errno)) break;
  }
  const int code = errno;
  Descriptor fd(opened_fd);
  if (fd.get() < 0) {
    if (code == ENOENT || code == ELOOP || code == ENXIO) return Taken{};
    // Not to be opened at all: whether a writer holds it cannot be known.
    if (refused(code)) return Taken{.kind = Taken::Kind::Unknown};
    return fail("open", code);
  }
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0) return fail_errno("stat");
  if (!same_file(opened, seen)) return Taken{};
  switch (lock(fd.get())) {
    case Locked::Yes: break;
    case Locked::ByAnother: return Taken{.kind = Taken::Kind::ByAnother};
    case Locked::NoLocks: return Taken{.kind = Taken::Kind::Unknown};
  }
  struct stat now {};
  if (::fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) != 0 || !same_file(now, seen)) return Taken{};
  return Taken{.kind = Taken::Kind::Held, .hold = std::move(fd)};
}

}  // namespace plat::files::detail
