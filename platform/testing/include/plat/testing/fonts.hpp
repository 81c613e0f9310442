// Points fontconfig at an empty configuration so that a test binary sees none
// of the machine's fonts; its tests inject the families they need. Call it
// before the first fontconfig use, typically from a namespace-scope initialiser:
//   const bool kNoSystemFonts = (plat::testing::use_no_system_fonts(), true);
#pragma once

namespace plat::testing {

void use_no_system_fonts();

}  // namespace plat::testing
