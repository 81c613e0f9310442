// Whatever changes the text, the recorded tree edits bring a tree of the old
// text in step with the new one: reparsing with the edited tree gives the
// same tree as a parse from scratch.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "nivora_widget_text_editor/state.hpp"
#include "nivora_widget_text_editor_core/highlight/syntax_tree.hpp"

namespace {

using namespace nivora_widget_text_editor::state;
namespace hl = nivora_widget_text_editor_core::highlight;
namespace ops = nivora_widget_text_editor_core::ops;

// The pieces open and close strings, comments and blocks, so a small edit can change the tree far
// beyond its own bytes. Separate "\r" and "\n" pieces can meet and become one line break, and the
// multi-byte characters make byte and column offsets differ.
const std::vector<std::string> kPieces{"x", "y1", " ", "  ", "=", "1", "\n", "\r\n", "\r", "\xE2\x80\xA8", "(", ")",
                                       ":", "def ", "fn ", "{", "}", "\"", "é", "日", "#", ";", "\t", "let "};

std::string random_text(std::mt19937& rng, int pieces) {
  std::string text;
  // The generator's raw output is fixed by the standard, while the library distributions are not,
  // so a failing seed gives the same text everywhere.
  for (int i = 0; i < pieces; ++i) text += kPieces[rng() % kPieces.size()];
  return text;
}

// One random change, of any kind an editor makes.
void random_change(EditorState& state, std::mt19937& rng, hl::Language language) {
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  const std::size_t lines = state.line_count();
  switch (pick(14)) {
    // The column may lie past the end of a short line, so these calls also exercise clamping.
    case 0: state.set_caret_at(pick(lines), pick(6)); break;
    case 1: state.add_cursor_at(pick(lines), pick(6)); break;
    case 2: state.extend_selection_to(pick(lines), pick(6)); break;
    case 3: state.apply_edit_all_co(kPieces[pick(kPieces.size())], state.extra_cursors.empty()); break;
    case 4: state.apply_edit_all([](auto& b, auto& c) { return ops::delete_backward(b, c); }); break;
    case 5: state.apply_edit_all([](auto& b, auto& c) { return ops::delete_word_forward(b, c); }); break;
    case 6: state.apply_edit_all([](auto& b, auto& c) { return std::optional(ops::insert_newline_auto_indent(b, c)); }); break;
    case 7: state.apply_edit_all([](auto& b, auto& c) { return std::optional(ops::indent_or_insert_tab(b, c, true, 2)); }); break;
    case 8: state.apply_edit_all([](auto& b, auto& c) { return ops::move_line_up(b, c); }); break;
    case 9: state.apply_edit_all([&](auto& b, auto& c) {
        // The marker suits the language, so toggling really adds and removes comments in the tree.
        return pick(2) ? std::optional(ops::duplicate_line(b, c)) : ops::toggle_line_comment(b, c, language == hl::Language::Python ? "#" : "//");
      });
      break;
    case 10: state.replace_primary_selection(random_text(rng, 3)); break;  // paste or cut
    case 11: state.undo_primary(); break;
    case 12: state.redo_primary(); break;
    default: state.insert_pair(U'(', U')'); break;
  }
}

TEST(TreeSync, RandomChangesKeepTheCachedTreeInStep) {
  for (hl::Language language : {hl::Language(hl::Language::Python), hl::Language(hl::Language::Rust)}) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
      std::mt19937 rng(seed);
      EditorState state;
      state.set_text(random_text(rng, 12));
      (void)state.take_pending_edits();
      for (int round = 0; round < 4; ++round) {
        // Must be read right after the edits were taken, so that the next list leads exactly from
        // this text to the one after the changes.
        const std::string before = state.text();
        // One to eight changes per round, so the edits also have to work in sequence, each on the
        // text the earlier ones left.
        const int changes = 1 + static_cast<int>(rng() % 8);
        for (int i = 0; i < changes; ++i) random_change(state, rng, language);
        const auto work = state.take_pending_edits();
        // None of the random changes loads a new text and the rounds are short, so a full reparse
        // here would hide the edits under test.
        ASSERT_FALSE(work.reparse);
        const std::string after = state.text();
        const auto incremental = hl::tree_outline(language, after, before, work.edits);
        const auto fresh = hl::tree_outline(language, after);
        ASSERT_TRUE(incremental && fresh);
        ASSERT_EQ(*incremental, *fresh) << "seed " << seed << " round " << round << "\nbefore: " << before
                                        << "\nafter: " << after;
      }
    }
  }
}

// The same through the per-thread cache the highlighter uses.
TEST(TreeSync, TheCacheFollowsTheEditorsEdits) {
  std::mt19937 rng(99);
  EditorState state;
  state.set_text("def f(x):\n    return x\n");
  const hl::Language python = hl::Language::Python;
  for (int round = 0; round < 30; ++round) {
    const auto work = state.take_pending_edits();
    // True in the first round, after set_text; a tree cached earlier for this language must go
    // before the edits are applied.
    if (work.reparse) hl::invalidate_tree_cache(python);
    // The edits lead from revision work.since to the current one. This has to come before the
    // lookup below, which asks for the current revision.
    hl::apply_pending_edits(python, work.edits, {state.editor_id(), work.since}, state.revision);
    const auto cached = hl::cached_tree_outline(python, state.text(), {state.editor_id(), state.revision});
    const auto fresh = hl::tree_outline(python, state.text());
    ASSERT_TRUE(cached && fresh);
    ASSERT_EQ(*cached, *fresh) << round;
    random_change(state, rng, python);
    // Raised even when the change only moved a caret, so every round asks the cache for a newer
    // revision, sometimes with no edits to apply.
    ++state.revision;
  }
  // The cache outlives this state, so it is emptied for whatever runs next on the thread.
  hl::invalidate_tree_cache(python);
}

}  // namespace
