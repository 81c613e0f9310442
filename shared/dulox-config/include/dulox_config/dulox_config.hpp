// Umbrella header of dulox-config: the layered configuration.
#pragma once

#include "dulox_config/codec.hpp"
#include "dulox_config/config.hpp"
#include "dulox_config/error.hpp"
#include "dulox_config/theme.hpp"
#include "dulox_config/watcher.hpp"
