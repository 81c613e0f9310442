// Umbrella header of the text editor: the editor state with its multi-cursor
// editing and the records it hands to the syntax-tree cache.
#pragma once

#include "nivora_widget_text_editor/desplazamiento.hpp"
#include "nivora_widget_text_editor/input_edit.hpp"
#include "nivora_widget_text_editor/state.hpp"
