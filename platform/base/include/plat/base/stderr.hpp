// write_stderr_line: the one primitive for a line to standard error outside
// the log (start-up faults, invariant reports, notices before logging is up).
// The text and a newline go out unbuffered, under the stdio lock of stderr
// that its other writers take, so lines never interleave and nothing is lost
// on abort. Returns 0, or the errno of a failed write (EPIPE: stderr is a
// closed pipe); a failure is the caller's to ignore or act on.
#pragma once

#include <string_view>

namespace plat::base {

int write_stderr_line(std::string_view text) noexcept;

}  // namespace plat::base
