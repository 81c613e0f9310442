// Umbrella header of platform-window: windows of the windowing library and
// the event loop that drives them (with its fake platform for tests).
#pragma once

#include "plat/window/clipboard.hpp"
#include "plat/window/error.hpp"
#include "plat/window/event.hpp"
#include "plat/window/event_loop.hpp"
#include "plat/window/fake.hpp"
#include "plat/window/proxy.hpp"
#include "plat/window/redraw.hpp"
#include "plat/window/toplevel.hpp"
