// Umbrella header of nivora-raster: the rasteriser wrapper, scene
// fingerprints and the single-channel atlas texture.
#pragma once

#include "nivora_raster/gpu_atlas.hpp"
#include "nivora_raster/huella.hpp"
#include "nivora_raster/renderer.hpp"
