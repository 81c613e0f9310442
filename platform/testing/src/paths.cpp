#include "plat/testing/paths.hpp"

#include "plat/base/invariant.hpp"

namespace plat::testing {

std::filesystem::path beside_test_binary(std::string_view relative) {
  static const std::filesystem::path folder = [] {
    std::error_code error;
    const auto binary = std::filesystem::read_symlink("/proc/self/exe", error);
    INVARIANT(!error, "the test binary's own path (/proc/self/exe)");
    return binary.parent_path();
  }();
  return (folder / relative).lexically_normal();
}

}  // namespace plat::testing
