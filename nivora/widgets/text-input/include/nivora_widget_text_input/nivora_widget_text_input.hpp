// Umbrella header of the text input: the single-line input's state and
// events, the width measurements, the metrics and the view; the multi-line
// area and the rich input's caret animation.
#pragma once

#include "nivora_widget_text_input/area.hpp"
#include "nivora_widget_text_input/measure.hpp"
#include "nivora_widget_text_input/metricas.hpp"
#include "nivora_widget_text_input/rico.hpp"
#include "nivora_widget_text_input/state.hpp"
#include "nivora_widget_text_input/view.hpp"
