// The dock rail: tiles, palette, the rail builder, its painters and reordering.
#pragma once

#include "nivora_widget_dock_rail/dock_rail.hpp"
#include "nivora_widget_dock_rail/item.hpp"
#include "nivora_widget_dock_rail/paint.hpp"
