// The toolkit's text: style records, emoji runs, the typesetter with its
// layout cache, measuring and drawing into the vector scene.
#pragma once
#include "nivora_text/draw.hpp"
#include "nivora_text/emoji.hpp"
#include "nivora_text/measure.hpp"
#include "nivora_text/selection.hpp"
#include "nivora_text/style.hpp"
#include "nivora_text/typesetter.hpp"
