// The pop-up panel surface: its style record and painter.
#pragma once

#include "nivora_widget_panel/panel.hpp"
#include "nivora_widget_panel/popup.hpp"
