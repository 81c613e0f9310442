// Umbrella header of platform-unicode: character properties, case mappings
// and bidirectional levels.
#pragma once

#include "plat/unicode/bidi.hpp"
#include "plat/unicode/properties.hpp"
