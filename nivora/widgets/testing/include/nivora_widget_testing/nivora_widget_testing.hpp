// Test support of the widget libraries.
#pragma once

#include "nivora_widget_testing/golden.hpp"
#include "nivora_widget_testing/montaje.hpp"
#include "nivora_widget_testing/painted.hpp"
