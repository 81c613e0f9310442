// A long line's levels resolved in parts at once, and again only in the
// part an edit changed.
//
// The bidirectional algorithm looks far across a line only through what is
// open (an isolate whose end comes later carries the text before its opener
// on past that end; a first-strong isolate takes its direction from far on),
// through paired brackets (rule N0 reads the whole of a pair) and from the
// paragraph's first strong character. A part may start at a strong letter
// of either direction, where every isolate open is one the text never
// closes, and every pair of brackets in what continues there that reaches
// across holds a letter of its sequence's direction, which N0 then gives
// both brackets whatever else the pair holds: every rule that looks back
// stops at that letter, and no rule before it looks past it, but for those
// pairs. Resolved alone, with what is open before it opened again after a
// mark of each direction, the openers of those pairs after it, each with a
// mark of that direction, its first-strong isolates as the isolates they
// resolve to in the whole line, the paragraph's level given, and after it
// the letter that starts the next part and the ends of the pairs open
// there, each after such a mark, a part has the levels the whole line
// gives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "nivora_widget_text_input/mapa.hpp"
#include "plat/unicode/bidi.hpp"

namespace nivora_widget_text_input::detail {

// The places where `texto`, a line whose paragraph's level is `parrafo` and
// whose first-strong isolates resolve as `fsi` says, may be cut (see
// above): the first after each multiple of `cada` characters, each at least
// `cada` after the one before. With `donde` (characters in order: where an
// earlier text's cuts lay, moved by an edit), the first at or after each of
// those instead, then every `cada` past the last: the cuts an edit left
// alone stand where they stood. None for a text with a paragraph separator,
// of 4 GiB or more, or with an opening angle bracket and both forms of the
// closing one (which the layout's resolver pairs in a way this does not
// follow). `reunidos`, when given, is called once the text's controls and
// brackets are gathered on the helpers: the walk over them that follows
// leaves the helpers free.
[[nodiscard]] std::vector<CorteDeNiveles> cortes_de_niveles(std::string_view texto, std::uint8_t parrafo,
                                                            const std::vector<Fsi>& fsi, std::size_t cada,
                                                            const std::vector<std::size_t>* donde = nullptr,
                                                            const std::function<void()>& reunidos = {});

// The levels of the characters from cut `desde` (the text's start when null)
// to cut `hasta` (its end when null), resolved apart; none in the rare part
// that holds the closers of every bracket its start may be filled with
// after a pairing that gave up.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> niveles_de_trozo(std::string_view texto, std::uint8_t parrafo,
                                                                        const std::vector<Fsi>& fsi,
                                                                        const CorteDeNiveles* desde,
                                                                        const CorteDeNiveles* hasta);

// The levels of the parts `cuales` of `texto` (part j lies between cuts
// j - 1 and j, the text's ends past the first and the last), resolved at
// once on helper threads into `niveles`, which holds a level for each
// character of the text; false when one of them could not be (see
// niveles_de_trozo).
[[nodiscard]] bool resolver_trozos(std::string_view texto, std::uint8_t parrafo, const std::vector<Fsi>& fsi,
                                   const std::vector<CorteDeNiveles>& cortes, const std::vector<std::size_t>& cuales,
                                   std::vector<std::uint8_t>& niveles);

// The levels of the whole text, `n` characters, its parts between `cortes`
// resolved at once on helper threads.
[[nodiscard]] plat::unicode::BidiLevels niveles_por_trozos(std::string_view texto, std::size_t n,
                                                           std::uint8_t parrafo, const std::vector<Fsi>& fsi,
                                                           const std::vector<CorteDeNiveles>& cortes);

}  // namespace nivora_widget_text_input::detail
