// The highlighter's shared vocabulary: languages, token spans, line splitting
// and gap filling, the per-thread syntax trees, and the highlighter's entry
// point.
#pragma once

#include "nivora_widget_text_editor_core/highlight/highlighter.hpp"
#include "nivora_widget_text_editor_core/highlight/language.hpp"
#include "nivora_widget_text_editor_core/highlight/span.hpp"
#include "nivora_widget_text_editor_core/highlight/syntax_tree.hpp"
#include "nivora_widget_text_editor_core/highlight/treesitter.hpp"
