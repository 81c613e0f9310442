// Umbrella header of platform-unicode: character properties and case mappings.
#pragma once

#include "plat/unicode/properties.hpp"
