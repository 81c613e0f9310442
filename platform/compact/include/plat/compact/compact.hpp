// Umbrella header of platform-compact, the compact record encoding.
#pragma once

#include "plat/compact/codec.hpp"
#include "plat/compact/error.hpp"
#include "plat/compact/reader.hpp"
#include "plat/compact/writer.hpp"
