// Scroll physics helpers, the visible-size cells and the scroll-bar palette.
#pragma once

#include "nivora_widget_scroll/fisica.hpp"
#include "nivora_widget_scroll/palette.hpp"
#include "nivora_widget_scroll/visible.hpp"
