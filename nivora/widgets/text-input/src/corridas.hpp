// The level runs of a line's map: where they start, and their places in
// the order the layout puts them, found in parts at once on helper threads
// for a long line.
#pragma once

#include <cstddef>
#include <vector>

#include "nivora_widget_text_input/mapa.hpp"

namespace nivora_widget_text_input::detail {

// The piece character i lies in (the last piece, at the line's end, holds
// none).
[[nodiscard]] std::size_t pieza_de(const std::vector<Pieza>& piezas, std::size_t i);

// Where each run goes among those laid out (see Mapa::lugares), for runs
// of levels `nuevos`, from `lugares` found for `viejos`: found again only
// for the stretch where the two differ, out to a run on each side at or
// below the lowest level in it. Two runs keep the text's order exactly
// when the lowest level from one to the other is even, so the runs between
// those two take places side by side, in the same order among themselves
// as though alone; the runs on the line after them move by as many places
// as they gained or lost. False, leaving `lugares` as it was, when that
// stretch is much of the line, or held no run before.
[[nodiscard]] bool lugares_tras_cambiar(const std::vector<std::uint8_t>& viejos, std::vector<std::uint32_t>& lugares,
                                        const std::vector<std::uint8_t>& nuevos);

// The level runs of a new map start where its level changes, each with the
// width of its piece's text before it, from `medidas`, the prefix widths of
// every piece. Found in parts at once, each counting its own first, then
// putting them in place, so that they are held once.
[[nodiscard]] std::vector<InicioDeCorrida> inicios_de(const Mapa& mapa,
                                                    const std::vector<const std::vector<float>*>& medidas);

// The map's level runs in the order the layout places them, from where they
// start, each with the width of the text before it, its own and its left
// edge: found in parts at once, into the memory of those it had, but for
// the left edges, which add the widths up one after the other.
void poner_corridas(Mapa& mapa);

}  // namespace nivora_widget_text_input::detail
