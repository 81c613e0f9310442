// Random keys at several carets against a model that makes the same edits
// one caret at a time, from the end of the text backwards: each caret's edit
// runs alone on the text the edits after it left, and the other carets
// follow by their character indices. A fixed number of seeded rounds keeps
// the run short and the same on every machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "nivora_widget_text_editor/state.hpp"
#include "press.hpp"

namespace {

using namespace nivora_widget_text_editor::state;
namespace ops = nivora_widget_text_editor_core::ops;
using nivora_widget_text_editor_core::clipboard::MemClipboard;
using text_editor_test::press;

using Op = std::function<std::optional<EditDelta>(Buffer&, Cursor&)>;
using Motion = std::function<void(const Buffer&, Cursor&)>;

// The text and the cursors, the primary first.
struct Model {
  Buffer text;
  std::vector<Cursor> cursors;
};

struct Held {
  std::size_t caret;
  std::optional<std::size_t> anchor;
};

Held held_of(const Buffer& b, const Cursor& c) {
  return {b.pos_to_offset(c.caret), c.anchor ? std::optional(b.pos_to_offset(*c.anchor)) : std::nullopt};
}

void place(const Buffer& b, Cursor& c, const Held& h) {
  const Position caret = b.offset_to_pos(h.caret);
  if (caret != c.caret) c.preferred_col = caret.column;
  c.caret = caret;
  if (h.anchor) c.anchor = b.offset_to_pos(*h.anchor);
}

void follow(std::vector<Held>& held, const EditDelta& d) {
  const std::size_t removed = d.removed.empty() ? 0 : Buffer::from_str(d.removed).len_chars();
  const std::size_t inserted = d.inserted.empty() ? 0 : Buffer::from_str(d.inserted).len_chars();
  const auto shift = [&](std::size_t i) {
    if (i <= d.start) return i;
    if (i < d.start + removed) return d.start + inserted;
    return i - removed + inserted;
  };
  for (Held& h : held) {
    h.caret = shift(h.caret);
    if (h.anchor) h.anchor = shift(*h.anchor);
  }
}

void dedupe(Model& m) {
  std::vector<Cursor> kept;
  for (const Cursor& c : m.cursors) {
    if (std::none_of(kept.begin(), kept.end(), [&](const Cursor& k) { return k.caret == c.caret; })) kept.push_back(c);
  }
  m.cursors = std::move(kept);
}

// The edit at every caret, one at a time from the highest caret down.
bool edit_each(Model& m, const Op& op) {
  std::vector<Held> held;
  for (const Cursor& c : m.cursors) held.push_back(held_of(m.text, c));
  std::vector<std::size_t> order(m.cursors.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return held[a].caret > held[b].caret; });
  bool changed = false;
  for (std::size_t k : order) {
    Cursor& c = m.cursors[k];
    if (changed) place(m.text, c, held[k]);
    if (auto d = op(m.text, c)) {
      changed = true;
      follow(held, *d);
    }
    held[k] = held_of(m.text, c);
  }
  if (changed) {
    for (std::size_t k = 0; k < m.cursors.size(); ++k) place(m.text, m.cursors[k], held[k]);
  }
  dedupe(m);
  return changed;
}

// An edit of the primary cursor alone; the others follow it.
void edit_primary(Model& m, const Op& op) {
  std::vector<Held> held;
  for (std::size_t k = 1; k < m.cursors.size(); ++k) held.push_back(held_of(m.text, m.cursors[k]));
  const auto d = op(m.text, m.cursors[0]);
  if (!d) return;
  follow(held, *d);
  for (std::size_t k = 1; k < m.cursors.size(); ++k) place(m.text, m.cursors[k], held[k - 1]);
  dedupe(m);
}

void move_each(Model& m, const Motion& motion) {
  for (Cursor& c : m.cursors) motion(m.text, c);
  dedupe(m);
}

struct Key {
  std::string spec;
  Op at_every_caret;          // an edit at every caret
  Motion motion;              // or a motion of every caret
  std::optional<bool> paste;  // or paste (true) or cut (false) at the primary
};

