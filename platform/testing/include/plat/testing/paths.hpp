// Where a test finds the files of its clone (its library's folder, goldens,
// scripts) and the programs built beside it. The build hands these over
// relative to the folder of the test binary (LIBRARY_SOURCE_DIR and the
// programs' paths of the CMake files): compile flags that named the clone's
// folder would differ from clone to clone and miss the compiler cache for
// every test source of a clone in another folder.
#pragma once

#include <filesystem>
#include <string_view>

namespace plat::testing {

// `relative` resolved against the folder of the running test binary.
[[nodiscard]] std::filesystem::path beside_test_binary(std::string_view relative);

// The clone the running test binary was built from, as its build folder
// records it (CMAKE_HOME_DIRECTORY in the CMakeCache.txt above the binary),
// for what support code shared by every test binary reads from the clone.
[[nodiscard]] std::filesystem::path project_source_dir();

#ifdef LIBRARY_SOURCE_DIR
// The folder of the library whose test binary this is.
[[nodiscard]] inline std::filesystem::path library_source_dir() { return beside_test_binary(LIBRARY_SOURCE_DIR); }
#endif

}  // namespace plat::testing
