// Private folders.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "plat/files/files.hpp"
#include "temporary.hpp"

namespace plat::files {

using detail::fail;
using detail::fail_errno;

namespace {

// Makes the missing folders of `dir` as `mkdir -p` does: the umask's mode
// plus write and search for the owner. A umask without them (0277, say)
// would otherwise leave a folder the next one cannot be made in.
std::expected<void, Error> make_parents(const std::filesystem::path& dir) {
  std::filesystem::path made;
  for (const std::filesystem::path& part : dir) {
    made /= part;
    if (::mkdir(made.c_str(), 0777) != 0) {
      if (errno != EEXIST) return fail_errno("mkdir");
      continue;
    }
    struct stat st{};
    if (::stat(made.c_str(), &st) != 0) return fail_errno("stat");
    const mode_t mode = st.st_mode & 07777;
    if ((mode & (S_IWUSR | S_IXUSR)) != (S_IWUSR | S_IXUSR) && ::chmod(made.c_str(), mode | S_IWUSR | S_IXUSR) != 0)
      return fail_errno("chmod");
  }
  return {};
}

}  // namespace

std::expected<void, Error> ensure_private_directory(const std::filesystem::path& dir) {
  if (!dir.parent_path().empty()) {
    if (auto made = make_parents(dir.parent_path()); !made) return made;
  }
  if (::mkdir(dir.c_str(), 0700) == 0) {
    // mkdir applies the umask; the folder is ours and owner-only exactly.
    if (::chmod(dir.c_str(), 0700) != 0) return fail_errno("chmod");
    return {};
  }
  if (errno != EEXIST) return fail_errno("mkdir");
  // Whoever made it chose its mode (a read-only folder stays read-only).
  struct stat st{};
  if (::stat(dir.c_str(), &st) != 0) return fail_errno("stat");
  if (!S_ISDIR(st.st_mode)) return fail("mkdir", ENOTDIR);
  return {};
}

}  // namespace plat::files
