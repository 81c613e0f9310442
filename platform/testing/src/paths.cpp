/*
 * Locates files from the running test binary's own path, so that results do not depend on the
 * working folder. The binary's folder and the project's source folder are each looked up on first
 * use and then kept for the life of the process.
 */
#include "plat/testing/paths.hpp"

#include <fstream>
#include <string>

#include "plat/base/invariant.hpp"

namespace plat::testing {

namespace {

const std::filesystem::path& binary_folder() {
  static const std::filesystem::path folder = [] {
    std::error_code error;
    const auto binary = std::filesystem::read_symlink("/proc/self/exe", error);
    INVARIANT(!error, "the test binary's own path (/proc/self/exe)");
    return binary.parent_path();
  }();
  return folder;
}

}  // namespace

std::filesystem::path beside_test_binary(std::string_view relative) {
  return (binary_folder() / relative).lexically_normal();
}

std::filesystem::path project_source_dir() {
  static const std::filesystem::path source = [] {
    constexpr std::string_view key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    // From /b/tests/unit this tries that folder, then /b/tests and /b, and stops before the root.
    // A folder without the cache file gives a stream that reads no lines, so the walk goes on.
    for (auto folder = binary_folder(); folder != folder.root_path(); folder = folder.parent_path()) {
      std::ifstream cache(folder / "CMakeCache.txt");
      for (std::string line; std::getline(cache, line);) {
        if (line.starts_with(key)) return std::filesystem::path(line.substr(key.size()));
      }
    }
    INVARIANT(false, "a CMakeCache.txt naming the source folder above the test binary");
    return std::filesystem::path();
  }();
  return source;
}

}  // namespace plat::testing
