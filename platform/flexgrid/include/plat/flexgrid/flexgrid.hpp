// Umbrella header of platform-flexgrid: our flexbox and grid layout engine.
#pragma once

#include "plat/flexgrid/geometry.hpp"
#include "plat/flexgrid/style.hpp"
#include "plat/flexgrid/tree.hpp"
