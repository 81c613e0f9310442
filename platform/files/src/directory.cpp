// Private folders and durable directory entries.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "plat/files/files.hpp"
#include "temporary.hpp"

namespace plat::files {

using detail::fail;
using detail::fail_errno;

std::expected<void, Error> sync_directory(const std::filesystem::path& dir) {
  Descriptor fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return fail_errno("open directory");
  if (::fsync(fd.get()) != 0 && errno != EINVAL) return fail_errno("fsync directory");
  return {};
}

std::expected<void, Error> ensure_private_directory(const std::filesystem::path& dir) {
  std::error_code ec;
  if (!dir.parent_path().empty()) {
    std::filesystem::create_directories(dir.parent_path(), ec);
    if (ec) return fail("mkdir", ec.value());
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
