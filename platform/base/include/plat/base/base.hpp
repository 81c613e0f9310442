// Umbrella header of platform-base: invariants, TRY, numeric and UTF-8 helpers,
// the stable hasher, the hex codec, the stderr line writer, the crew of helper
// threads and the prefault of a buffer about to be written.
#pragma once

#include "plat/base/crew.hpp"
#include "plat/base/hash.hpp"
#include "plat/base/hex.hpp"
#include "plat/base/invariant.hpp"
#include "plat/base/numeric.hpp"
#include "plat/base/prefault.hpp"
#include "plat/base/stderr.hpp"
#include "plat/base/try.hpp"
#include "plat/base/utf8.hpp"
