// The context menu: rows, palette, placement, row colours and the view builder.
#pragma once

#include "nivora_widget_context_menu/context_menu.hpp"
#include "nivora_widget_context_menu/glyph.hpp"
#include "nivora_widget_context_menu/item.hpp"
#include "nivora_widget_context_menu/placement.hpp"
#include "nivora_widget_context_menu/row.hpp"
