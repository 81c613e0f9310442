// Work split in parts done at once on helper threads, for the line's map and
// the resolution of its levels.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace nivora_widget_text_input::detail {

// How many parts work on n items is split into: one for each core, each of
// at least so many items that handing it over costs less than it saves.
[[nodiscard]] std::size_t partes_de(std::size_t n);

// How many parts a text of `bytes` is read in at once: one for each 64 KB
// of it, and at most one for each core.
[[nodiscard]] std::size_t partes_de_texto(std::size_t bytes);

// Calls `parte(p, desde, hasta)` for each of the `partes` parts of [0, n),
// at once on helper threads, once other work using them is done; from
// within a part, one after the other on its thread. The helpers live as
// long as the process, each with its own measuring typesetter.
void en_partes(std::size_t n, std::size_t partes,
               const std::function<void(std::size_t, std::size_t, std::size_t)>& parte);

// Where part q of the `partes` parts of a UTF-8 text starts: at the first
// byte of a character, its share of the bytes on (the text's end for the
// part after the last).
[[nodiscard]] std::size_t inicio_de_parte(std::string_view texto, std::size_t q, std::size_t partes);

}  // namespace nivora_widget_text_input::detail
