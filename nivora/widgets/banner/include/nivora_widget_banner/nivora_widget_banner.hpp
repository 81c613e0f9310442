// The notice banner.
#pragma once

#include "nivora_widget_banner/banner.hpp"
