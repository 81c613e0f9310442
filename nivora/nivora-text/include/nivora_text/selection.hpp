// Text selection in a laid-out text, for the runtime's pointer selection: the
// byte offset under a point (collapsed selection), extending to a point, the
// selected byte range and the rectangles to highlight. Coordinates are the
// layout's own (top-left corner at 0, 0).
#pragma once
#include "plat/fonts/selection.hpp"

namespace nivora_text {

using plat::fonts::offset_from_point;
using plat::fonts::Selection;
using SelectionRect = plat::fonts::Rect;

}  // namespace nivora_text
