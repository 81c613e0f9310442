// Umbrella header of the single-line text input: its state and events, the
// width measurements, the metrics and the view.
#pragma once

#include "nivora_widget_text_input/measure.hpp"
#include "nivora_widget_text_input/metricas.hpp"
#include "nivora_widget_text_input/state.hpp"
#include "nivora_widget_text_input/view.hpp"
