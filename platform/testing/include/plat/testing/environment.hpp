// ScopedEnv sets (or, with nullopt, unsets) one environment variable for its
// lifetime and puts the old value back afterwards. under_ci() tells whether
// the tests run under continuous integration (CI set, not "0" or "false").
// use_offscreen_video_without_display() points SDL at its offscreen driver
// when no display is set, so window and GPU tests run headless; a test
// program calls it before its first window (a namespace-scope initialiser).
#pragma once

#include <optional>
#include <string>

namespace plat::testing {

[[nodiscard]] bool under_ci();

// Returns true, so it can initialise a namespace-scope constant.
bool use_offscreen_video_without_display();

class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace plat::testing
