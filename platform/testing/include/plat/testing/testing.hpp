// Umbrella header of platform-testing: what the test binaries share.
#pragma once

#include "plat/testing/child_process.hpp"
#include "plat/testing/constants.hpp"
#include "plat/testing/environment.hpp"
#include "plat/testing/fonts.hpp"
#include "plat/testing/hex.hpp"
#include "plat/testing/memory.hpp"
#include "plat/testing/paths.hpp"
#include "plat/testing/require.hpp"
#include "plat/testing/screen_reader.hpp"
#include "plat/testing/stderr_capture.hpp"
#include "plat/testing/temp_dir.hpp"
#include "plat/testing/tool.hpp"
