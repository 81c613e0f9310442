// Umbrella header of platform-raster: the CPU rasteriser of vector scenes.
#pragma once

#include "plat/raster/rasterizer.hpp"
