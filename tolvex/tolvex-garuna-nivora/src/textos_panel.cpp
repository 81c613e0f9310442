#include "tolvex_garuna_nivora/textos_panel.hpp"

#include "vistas_interno.hpp"

namespace tolvex_garuna_nivora {

using namespace vistas;

V titulo(std::string_view s, const Traje& traje) {
  return caja()
      .row()
      .size(fg::percent(100), fg::px(22))
      .align_items(fg::AlignItems::Center)
      .child(caja().width(fg::percent(100)).text_aligned(s, 13, tono(traje, 9), TextAlign::Start));
}

V parrafo_corto(std::string_view s, const Traje& traje) {
  return caja()
      .size(fg::percent(100), fg::px(40))
      .align_items(fg::AlignItems::Stretch)
      .child(caja()
                 .width(fg::percent(100))
                 .text_aligned(s, 11, tono(traje, 10), TextAlign::Start)
                 .line_height(1.4f));
}

}  // namespace tolvex_garuna_nivora
