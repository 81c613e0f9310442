// Umbrella header of platform-scene: the vector scene recorder, its encoding
// and the replay reader. Recording only: rasterising lives in platform-raster.
#pragma once

#include "plat/scene/blend.hpp"
#include "plat/scene/blob.hpp"
#include "plat/scene/brush.hpp"
#include "plat/scene/color.hpp"
#include "plat/scene/encoding.hpp"
#include "plat/scene/glyph.hpp"
#include "plat/scene/recording.hpp"
#include "plat/scene/replay.hpp"
#include "plat/scene/style.hpp"
