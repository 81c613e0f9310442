// Umbrella header of the text editor core: the text buffer, cursors and
// motions, edit operations and deltas, the undo stack, search and replace,
// indentation folding, bracket matching, the clipboard interface and the
// highlighter with its tokenizers.
#pragma once

#include "nivora_widget_text_editor_core/bracket.hpp"
#include "nivora_widget_text_editor_core/buffer.hpp"
#include "nivora_widget_text_editor_core/clipboard.hpp"
#include "nivora_widget_text_editor_core/cursor.hpp"
#include "nivora_widget_text_editor_core/delta.hpp"
#include "nivora_widget_text_editor_core/find.hpp"
#include "nivora_widget_text_editor_core/highlight.hpp"
#include "nivora_widget_text_editor_core/ops.hpp"
#include "nivora_widget_text_editor_core/plegado.hpp"
#include "nivora_widget_text_editor_core/sintaxis.hpp"
#include "nivora_widget_text_editor_core/undo.hpp"
