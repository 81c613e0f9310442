#include "names.hpp"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "disk.hpp"
#include "hold.hpp"
#include "temporary.hpp"

namespace plat::files::detail {
namespace {

// Its owner may open it to hold it; nobody reads it.
constexpr mode_t kReservedMode = 0200;

// Renamed over an empty file made at `to` for it, held meanwhile. The
// reservation's mode tells other writers what it is (`looks_reserved`). It
// is renamed over only while this writer holds it and the name still has
// it: a writer that saw it before it was held may have held it first and
// put its own file there.
std::expected<void, Error> rename_over_reserved(int from_dir, const std::string& from, int to_dir,
                                                const std::string& to) {
  Descriptor reserved(
      disk_create(to_dir, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kReservedMode));
  if (reserved.get() < 0) return fail_errno("create");
  (void)::fchmod(reserved.get(), kReservedMode);  // whatever the umask
  auto held = hold_unless_held(reserved.get());
  if (!held) return std::unexpected(held.error());
  struct stat mine {};
  struct stat there {};
  if (::fstat(reserved.get(), &mine) != 0) return fail_errno("stat");
  if (!*held || ::fstatat(to_dir, to.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 || !same_file(mine, there))
    return fail("rename", EEXIST);
  if (disk_rename(from_dir, from.c_str(), to_dir, to.c_str(), 0) == 0) return {};
  const int code = errno;
  // Still the reservation: taken back.
  if (::fstatat(to_dir, to.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && same_file(mine, there))
    (void)::unlinkat(to_dir, to.c_str(), 0);
  return fail("rename", code);
}

}  // namespace

bool looks_reserved(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_size == 0 && (st.st_mode & 07777) == kReservedMode;
}

std::expected<void, Error> rename_to_free_name(int from_dir, const std::string& from, int to_dir,
                                               const std::string& to) {
  if (disk_rename(from_dir, from.c_str(), to_dir, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return fail_errno("rename");
  if (disk_link(from_dir, from.c_str(), to_dir, to.c_str(), 0) == 0) {
    if (::unlinkat(from_dir, from.c_str(), 0) != 0) return fail_errno("unlink");
    return {};
  }
  // FUSE and shared folders of virtual machines may have neither.
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return fail_errno("link");
  return rename_over_reserved(from_dir, from, to_dir, to);
}

std::string name_beside(const std::string& name, unsigned n) {
  const std::filesystem::path path(name);
  std::string stem = path.stem().string();
  std::string extension = path.extension().string();
  const std::string mark = "." + (n <= kMostNumbered ? std::to_string(n) : random_digits());
  // A name as long as a name may be still has names beside it: its stem
  // gives way first, then its extension.
  const std::size_t room = NAME_MAX - mark.size();
  extension.resize(fitting_length(extension, room));
  stem.resize(fitting_length(stem, room - extension.size()));
  return stem + mark + extension;
}

std::expected<std::string, Error> keep_aside(const Place& place, const std::string& from, const struct stat& seen) {
  const int fd = place.folder.get();
  for (unsigned n = 1; n <= kMostNumbered + kMostUnforeseen; ++n) {
    std::string aside = name_beside(place.name, n);
    auto renamed = rename_to_free_name(fd, from, fd, aside);
    if (!renamed) {
      if (renamed.error().code != EEXIST) return std::unexpected(renamed.error());
      continue;
    }
    // Only the file judged is kept: what another user renamed over it
    // meanwhile (where anyone may) goes back, and is not said to be kept.
    struct stat moved {};
    if (::fstatat(fd, aside.c_str(), &moved, AT_SYMLINK_NOFOLLOW) == 0 && !same_file(moved, seen)) {
      (void)rename_to_free_name(fd, aside, fd, from);
      return fail("rename", ENOENT);
    }
    return aside;
  }
  return fail("rename", EEXIST);
}

}  // namespace plat::files::detail
