// The range painter: turns the nodes [start, end) of a mounted, laid-out tree
// into drawing commands of a vector scene. It is the one routine that knows
// how a node looks (layers for blending, opacity and masks, transforms, sticky
// offsets, shadows, backgrounds, borders, images, custom painters, text and
// clips); everything else that paints a tree calls it.
//
// Structures a node opens for its subtree (a layer, a transform, a clip) close
// when the walk reaches the node's subtree_end or the end of the range; every
// layer opened is closed before the call returns. Clip layers nest at most
// three deep. Over-layer subtrees are skipped unless their root is the first
// node of the range.
//
// Bad geometry draws nothing and the frame goes on: a node whose rectangle is
// missing or not finite draws nothing and opens nothing (its descendants are
// still painted); a node whose transform (sticky offset included) would make
// the current transform non-finite or non-invertible is skipped with its
// subtree, so the scene never receives such a transform. A custom painter
// draws in layout coordinates into a scene of its own, which is appended under
// the current transform, so its drawing moves with the node.
//
// An index at or past the node count is a program fault. Stateless: every
// call works on local stacks only.
#pragma once

#include <cstddef>
#include <optional>

#include "nivora_compositor/render/montaje.hpp"
#include "nivora_layout/computed_layout.hpp"
#include "nivora_text/typesetter.hpp"
#include "plat/geom/affine.hpp"
#include "plat/scene/recording.hpp"

namespace nivora_compositor::render::rango {

// Most clip layers open at once; deeper clipping nodes leave their
// descendants unclipped.
inline constexpr int kMaxClipDepth = 3;

// Figures of one call for the layer probe.
struct LayerFigures {
  std::size_t deepest = 0;         // largest layer nesting reached
  std::size_t images_drawn = 0;
  std::size_t nodes_with_image = 0;
  std::size_t nodes = 0;           // end − start, or 0
};

// Paints [start, end) of `mounted` into `scene`. `hover` gets its hover
// colour, `drop_hover` its drop-hover colour. `transform` is the starting
// transform (identity, or a translation when the caller paints into a scene of
// its own); it is worked on in place. With start ≥ end nothing is drawn.
// `figures`, when given, receives the layer-probe counts of the call.
void paint_range(plat::scene::Scene& scene, const montaje::Mounted& mounted, const nivora_layout::ComputedLayout& layout,
                 nivora_text::Typesetter& typesetter, std::optional<std::size_t> hover,
                 std::optional<std::size_t> drop_hover, std::size_t start, std::size_t end,
                 plat::geom::Affine& transform, LayerFigures* figures = nullptr);

}  // namespace nivora_compositor::render::rango
