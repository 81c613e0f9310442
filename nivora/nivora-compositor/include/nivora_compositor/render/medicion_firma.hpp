// Measure signatures: a 64-bit summary of everything of a mounted node that
// the leaf measure callback reads, compared between consecutive frames by the
// retained re-mount to decide which leaves the layout engine must measure
// again.
//
// - no text, or text with coloured runs: 0 (nothing for the text measure);
// - text with spans (present, even empty): none, so the leaf is re-measured
//   on every frame;
// - otherwise a hash of the text and every setting that changes its measured
//   size: the `measure` column of TextSpec's field table (colour, underline
//   and strikethrough are not in it), an absent optional as its presence and
//   the empty value.
// A leaf's intrinsic size (its presence and the bit patterns of both sides)
// is folded into the signature, so an image whose natural size changes is
// measured again; a node without one keeps the signature above.
#pragma once

#include <cstdint>
#include <optional>

#include "nivora_compositor/render/montaje.hpp"

namespace nivora_compositor::render::medicion {

[[nodiscard]] std::optional<std::uint64_t> measure_sig_of(const montaje::MountedNode& node,
                                                          std::optional<montaje::IntrinsicSize> intrinsic = {});

}  // namespace nivora_compositor::render::medicion
