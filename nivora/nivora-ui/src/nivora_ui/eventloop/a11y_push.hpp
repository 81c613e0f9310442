// Publishing the primary window's accessibility tree: after every full frame
// and when the platform asks for the initial tree. Nothing without a render
// cache; the adapter builds the tree only while assistive technology is
// active.
#pragma once

#include "nivora_ui/runtime.hpp"

namespace nivora_ui::eventloop {

void push_a11y_tree(PrimaryState& state);

}  // namespace nivora_ui::eventloop
