// Umbrella header of platform-window: windows of the windowing library. The
// event loop joins this layer later; `Window` is the type it will grow from.
#pragma once

#include "plat/window/clipboard.hpp"
#include "plat/window/toplevel.hpp"
