// The node census of a view tree, for the frame statistics.
#pragma once

#include <cstdint>

#include "nivora_compositor/view/node.hpp"
#include "nivora_compositor/view/view.hpp"

namespace nivora_compositor {

struct Census {
  std::uint64_t nodes = 0;
  std::uint64_t rare = 0;  // nodes with a rare box
};

// Adds one to `census.nodes` for the view and each descendant, and one to
// `census.rare` for each of them that has a rare box. Any depth.
void censo_rec(const view::Node& view, Census& census);

template <class Msg>
void censo_rec(const view::View<Msg>& view, Census& census) {
  censo_rec(view.node(), census);
}

}  // namespace nivora_compositor
