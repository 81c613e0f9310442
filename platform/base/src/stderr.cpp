/*
 * Writes a text and its newline to stderr in one writev, resumes after interrupts and short
 * writes, and returns 0 or the errno that stopped it.
 */
#include "plat/base/stderr.hpp"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace plat::base {

int write_stderr_line(std::string_view text) noexcept {
  char newline = '\n';
  iovec parts[2] = {{const_cast<char*>(text.data()), text.size()}, {&newline, 1}};
  int count = 2;
  iovec* part = parts;
  int failure = 0;
  // Holds stdio's lock on stderr across the retries, so output from other threads that take it
  // cannot land inside the line.
  flockfile(stderr);
  while (count > 0) {
    const ssize_t n = ::writev(STDERR_FILENO, part, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      failure = errno;
      break;
    }
    // A short write: carry on after what went out.
    auto left = static_cast<std::size_t>(n);
    while (count > 0 && left >= part->iov_len) {
      left -= part->iov_len;
      ++part;
      --count;
    }
    if (count > 0) {
      part->iov_base = static_cast<char*>(part->iov_base) + left;
      part->iov_len -= left;
    }
  }
  funlockfile(stderr);
  return failure;
}

}  // namespace plat::base