std::vector<Key> keys() {
  const auto typing = [](std::string text) {
    return Key{
        text, [text](Buffer& b, Cursor& c) { return std::optional(ops::replace_selection(b, c, text)); }, {}, {}};
  };
  const auto edit = [](std::string spec, Op op) { return Key{std::move(spec), std::move(op), {}, {}}; };
  const auto motion = [](std::string spec, Motion m) { return Key{std::move(spec), {}, std::move(m), {}}; };
  return {
      typing("x"),
      typing("\u00E9"),
      typing(" "),
      edit("Enter", [](Buffer& b, Cursor& c) { return std::optional(ops::insert_newline_auto_indent(b, c)); }),
      edit("Backspace", ops::delete_backward),
      edit("Delete", ops::delete_forward),
      edit("ctrl+Backspace", ops::delete_word_backward),
      edit("ctrl+Delete", ops::delete_word_forward),
      edit("Tab", [](Buffer& b, Cursor& c) { return std::optional(ops::indent_or_insert_tab(b, c, true, 2)); }),
      edit("shift+Tab", [](Buffer& b, Cursor& c) { return ops::dedent(b, c, true, 2); }),
      edit("alt+ArrowUp", ops::move_line_up),
      edit("alt+ArrowDown", ops::move_line_down),
      edit("ctrl+d", [](Buffer& b, Cursor& c) { return std::optional(ops::duplicate_line(b, c)); }),
      edit("ctrl+/", [](Buffer& b, Cursor& c) { return ops::toggle_line_comment(b, c, "//"); }),
      motion("ArrowLeft", [](const Buffer& b, Cursor& c) { c.move_left(b, false); }),
      motion("ArrowRight", [](const Buffer& b, Cursor& c) { c.move_right(b, false); }),
      motion("ArrowUp", [](const Buffer& b, Cursor& c) { c.move_up(b, false); }),
      motion("ArrowDown", [](const Buffer& b, Cursor& c) { c.move_down(b, false); }),
      motion("shift+ArrowLeft", [](const Buffer& b, Cursor& c) { c.move_left(b, true); }),
      motion("shift+ArrowRight", [](const Buffer& b, Cursor& c) { c.move_right(b, true); }),
      motion("shift+ArrowDown", [](const Buffer& b, Cursor& c) { c.move_down(b, true); }),
      motion("Home", [](const Buffer& b, Cursor& c) { c.move_home(b, false); }),
      motion("End", [](const Buffer& b, Cursor& c) { c.move_end(b, false); }),
      motion("shift+End", [](const Buffer& b, Cursor& c) { c.move_end(b, true); }),
      motion("ctrl+ArrowLeft", [](const Buffer& b, Cursor& c) { c.move_word_left(b, false); }),
      motion("shift+ctrl+ArrowRight", [](const Buffer& b, Cursor& c) { c.move_word_right(b, true); }),
      Key{"ctrl+v", {}, {}, true},
      Key{"ctrl+x", {}, {}, false},
  };
}

void expect_inside(const EditorState& state) {
  SCOPED_TRACE(::testing::PrintToString(state.text()));
  for (const Cursor& c : state.all_cursors()) {
    for (const Position p : {c.caret, c.anchor.value_or(c.caret)}) {
      ASSERT_LT(p.line, state.line_count());
      ASSERT_LE(p.column, state.buffer.line_len_chars(p.line));
    }
  }
}

TEST(MultiCursorFuzz, RandomKeysAtSeveralCaretsMatchTheEditsOneCaretAtATime) {
  const std::vector<std::string> pieces = {"a", "b", " ", ".", "\u00E9", "\n", "\r\n", "\r", "  ", "ab"};
  const std::vector<Key> all_keys = keys();
  std::size_t multi_cursor_edits = 0;
  for (std::uint64_t seed = 1; seed <= 150; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937_64 rng(seed);
    std::string start;
    for (std::size_t k = 4 + rng() % 30; k > 0; --k) start += pieces[rng() % pieces.size()];

    EditorState state;
    state.set_text(start);
    state.set_caret_at(rng() % 8, rng() % 6);
    for (std::size_t k = 1 + rng() % 4; k > 0; --k) state.add_cursor_at(rng() % 8, rng() % 6);
    Model model{Buffer::from_str(start), state.all_cursors()};
    MemClipboard clipboard;

    std::size_t changes = 0;
    for (int step = 0; step < 40; ++step) {
      const Key& key = all_keys[rng() % all_keys.size()];
      if (key.paste == true) clipboard.set(pieces[rng() % pieces.size()] + pieces[rng() % pieces.size()]);
      SCOPED_TRACE(key.spec + " at step " + std::to_string(step));
      const std::size_t cursors = model.cursors.size();
      const auto result = state.apply_key_with_clipboard(press(key.spec), clipboard);
      if (key.at_every_caret) {
        const bool changed = edit_each(model, key.at_every_caret);
        EXPECT_EQ(result == DispatchResult::Changed, changed);
        if (changed && cursors > 1) ++multi_cursor_edits;
      } else if (key.motion) {
        move_each(model, key.motion);
      } else if (*key.paste) {
        const std::string text = *clipboard.get();
        edit_primary(model, [&](Buffer& b, Cursor& c) { return std::optional(ops::replace_selection(b, c, text)); });
      } else if (model.cursors[0].has_selection() && model.cursors[0].selection_range(model.text).first <
                                                         model.cursors[0].selection_range(model.text).second) {
        edit_primary(model, [](Buffer& b, Cursor& c) { return std::optional(ops::replace_selection(b, c, "")); });
      }
      changes += result == DispatchResult::Changed;
      ASSERT_EQ(state.text(), model.text.text());
      ASSERT_EQ(state.all_cursors(), model.cursors);
      expect_inside(state);
    }

    // One undo step per keystroke: undone to the start, the text is the
    // round's first one again; redone to the end, its last one.
    const std::string end = state.text();
    std::size_t undos = 0;
    while (state.apply_key(press("ctrl+z")) == DispatchResult::Changed) {
      ++undos;
      expect_inside(state);
    }
    EXPECT_EQ(state.text(), start);
    EXPECT_LE(undos, changes);
    while (state.apply_key(press("ctrl+y")) == DispatchResult::Changed) expect_inside(state);
    EXPECT_EQ(state.text(), end);
  }
  EXPECT_GT(multi_cursor_edits, 1000U);  // the draw edited at several carets often
}

}  // namespace
