// Umbrella header of platform-a11y: the accessibility tree model, its AT-SPI2
// view and the adapter that serves it on the accessibility bus.
#pragma once

#include "plat/a11y/adapter.hpp"
#include "plat/a11y/atspi.hpp"
#include "plat/a11y/published_tree.hpp"
#include "plat/a11y/tree.hpp"
