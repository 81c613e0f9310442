#include "plat/base/invariant.hpp"

#include <cstdio>
#include <cstdlib>

namespace plat::base {

void invariant_failed(const char* what, const char* condition, const char* file, int line) noexcept {
  std::fprintf(stderr, "invariant broken: %s (%s at %s:%d)\n", what, condition, file, line);
  std::fflush(stderr);
  std::abort();
}

}  // namespace plat::base
