#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "nivora_widget_text_editor/state.hpp"
#include "nivora_widget_text_editor_core/highlight/highlighter.hpp"

namespace {

using namespace nivora_widget_text_editor::state;
namespace hl = nivora_widget_text_editor_core::highlight;
namespace ops = nivora_widget_text_editor_core::ops;
using Spans = hl::LineSpans;

// Runs a change as the key and input-method handlers do: the revision rises
// when the text changed.
template <class Change>
void change(EditorState& state, Change&& run) {
  const std::string before = state.text();
  run();
  if (state.text() != before) ++state.revision;
}

// A highlight with empty per-thread caches, on a thread of its own.
Spans fresh(hl::Language language, const std::string& text) {
  Spans out;
  std::thread([&] { out = hl::Highlighter::highlight(language, text); }).join();
  return out;
}

TEST(HighlightedSpans, CachedUntilTheTextOrTheLanguageChanges) {
  EditorState state;
  state.set_text("fn main() { let x = 1; }\n");
  const Spans first = state.highlighted_spans(hl::Language::Rust);
  EXPECT_EQ(first, fresh(hl::Language::Rust, state.text()));
  ASSERT_TRUE(state.highlight_cache.spans.has_value());
  EXPECT_EQ(state.highlight_cache.revision, state.revision);

  // A marked cache shows that the second call did not highlight again.
  const Spans marked(Spans::Lines{{hl::Span{0, 1, hl::TokenKind::Number}}});
  state.highlight_cache.spans = marked;
  EXPECT_EQ(state.highlighted_spans(hl::Language::Rust), marked);

  // Another language, then an edit: highlighted afresh.
  EXPECT_EQ(state.highlighted_spans(hl::Language::C), fresh(hl::Language::C, state.text()));
  state.highlight_cache.spans = marked;
  state.set_caret_at(0, 0);
  change(state, [&] { state.apply_edit_all_co("// ", false); });
  EXPECT_EQ(state.highlighted_spans(hl::Language::C), fresh(hl::Language::C, state.text()));
}

TEST(HighlightedSpans, PlainTextGivesNothingAndLeavesTheCache) {
  EditorState state;
  state.set_text("a\nb");
  const Spans rust = state.highlighted_spans(hl::Language::Rust);
  EXPECT_TRUE(state.highlighted_spans(hl::Language::Text).empty());
  EXPECT_EQ(state.highlight_cache.spans, rust);
  EXPECT_EQ(state.highlight_cache.language, hl::Language::Rust);
}

TEST(HighlightedSpans, TakesTheWaitingEdits) {
  EditorState state;
  state.set_text("fn a() {}\n");
  (void)state.highlighted_spans(hl::Language::Rust);
  state.set_caret_at(0, 0);
  change(state, [&] { state.apply_edit_all_co("/// doc\n", false); });
  EXPECT_FALSE(state.pending_edits.empty());
  EXPECT_EQ(state.highlighted_spans(hl::Language::Rust), fresh(hl::Language::Rust, state.text()));
  EXPECT_TRUE(state.pending_edits.empty());
  EXPECT_FALSE(state.tree_stale);
}

// One editor highlighted in Rust and in Python by turns: the edits one
// language's highlight takes never reach the other language's tree, which
// must then not be reused. Each step types at (line, column), then
// highlights; every highlight equals a fresh one.
TEST(HighlightedSpans, OneEditorInTwoLanguages) {
  struct Step {
    hl::Language language;
    std::size_t line = 0, column = 0;
    const char* typed = "";
  };
  struct Row {
    const char* name;
    std::vector<Step> steps;
  };
  const hl::Language rust = hl::Language::Rust;
  const hl::Language python = hl::Language::Python;
  const std::vector<Row> rows{
      {"a comment opened at the top, typing at line 39", {{rust}, {python, 0, 0, "/*"}, {python, 39, 4, "x"}, {rust}}},
      {"typing after the other language took the edit", {{rust}, {python, 0, 0, "/*"}, {rust, 39, 4, "x"}}},
      {"back without typing", {{python}, {rust, 1, 4, "\"\"\"("}, {python}}},
      {"three turns", {{rust}, {python, 2, 0, "#"}, {rust, 3, 0, "*/"}, {python, 0, 0, "'"}, {rust}}},
  };
  std::string text = "fn main() {\n";
  for (int i = 1; i < 40; ++i) text += "    let v" + std::to_string(i) + " = f(" + std::to_string(i) + ");\n";
  text += "}\n";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EditorState state;
    state.set_text(text);
    for (const Step& step : row.steps) {
      if (*step.typed != '\0') {
        state.set_caret_at(step.line, step.column);
        change(state, [&] { state.apply_edit_all_co(step.typed, false); });
      }
      EXPECT_EQ(state.highlighted_spans(step.language), fresh(step.language, state.text()))
          << step.language.rotulo() << " after typing " << step.typed;
    }
  }
}

// Typing, pasting, deleting and undoing in two Rust editors and a Python one,
// taking turns on one thread: every highlight equals a fresh one.
TEST(HighlightedSpans, RandomEditsOfEditorsTakingTurns) {
  const char* const typed[] = {"x", " ", "\n", "\"", "(", ")", "{", "}", "/", "*", "#", ":", "é", "\r", "\u2028", "f\""};
  const char* const pasted[] = {"fn f() { 1 }\n", "/* open", "*/", "\"\"\"doc\n", "def g(x):\n    return x\n",
                                "// note\n", "let s = \"a\nb\";"};
  struct Editor {
    EditorState state;
    hl::Language language;
  };
  std::vector<Editor> editors(3);
  editors[0].language = editors[1].language = hl::Language::Rust;
  editors[2].language = hl::Language::Python;
  editors[0].state.set_text("fn main() {\n    let x = \"hi\"; // c\n}\n");
  editors[1].state.set_text("struct S { a: u8 }\n/* b */\nimpl S {}\n");
  editors[2].state.set_text("def f(a):\n    return f\"{a}\"  # c\n");

  struct Seen {
    hl::Language language;
    std::string text;
    Spans spans;
  };
  std::vector<Seen> seen;
  std::mt19937 random(35);
  for (int step = 0; step < 300; ++step) {
    Editor& e = editors[random() % editors.size()];
    EditorState& s = e.state;
    s.set_caret_at(random() % s.line_count(), random() % 12);
    const auto choice = random() % 5;
    change(s, [&] {
      switch (choice) {
        case 0: s.apply_edit_all_co(typed[random() % std::size(typed)], true); break;
        case 1: s.replace_primary_selection(pasted[random() % std::size(pasted)]); break;
        case 2: s.apply_edit_all([](auto& b, auto& c) { return ops::delete_backward(b, c); }); break;
        case 3: s.extend_selection_to(random() % s.line_count(), random() % 12); s.replace_primary_selection(""); break;
        default: s.undo_primary(); break;
      }
    });
    if (random() % 3 == 0) seen.push_back({e.language, s.text(), s.highlighted_spans(e.language)});
  }
  for (Editor& e : editors) seen.push_back({e.language, e.state.text(), e.state.highlighted_spans(e.language)});

  std::vector<Spans> expected;
  std::thread([&] {
    for (const Seen& s : seen) {
      hl::invalidate_tree_cache(s.language);
      expected.push_back(hl::Highlighter::highlight(s.language, s.text));
    }
  }).join();
  for (std::size_t i = 0; i < seen.size(); ++i) {
    ASSERT_EQ(seen[i].spans, expected[i]) << "check " << i << ":\n" << seen[i].text;
  }
}

}  // namespace
