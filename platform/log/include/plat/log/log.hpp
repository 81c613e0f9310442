// Umbrella header of platform-log: the facade and the capturing sink.
#pragma once

#include "plat/log/capture.hpp"
#include "plat/log/facade.hpp"
