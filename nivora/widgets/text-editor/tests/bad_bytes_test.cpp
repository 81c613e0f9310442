// Text with bytes that do not begin a well-formed UTF-8 sequence: widths,
// wrap points and typed text read each such byte as one character (U+FFFD).
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "nivora_widget_text_editor/geometria.hpp"
#include "nivora_widget_text_editor/state.hpp"

namespace {

using nivora_entrada::KeyEvent;
using nivora_entrada::Tecla;
using nivora_widget_text_editor::state::DispatchResult;
using nivora_widget_text_editor::state::EditorState;
using nivora_widget_text_editor_core::buffer::Position;
namespace geometria = nivora_widget_text_editor::geometria;

struct BadBytesCase {
  const char* name;
  std::string bad;
  std::size_t chars;  // characters the bytes read as
};

const BadBytesCase kBadBytesCases[] = {
    {"overlong slash, two bytes", "\xC0\xAF", 2}, {"overlong slash, three bytes", "\xE0\x80\xAF", 3},
    {"encoded surrogate", "\xED\xA0\x80", 3},     {"above U+10FFFF", "\xF4\x90\x80\x80", 4},
    {"truncated three bytes", "\xE2\x82", 2},     {"truncated four bytes", "\xF0\x9F\x98", 3},
    {"stray continuations", "\x80\xBF", 2},       {"well-formed, for contrast", "\xE2\x82\xAC", 1},
};

TEST(EditorBadBytes, WidthsWrapPointsAndTypedTextCountEachBadByte) {
  for (const BadBytesCase& c : kBadBytesCases) {
    SCOPED_TRACE(c.name);
    const std::size_t n = c.chars;
    EXPECT_EQ(geometria::Monoespaciada(10.0F).ancho(c.bad + "z"), static_cast<float>(10 * (n + 1)));
    // Three times the bytes on a line of room for two times: one wrap point,
    // where the third copy begins.
    EXPECT_EQ(geometria::cortes_de_linea(c.bad + c.bad + c.bad, 2 * n), (std::vector<std::size_t>{2 * n}));

    EditorState state;
    state.set_text("ab");
    state.cursor.caret = Position{0, 1};
    const std::string text = c.bad + "z";
    ASSERT_EQ(state.apply_key(KeyEvent{.key = Tecla::caracter_de(text), .text = text}), DispatchResult::Changed);
    EXPECT_EQ(state.cursor.caret, (Position{0, n + 2})) << "the caret goes after what was typed";
    EXPECT_EQ(state.buffer.len_chars(), n + 3);
  }
}

}  // namespace
