// Badges: kinds, the three badge views and their painters.
#pragma once

#include "nivora_widget_badge/badge.hpp"
