// Broken internal invariants stop the program.
//
// INVARIANT(condition, "what was missing") prints the source location and the
// message to standard error and aborts. It is for faults of the program itself,
// never for bad input: input errors are values (std::expected).
#pragma once

namespace plat::base {
[[noreturn]] void invariant_failed(const char* what, const char* condition, const char* file, int line) noexcept;
}  // namespace plat::base

#define INVARIANT(condition, what)                                                     \
  do {                                                                                 \
    if (!(condition)) [[unlikely]]                                                     \
      ::plat::base::invariant_failed((what), #condition, __FILE__, __LINE__);          \
  } while (false)
