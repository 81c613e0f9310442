// Events of the primary window's accessibility adapter (the window id inside
// the event is not examined): the initial tree is pushed at once when a frame
// exists, else the next full frame publishes it; a Click runs the message of
// the node's click target through `update`; a Focus moves the keyboard focus
// to the node's focus id (clearing it when the node has none); every other
// action and the deactivation are ignored, and so is everything without a
// state.
//
// Actions name nodes of the last published tree. When a message has dropped
// the render cache since (a periodic tick does so many times a second), that
// tree lives on as the one kept for the next incremental mount, and the
// action is resolved against it rather than lost.
#include <variant>

#include "nivora_ui/a11y/action.hpp"
#include "nivora_ui/a11y/adapter.hpp"
#include "nivora_ui/eventloop/a11y_push.hpp"
#include "nivora_ui/eventloop/runtime_class.hpp"
#include "plat/base/invariant.hpp"

namespace nivora_ui::eventloop {

void push_a11y_tree(PrimaryState& state) {
  if (!state.render_cache) return;
  INVARIANT(state.model.has_value(), "model");
  a11y::publish_tree(state.a11y->cell(), state.render_cache->mounted, state.render_cache->layout, state.focus,
                     state.a11y_tree_id);
}

void RuntimeCore::handle_a11y_event(A11yEvent event) {
  if (!state) return;
  PrimaryState& st = *state;
  if (std::holds_alternative<A11yEvent::InitialTreeRequested>(event.kind)) {
    if (st.render_cache) push_a11y_tree(st);
    else st.window->request_redraw();
    return;
  }
  const auto* request = std::get_if<A11yEvent::ActionRequested>(&event.kind);
  if (!request) return;
  const a11y::Mounted* mounted = nullptr;
  const a11y::ComputedLayout* layout = nullptr;
  if (st.render_cache) {
    mounted = &st.render_cache->mounted;
    layout = &st.render_cache->layout;
  } else if (st.previous_mounted && st.previous_layout) {
    mounted = &*st.previous_mounted;
    layout = &*st.previous_layout;
  } else {
    return;
  }
  auto outcome = a11y::resolve_action(*mounted, *layout, request->action, request->target);
  if (auto* dispatch = std::get_if<a11y::Dispatch>(&outcome)) {
    aplicar_mensaje(st, std::move(dispatch->msg), app);
  } else if (auto* focus = std::get_if<a11y::MoveFocus>(&outcome)) {
    st.focus = focus->focus;
    INVARIANT(st.model.has_value(), "model");
    st.invalidar_render();
    st.window->request_redraw();
  }
}

}  // namespace nivora_ui::eventloop
