#include "plat/files/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace plat::files {
namespace {

using Result = std::expected<void, Error>;

std::unexpected<Error> fail(std::string_view step, int code = errno) { return std::unexpected(Error{code, step}); }

Result write_all(int fd, std::span<const std::uint8_t> content) {
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("write");
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

Result write_in_place(const std::filesystem::path& target, std::span<const std::uint8_t> content, bool truncate,
                      const Options& options) {
  int flags = O_WRONLY | O_CLOEXEC;
  if (truncate) flags |= O_TRUNC;
  if (options.mode == Mode::Secret) flags |= O_NOFOLLOW;
  Descriptor fd(::open(target.c_str(), flags));
  if (fd.get() < 0) return fail("open");
  if (auto r = write_all(fd.get(), content); !r) return r;
  if (truncate && ::fsync(fd.get()) != 0 && errno != EINVAL && errno != EROFS) return fail("fsync");
  if (!fd.close()) return fail("close");
  return {};
}

std::filesystem::path resolve_links(const std::filesystem::path& target) {
  std::error_code ec;
  std::filesystem::path p = target;
  // Follow at most 40 links, as the kernel does.
  for (int i = 0; i < 40 && std::filesystem::is_symlink(p, ec); ++i) {
    const auto next = std::filesystem::read_symlink(p, ec);
    if (ec) break;
    p = next.is_absolute() ? next : p.parent_path() / next;
  }
  return p;
}

}  // namespace

Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

bool Descriptor::close() noexcept {
  const int fd = fd_;
  fd_ = -1;
  return ::close(fd) == 0;
}

std::string Error::message() const { return std::string(step) + ": " + std::strerror(code); }

Result sync_directory(const std::filesystem::path& dir) {
  Descriptor fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return fail("open directory");
  if (::fsync(fd.get()) != 0 && errno != EINVAL) return fail("fsync directory");
  return {};
}

Result replace_file(const std::filesystem::path& requested, std::span<const std::uint8_t> content,
                    const Options& options) {
  const std::filesystem::path target = resolve_links(requested);

  struct stat st{};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return write_in_place(target, content, /*truncate=*/false, options);

  const std::filesystem::path dir = target.parent_path();
  const std::string temporary_name = options.temporary_name.empty()
                                         ? target.filename().string() + ".tmp." + std::to_string(::getpid())
                                         : options.temporary_name;
  const std::filesystem::path temporary = dir / temporary_name;

  const mode_t mode = options.mode == Mode::Secret ? 0600 : (exists ? (st.st_mode & 07777) : 0644);
  ::unlink(temporary.c_str());  // a leftover of an earlier crash
  Descriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (fd.get() < 0) {
    const int code = errno;
    if (exists && ::access(target.c_str(), W_OK) == 0) {
      return write_in_place(target, content, /*truncate=*/true, options);
    }
    return fail("create temporary", code);
  }
  const auto abandon = [&](Result r) {
    ::unlink(temporary.c_str());
    return r;
  };
  if (options.mode == Mode::Secret && ::fchmod(fd.get(), 0600) != 0) return abandon(fail("chmod"));
  if (auto r = write_all(fd.get(), content); !r) return abandon(r);
  if (::fsync(fd.get()) != 0) return abandon(fail("fsync"));
  if (!fd.close()) return abandon(fail("close"));
  if (::rename(temporary.c_str(), target.c_str()) != 0) return abandon(fail("rename"));
  return sync_directory(dir);
}

Result replace_file(const std::filesystem::path& target, std::string_view content, const Options& options) {
  return replace_file(target, std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()),
                      options);
}

std::expected<std::vector<std::uint8_t>, Error> read_file(const std::filesystem::path& path, std::size_t limit) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return fail("open");
  std::vector<std::uint8_t> out;
  std::uint8_t chunk[16384];
  for (;;) {
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("read");
    }
    if (n == 0) break;
    if (out.size() + static_cast<std::size_t>(n) > limit) return fail("read", EFBIG);
    out.insert(out.end(), chunk, chunk + n);
  }
  return out;
}

Result ensure_private_directory(const std::filesystem::path& dir) {
  std::error_code ec;
  if (!dir.parent_path().empty()) {
    std::filesystem::create_directories(dir.parent_path(), ec);
    if (ec) return fail("mkdir", ec.value());
  }
  if (::mkdir(dir.c_str(), 0700) != 0) {
    if (errno != EEXIST) return fail("mkdir");
    struct stat st{};
    if (::lstat(dir.c_str(), &st) != 0) return fail("stat");
    if (!S_ISDIR(st.st_mode)) return fail("mkdir", ENOTDIR);
    if (st.st_uid == ::geteuid() && (st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return fail("chmod");
  }
  return {};
}

}  // namespace plat::files
