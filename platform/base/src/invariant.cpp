/*
 * Reports a broken invariant as one line on stderr, cut at 1023 characters, and then aborts the
 * process.
 */
#include "plat/base/invariant.hpp"
#include "plat/base/stderr.hpp"

#include <cstdio>
#include <cstdlib>

namespace plat::base {

void invariant_failed(const char* what, const char* condition, const char* file, int line) noexcept {
  char line_text[1024];
  std::snprintf(line_text, sizeof line_text, "invariant broken: %s (%s at %s:%d)", what, condition, file, line);
  (void)write_stderr_line(line_text);
  std::abort();
}

}  // namespace plat::base
