// Umbrella header of platform-gpu: a WebGPU-style GPU interface over OpenGL
// 3.3 core (libepoxy), run in software by Mesa where there is no GPU.
#pragma once

#include "plat/gpu/instance.hpp"
#include "plat/gpu/objects.hpp"
#include "plat/gpu/setup_error.hpp"
#include "plat/gpu/types.hpp"
