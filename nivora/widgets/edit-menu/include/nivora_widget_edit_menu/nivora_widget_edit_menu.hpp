// Umbrella header of the edit menu: its actions and the menu request.
#pragma once

#include "nivora_widget_edit_menu/action.hpp"
#include "nivora_widget_edit_menu/menu.hpp"
#include "nivora_widget_edit_menu/tema.hpp"
