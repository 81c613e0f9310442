// What is open at a point of a line and the explicit controls that change
// it, shared by the line's map and the resolution of its levels in parts.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nivora_widget_text_input/mapa.hpp"
#include "plat/base/invariant.hpp"
#include "plat/unicode/properties.hpp"

namespace nivora_widget_text_input::detail {

// The deepest level an embedding, override or isolate may open.
constexpr std::uint8_t kProfundidad = 125;

inline bool es_aislante(char32_t c) { return c >= 0x2066 && c <= 0x2068; }
constexpr char32_t kFsi = 0x2068;
constexpr char32_t kLri = 0x2066;
constexpr char32_t kRli = 0x2067;
// An embedding, override or isolate, or the end of one.
inline bool es_control(char32_t c) {
  return plat::unicode::bidi_category(c) == plat::unicode::BidiCategory::Explicit;
}
// An embedding or override, or its end.
inline bool es_embebido(char32_t c) { return c >= 0x202A && c <= 0x202E; }

// Whether `c` separates paragraphs: LF, CR, U+001C to U+001E, NEL or PS.
inline bool es_separador(char32_t c) {
  return c == '\n' || c == '\r' || (c >= 0x1C && c <= 0x1E) || c == 0x85 || c == 0x2029;
}

// Calls `cada(at, b1, b2)` for each character of `texto` from U+2000 to
// U+2FFF, at its byte `at` (E2) followed by `b1` and `b2`, in order, until it
// returns false. Where they come one after another (a nest of controls),
// the next is looked at before it is searched for.
template <class F>
void por_cada_e2(std::string_view texto, F&& cada) {
  const auto sigue = [&](std::size_t b) { return (static_cast<unsigned char>(texto[b]) & 0xC0) == 0x80; };
  for (std::size_t i = texto.find('\xE2'); i != std::string_view::npos && i + 2 < texto.size();) {
    if (!cada(i, static_cast<unsigned char>(texto[i + 1]), static_cast<unsigned char>(texto[i + 2]))) return;
    const bool junto = sigue(i + 1) && sigue(i + 2) && i + 3 < texto.size() && texto[i + 3] == '\xE2';
    i = junto ? i + 3 : texto.find('\xE2', i + 1);
  }
}

// The explicit control whose bytes after E2 are `b1` and `b2`, or 0 for
// another character: U+202A to U+202E are E2 80 AA..AE, U+2066 to U+2069
// are E2 81 A6..A9.
inline char32_t control_de(unsigned char b1, unsigned char b2) {
  if (!((b1 == 0x80 && b2 >= 0xAA && b2 <= 0xAE) || (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9))) return 0;
  return static_cast<char32_t>(0x2000 + ((b1 & 0x3FU) << 6U) + (b2 & 0x3FU));
}

// Whether the bytes after E2 are those of the paragraph separator U+2029.
inline bool es_ps(unsigned char b1, unsigned char b2) { return b1 == 0x80 && b2 == 0xA9; }

// Whether `texto` holds a paragraph separator other than U+2029: LF, CR,
// U+001C to U+001E or U+0085. Each is searched for on its own: a search for
// one byte reads many at once.
inline bool tiene_separador_salvo_ps(std::string_view texto) {
  const auto tiene = [&](std::string_view s) { return texto.find(s) != std::string_view::npos; };
  return tiene("\n") || tiene("\r") || tiene("\x1C") || tiene("\x1D") || tiene("\x1E") || tiene("\xC2\x85");
}

// Whether `texto` holds a paragraph separator: LF, CR, U+001C to U+001E,
// U+0085 or U+2029.
inline bool tiene_separador(std::string_view texto) {
  if (tiene_separador_salvo_ps(texto)) return true;
  bool hay = false;
  por_cada_e2(texto, [&hay](std::size_t, unsigned char b1, unsigned char b2) {
    hay = es_ps(b1, b2);
    return !hay;
  });
  return hay;
}

// Calls `cada(at, c)` for each explicit control `c` of `texto`, at its byte
// `at`, in order, until it returns false.
template <class F>
void por_cada_control(std::string_view texto, F&& cada) {
  por_cada_e2(texto, [&cada](std::size_t at, unsigned char b1, unsigned char b2) {
    const char32_t c = control_de(b1, b2);
    return c == 0 || static_cast<bool>(cada(at, c));
  });
}

// What is open at a point of a line (see LoAbierto), changed by the explicit
// controls after it.
class Abiertos {
 public:
  explicit Abiertos(bool a_la_izquierda, LoAbierto estado = {})
      : parrafo_(a_la_izquierda ? 0 : 1), estado_(std::move(estado)) {}

