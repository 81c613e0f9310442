// Umbrella header of the text editor: the editor state with its multi-cursor
// editing, key, input-method and pointer handling, the records it hands to
// the syntax-tree cache, the row geometry with soft wrapping and folds, and
// the viewport, and the view helpers with the default palette.
#pragma once

#include "nivora_widget_text_editor/geometria.hpp"
#include "nivora_widget_text_editor/input_edit.hpp"
#include "nivora_widget_text_editor/state.hpp"
#include "nivora_widget_text_editor/view.hpp"
#include "nivora_widget_text_editor/viewport.hpp"
