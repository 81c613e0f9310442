// Text with bytes that do not begin a well-formed UTF-8 sequence: widths,
// wrap points and typed text read each such byte as one character (U+FFFD).
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "nivora_widget_text_editor/geometria.hpp"
#include "nivora_widget_text_editor/state.hpp"
#include "plat/testing/bad_utf8.hpp"

namespace {

using nivora_entrada::KeyEvent;
using nivora_entrada::Tecla;
using nivora_widget_text_editor::state::DispatchResult;
using nivora_widget_text_editor::state::EditorState;
using nivora_widget_text_editor_core::buffer::Position;
namespace geometria = nivora_widget_text_editor::geometria;

TEST(EditorBadBytes, WidthsWrapPointsAndTypedTextCountEachBadByte) {
  for (const plat::testing::BadUtf8Case& c : plat::testing::kBadUtf8Cases) {
    SCOPED_TRACE(c.name);
    const std::size_t n = c.chars;
    EXPECT_EQ(geometria::Monoespaciada(10.0F).ancho(c.bytes + "z"), static_cast<float>(10 * (n + 1)));
    // Three times the bytes on a line of room for two times: one wrap point,
    // where the third copy begins.
    EXPECT_EQ(geometria::cortes_de_linea(c.bytes + c.bytes + c.bytes, 2 * n), (std::vector<std::size_t>{2 * n}));

    EditorState state;
    state.set_text("ab");
    state.cursor.caret = Position{0, 1};
    const std::string text = c.bytes + "z";
    ASSERT_EQ(state.apply_key(KeyEvent{.key = Tecla::caracter_de(text), .text = text}), DispatchResult::Changed);
    EXPECT_EQ(state.cursor.caret, (Position{0, n + 2})) << "the caret goes after what was typed";
    EXPECT_EQ(state.buffer.len_chars(), n + 3);
  }
}

}  // namespace