  [[nodiscard]] const LoAbierto& estado() const { return estado_; }
  // Whether anything is open, in force or ignored.
  [[nodiscard]] bool vacio() const {
    return estado_.en_fuerza.empty() && estado_.embebidos_ignorados == 0 && estado_.aislados_ignorados == 0;
  }

  // The characters that set it up again after a mark of the line's
  // direction: those in force, then the ignored embeddings, then the
  // ignored isolates, at most `embebidos` and `aislados` of them. An LRE or
  // an LRI opened past the embeddings in force is ignored as they were:
  // from the deepest level, and from the level below it, where only an
  // opener that runs left to right was ignored.
  [[nodiscard]] std::u32string caracteres(std::size_t embebidos = SIZE_MAX, std::size_t aislados = SIZE_MAX) const {
    std::u32string out = estado_.en_fuerza;
    out.append(std::min(embebidos, estado_.embebidos_ignorados), U'\u202A');
    out.append(std::min(aislados, estado_.aislados_ignorados), kLri);
    return out;
  }

  // After the explicit control `c`.
  void aplicar(char32_t c) {
    INVARIANT(c != kFsi, "a first-strong isolate is opened as the isolate it resolved to");
    LoAbierto& e = estado_;
    if (c == 0x202C) {  // PDF
      if (e.aislados_ignorados > 0) return;
      if (e.embebidos_ignorados > 0) {
        --e.embebidos_ignorados;
      } else if (!e.niveles.empty() && !es_aislante(e.en_fuerza.back())) {
        quitar();
      }
    } else if (c == 0x2069) {  // PDI
      if (e.aislados_ignorados > 0) {
        --e.aislados_ignorados;
        return;
      }
      if (e.aislados == 0) return;
      // It closes the innermost isolate in force and all inside it.
      e.embebidos_ignorados = 0;
      while (!es_aislante(e.en_fuerza.back())) quitar();
      quitar();
      --e.aislados;
    } else {
      const std::uint8_t arriba = e.niveles.empty() ? parrafo_ : e.niveles.back();
      const bool derecha = c == 0x202B || c == 0x202E || c == kRli;
      const auto nivel = static_cast<std::uint8_t>(derecha ? (arriba + 1) | 1 : (arriba + 2) & ~1);
      if (nivel <= kProfundidad && e.aislados_ignorados == 0 && e.embebidos_ignorados == 0) {
        e.en_fuerza.push_back(c);
        e.niveles.push_back(nivel);
        e.aislados += es_aislante(c) ? 1 : 0;
      } else if (es_aislante(c)) {
        ++e.aislados_ignorados;
      } else if (e.aislados_ignorados == 0) {
        ++e.embebidos_ignorados;
      }
    }
  }

 private:
  void quitar() {
    estado_.en_fuerza.pop_back();
    estado_.niveles.pop_back();
  }

  std::uint8_t parrafo_;
  LoAbierto estado_;
};

// The control `c` at byte `at` of the text of `fsi`, a first-strong isolate
// given as the isolate it resolved to.
inline char32_t resuelto(const std::vector<Fsi>& fsi, std::size_t at, char32_t c) {
  if (c != kFsi) return c;
  const auto it =
      std::lower_bound(fsi.begin(), fsi.end(), at, [](const Fsi& f, std::size_t byte) { return f.byte < byte; });
  INVARIANT(it != fsi.end() && it->byte == at, "each first-strong isolate is resolved");
  return it->como;
}

// `texto`, a text's bytes from `byte` on, with each first-strong isolate in
// it replaced by the isolate `fsi` says it resolves to.
inline std::string con_fsi_resueltos(const std::vector<Fsi>& fsi, std::string texto, std::size_t byte) {
  auto it =
      std::lower_bound(fsi.begin(), fsi.end(), byte, [](const Fsi& f, std::size_t b) { return f.byte < b; });
  for (; it != fsi.end() && it->byte + 3 <= byte + texto.size(); ++it)
    texto[it->byte - byte + 2] = static_cast<char>(0x80 | (it->como & 0x3F));
  return texto;
}

}  // namespace nivora_widget_text_input::detail
