// The highlighter's shared vocabulary: languages, token spans, line splitting
// and gap filling, and the per-thread syntax trees.
#pragma once

#include "nivora_widget_text_editor_core/highlight/language.hpp"
#include "nivora_widget_text_editor_core/highlight/span.hpp"
#include "nivora_widget_text_editor_core/highlight/syntax_tree.hpp"
