// Umbrella header of platform-window: windows of the windowing library and
// the event loop that drives them.
#pragma once

#include "plat/window/proxy.hpp"
#include "plat/window/toplevel.hpp"
