/*
 * Reads and edits the process's environment variables for tests, including a guard that changes
 * one variable and puts its earlier state back when it is destroyed.
 */
#include "plat/testing/environment.hpp"

#include <cstdlib>
#include <string_view>

namespace plat::testing {

bool under_ci() {
  const char* ci = std::getenv("CI");
  if (ci == nullptr) return false;
  const std::string_view value(ci);
  return !value.empty() && value != "0" && value != "false";
}

bool use_offscreen_video_without_display() {
  const char* display = std::getenv("DISPLAY");
  // The final 0 leaves a driver that is already set in place.
  if (display == nullptr || *display == '\0') ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  return true;
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  // Copied before the change, which may invalidate the pointer from getenv; an unset variable
  // leaves old_ empty, so the destructor unsets it again.
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  if (value) ::setenv(name_.c_str(), value->c_str(), 1);
  else ::unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
  if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
  else ::unsetenv(name_.c_str());
}

}  // namespace plat::testing
