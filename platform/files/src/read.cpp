// Descriptors, errors and reads that never block.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "plat/files/files.hpp"
#include "temporary.hpp"

namespace plat::files {

using detail::fail;
using detail::fail_errno;

std::string Error::message() const {
  if (step == kNotRegularFile || step == kForeignSymlink) return std::string(step);
  return std::string(step) + ": " + std::strerror(code);
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

bool Descriptor::close() noexcept {
  const int fd = fd_;
  fd_ = -1;
  return ::close(fd) == 0;
}

std::expected<Descriptor, Error> open_for_reading(const std::filesystem::path& path) {
  // O_NONBLOCK: opening a FIFO waits for a writer, and some devices wait too.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    const int code = errno;
    // A socket cannot be opened at all (ENXIO): still, it is no regular file.
    struct stat st{};
    if (code != ENOENT && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return fail(kNotRegularFile, EINVAL);
    return fail("open", code);
  }
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0) return fail_errno("stat");
  if (!S_ISREG(st.st_mode)) return fail(kNotRegularFile, EINVAL);
  return fd;
}

std::expected<std::vector<std::uint8_t>, Error> read_file(const std::filesystem::path& path, std::size_t limit) {
  auto fd = open_for_reading(path);
  if (!fd) return std::unexpected(fd.error());
  struct stat st{};
  if (::fstat(fd->get(), &st) != 0) return fail_errno("stat");
  if (static_cast<std::uint64_t>(st.st_size) > limit) return fail("read", EFBIG);
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(st.st_size));
  std::uint8_t chunk[16384];
  for (;;) {
    const ssize_t n = ::read(fd->get(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail_errno("read");
    }
    if (n == 0) break;
    // The file may grow while it is read.
    if (out.size() + static_cast<std::size_t>(n) > limit) return fail("read", EFBIG);
    out.insert(out.end(), chunk, chunk + n);
  }
  return out;
}

}  // namespace plat::files
