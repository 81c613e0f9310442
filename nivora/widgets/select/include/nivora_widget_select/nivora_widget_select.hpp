// The select field: options, palette, list placement, the trigger and the
// open list.
#pragma once

#include "nivora_widget_select/item.hpp"
#include "nivora_widget_select/placement.hpp"
#include "nivora_widget_select/select.hpp"
