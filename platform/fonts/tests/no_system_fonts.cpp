// Every test of this binary runs without the machine's fonts: fontconfig reads
// an empty configuration, and tests that need more families inject them.
#include <cstdlib>

namespace {
const bool kNoSystemFonts = [] {
  setenv("FONTCONFIG_FILE", LIBRARY_SOURCE_DIR "/tests/data/empty-fonts.conf", 1);
  return true;
}();
}  // namespace
