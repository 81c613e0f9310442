// Every test of this binary runs without the machine's fonts: fontconfig reads
// an empty configuration, and tests that need more families inject them.
#include "plat/testing/fonts.hpp"

namespace {
const bool kNoSystemFonts = (plat::testing::use_no_system_fonts(), true);
}  // namespace
