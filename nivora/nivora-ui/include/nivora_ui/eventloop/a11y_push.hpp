// Publishing the primary window's accessibility tree: after every full frame
// and when the platform asks for the initial tree. Nothing without a render
// cache; the adapter builds the tree only while assistive technology is
// active.
#pragma once

#include "nivora_ui/a11y/adapter.hpp"
#include "nivora_ui/eventloop/state.hpp"
#include "plat/base/invariant.hpp"

namespace nivora_ui::eventloop {

template <App A>
void push_a11y_tree(RuntimeState<A>& state) {
  if (!state.render_cache) return;
  INVARIANT(state.model.has_value(), "model");
  a11y::publish_tree(state.a11y->cell(), state.render_cache->mounted, state.render_cache->layout, state.focus,
                     state.a11y_tree_id);
}

}  // namespace nivora_ui::eventloop
