// Umbrella header of the threshold helper.
#pragma once

#include "tembra_umbral/umbral.hpp"
