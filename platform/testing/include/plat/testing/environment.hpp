// ScopedEnv sets (or, with nullopt, unsets) one environment variable for its
// lifetime and puts the old value back afterwards. under_ci() tells whether
// the tests run under continuous integration (CI set, not "0" or "false").
#pragma once

#include <optional>
#include <string>

namespace plat::testing {

[[nodiscard]] bool under_ci();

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
