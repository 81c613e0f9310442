// Small builders every game view shares: a box that never shrinks (the
// game's layout rule: a node keeps its stated size unless it says it shrinks),
// a text leaf, and a box holding one text centred on the cross axis.
#pragma once

#include <cstddef>
#include <string_view>

#include "nivora_compositor/view/view.hpp"
#include "tolvex_garuna_nivora/msg.hpp"
#include "tolvex_garuna_nivora/trajes.hpp"

namespace tolvex_garuna_nivora::vistas {

namespace fg = plat::flexgrid;
using nivora_compositor::view::TextAlign;
using V = nivora_compositor::view::View<Msg>;

// Tone k of a suit.
[[nodiscard]] inline const Color& tono(const Traje& traje, std::size_t k) noexcept { return traje.tema.tonos[k]; }

// An empty node that keeps its size: flex shrink 0.
[[nodiscard]] inline V caja() { return V{}.shrink(0); }

// A full-width spacer.
[[nodiscard]] inline V espacio(float alto) { return caja().size(fg::percent(100), fg::px(alto)); }

// A box of the given size that is itself the text node: centred text is also
// centred vertically, start and end texts sit at its top.
[[nodiscard]] inline V texto(fg::Dimension ancho, fg::Dimension alto, std::string_view s, float tamano,
                             const Color& color, TextAlign alineado) {
  return caja().size(ancho, alto).text_aligned(s, tamano, color, alineado);
}

// A box of the given size whose one line of text (cut with an ellipsis) is
// centred vertically: a row centring a text leaf as wide as the box.
[[nodiscard]] inline V linea_centrada(fg::Dimension ancho, fg::Dimension alto, std::string_view s, float tamano,
                                      const Color& color, TextAlign alineado) {
  return caja()
      .row()
      .size(ancho, alto)
      .align_items(fg::AlignItems::Center)
      .child(caja().width(fg::percent(100)).text_aligned(s, tamano, color, alineado).ellipsis(1));
}

// A box that takes the width its siblings leave: width 0 %, grow 1, shrink 1.
[[nodiscard]] inline V resto(V v) { return std::move(v).width(fg::percent(0)).grow(1).shrink(1); }

}  // namespace tolvex_garuna_nivora::vistas
