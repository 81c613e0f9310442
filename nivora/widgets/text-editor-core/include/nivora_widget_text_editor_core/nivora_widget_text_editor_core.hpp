// Umbrella header of nivora-widget-text-editor-core: the editor's text model,
// its clipboard interface and the highlighter's vocabulary.
#pragma once

#include "nivora_widget_text_editor_core/clipboard.hpp"
#include "nivora_widget_text_editor_core/highlight.hpp"
#include "nivora_widget_text_editor_core/plegado.hpp"
