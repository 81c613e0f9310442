#include "plat/testing/fonts.hpp"

#include <cstdlib>

namespace plat::testing {

void use_no_system_fonts() { ::setenv("FONTCONFIG_FILE", PLAT_TESTING_DATA_DIR "/empty-fonts.conf", 1); }

}  // namespace plat::testing
