// Umbrella header of the text editor core: the text buffer, cursors and
// motions, edit operations and deltas, and the undo stack.
#pragma once

#include "nivora_widget_text_editor_core/buffer.hpp"
#include "nivora_widget_text_editor_core/cursor.hpp"
#include "nivora_widget_text_editor_core/delta.hpp"
#include "nivora_widget_text_editor_core/ops.hpp"
#include "nivora_widget_text_editor_core/undo.hpp"
