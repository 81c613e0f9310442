// What an editor view needs between the row layout and drawing: the default
// colours (`EditorPalette`), the clipping of a line's runs and spans to one
// visual row, a line's effective indentation, and the window of visible rows
// (`Ventana`).
#pragma once

#include "nivora_widget_text_editor/view/palette.hpp"
#include "nivora_widget_text_editor/view/recorte.hpp"
#include "nivora_widget_text_editor/view/sangria.hpp"
#include "nivora_widget_text_editor/view/ventana.hpp"
