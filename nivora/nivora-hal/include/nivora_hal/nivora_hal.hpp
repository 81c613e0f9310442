// Umbrella header of nivora-hal: the notice writer, the GPU device with its
// environment overrides, window and layer surfaces and the effect passes.
#pragma once

#include "nivora_hal/aviso.hpp"
#include "nivora_hal/hal.hpp"
#include "nivora_hal/passes.hpp"
#include "nivora_hal/raw_surface.hpp"
#include "nivora_hal/surface.hpp"
