// Umbrella header of platform-base: invariants, TRY, numeric and UTF-8 helpers.
#pragma once

#include "plat/base/invariant.hpp"
#include "plat/base/numeric.hpp"
#include "plat/base/try.hpp"
#include "plat/base/utf8.hpp"
