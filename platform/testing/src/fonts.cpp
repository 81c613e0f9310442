#include "plat/testing/fonts.hpp"

#include <cstdlib>
#include <fstream>

#include "plat/base/invariant.hpp"
#include "plat/testing/temp_dir.hpp"

namespace plat::testing {

namespace {

constexpr std::string_view kEmptyConfiguration =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
    "<!-- No font directories: the tests inject their families themselves. -->\n"
    "<fontconfig></fontconfig>\n";

}  // namespace

void use_no_system_fonts() {
  // Written once per process into a folder that lives as long as it, so that
  // the children a test starts read it too.
  static const TempDir folder("fonts");
  static const std::filesystem::path file = [] {
    const auto path = folder / "empty-fonts.conf";
    std::ofstream(path, std::ios::binary) << kEmptyConfiguration;
    INVARIANT(std::filesystem::file_size(path) == kEmptyConfiguration.size(), "the empty fontconfig file written");
    return path;
  }();
  ::setenv("FONTCONFIG_FILE", file.c_str(), 1);
}

}  // namespace plat::testing
