// Umbrella header of nivora-layout: the layout tree and computed rectangles.
#pragma once

#include "nivora_layout/computed_layout.hpp"
#include "nivora_layout/layout_error.hpp"
#include "nivora_layout/layout_tree.hpp"
