// Keys, pastes and deletions in the code editor, each followed by the
// highlight a frame asks for: the spans equal a fresh highlight of the same
// text by a highlighter with empty caches, wherever the syntax tree kept in
// step with the edits is the one a parse from scratch gives. Lines over 1 KB
// are highlighted in part, the rest of their spans kept; edits at and across
// that size, and deletions that reach a line's end, are the cases to watch.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "nivora_widget_text_editor/state.hpp"
#include "nivora_widget_text_editor_core/clipboard.hpp"
#include "nivora_widget_text_editor_core/highlight/highlighter.hpp"
#include "nivora_widget_text_editor_core/highlight/syntax_tree.hpp"
#include "press.hpp"

namespace highlight_after_keys_test {
namespace {

using namespace nivora_widget_text_editor::state;
namespace hl = nivora_widget_text_editor_core::highlight;
using nivora_widget_text_editor_core::clipboard::MemClipboard;
using text_editor_test::press;
using Spans = hl::LineSpans;

// A highlight with empty per-thread caches, on a thread of its own.
Spans fresh(hl::Language language, const std::string& text) {
  Spans out;
  std::thread([&] { out = hl::Highlighter::highlight(language, text); }).join();
  return out;
}

// Where `got` first differs from `want`: the line, and the runs of each from
// the first that differs ("[start,end)Kind"); empty when they are equal.
std::string first_difference(const Spans& got, const Spans& want) {
  if (got.size() != want.size()) {
    return std::to_string(got.size()) + " lines, not " + std::to_string(want.size());
  }
  const auto runs = [](const std::vector<hl::Span>& line, std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < line.size() && i < from + 6; ++i) {
      out += " [" + std::to_string(line[i].start) + "," + std::to_string(line[i].end) + ")" +
             std::to_string(static_cast<int>(line[i].kind));
    }
    return out + (line.size() > from + 6 ? " …" : "");
  };
  for (std::size_t row = 0; row < got.size(); ++row) {
    const auto& a = got[row];
    const auto& b = want[row];
    if (a == b) continue;
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    return "line " + std::to_string(row) + ":" + runs(a, at) + "\n  fresh:" + runs(b, at);
  }
  return "";
}

// A text as a failure shows it: a long one cut short.
std::string shown(const std::string& text) {
  return text.size() <= 400 ? text : text.substr(0, 200) + " … " + text.substr(text.size() - 200);
}

// One step of a case: the caret put at (line, column) first when `line` is
// set, then the key pressed, written as `press` takes it.
struct Step {
  std::optional<std::size_t> line;
  std::size_t column = 0;
  const char* key = "";
};

struct Case {
  const char* name;
  hl::Language language;
  std::string text;
  std::vector<Step> steps;
};

// Twenty lines: an f-string on the first, then two functions with f-strings
// of their own.
std::string python_with_fstrings() {
  std::string text = "x = f\"{a}\"\n";
  for (int i = 0; i < 2; ++i) {
    const std::string n = std::to_string(i);
    text += "def f" + n + "(a, b=2):\n    \"\"\"Doc " + n + ".\"\"\"\n    x = f\"value {a + " + n +
            "!r}\"\n    y = rb'raw " + n + "\\n'\n    return [v for v in a if v > " + n + "]  # c\n\n@dec\nclass C" +
            n + "(Base):\n    pass\n";
  }
  return text;
}

// An unclosed docstring, then byte strings with escapes.
std::string python_after_open_docstring() {
  std::string text = "def f():\n    \"\"\"doc\n";
  for (int i = 0; i < 5; ++i) text += "    s" + std::to_string(i) + " = b'a\\tb\\x00'\n";
  return text + "    y = rb'raw 383\\n'\n    return y\n";
}

std::string rust_line_ending_in_brace(std::size_t bytes) {
  std::string text = "fn f() { ";
  for (int i = 0; text.size() + 20 < bytes; ++i) text += "let a" + std::to_string(i % 10) + " = b + 1; ";
  text.append(bytes - 1 - text.size(), ' ');
  return text + "}";
}

std::string rust_statement_line(std::size_t bytes) {
  std::string text = "    let s = [";
  while (text.size() + 6 < bytes) text += "1, ";
  text.append(bytes - 2 - text.size(), ' ');
  return text + "];";
}

// Each step's highlight (as frames ask for it, also after keys that change
// nothing) against a fresh one; the runs of the first line that differs are
// shown. None of these texts parse differently incrementally.
TEST(HighlightAfterKeys, SmallCasesMatchFreshHighlights) {
  const hl::Language rust = hl::Language::Rust;
  const hl::Language python = hl::Language::Python;
  const std::vector<Case> cases{
      {"a line of 1,025 spaces shrinks to 1 KB, then the line above is emptied",
       rust,
       "a\n" + std::string(1025, ' '),
       {{{}, 0, "Backspace"}, {{}, 0, "ctrl+Home"}, {{}, 0, "Delete"}}},
      {"a 1,026-byte statement loses its last byte, then the line above goes",
       rust,
       "fn a() {}\n" + rust_statement_line(1026),
       {{{}, 0, "Backspace"}, {0, 0, "shift+End"}, {{}, 0, "Delete"}}},
      {"the same in Python",
       python,
       "x = 1\ny = [" + std::string(1043, ' ') + "1]",
       {{{}, 0, "Backspace"}, {0, 0, "shift+End"}, {{}, 0, "Delete"}}},
      {"a quote typed inside an f-string's braces recolours a later line",
       python,
       python_with_fstrings(),
       {{0, 7, "\""}}},
      {"a raw byte string edited after an unclosed docstring",
       python,
       python_after_open_docstring(),
       {{7, 8, "l"}, {{}, 0, "a"}, {{}, 0, "m"}, {{}, 0, "b"}, {{}, 0, "d"}, {{}, 0, "a"}}},
      {"the last brace of a 1,060-byte line deleted", rust, rust_line_ending_in_brace(1060), {{{}, 0, "Backspace"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorState state;
    state.set_text(c.text);
    ASSERT_EQ(state.highlighted_spans(c.language), fresh(c.language, state.text()));
    MemClipboard clipboard;
    for (const Step& step : c.steps) {
      if (step.line) state.set_caret_at(*step.line, step.column);
      (void)state.apply_key_with_clipboard(press(step.key), clipboard);
      const std::string difference =
          first_difference(state.highlighted_spans(c.language), fresh(c.language, state.text()));
      EXPECT_EQ(difference, "") << "after " << step.key << ":\n" << shown(state.text());
      if (!difference.empty()) break;
    }
  }
}

// --- Random keys against fresh highlights.

std::string rust_lines() {
  std::string text;
  for (int i = 0; i < 12; ++i) {
    const std::string n = std::to_string(i);
    text += "/// Doc " + n + "\nfn f" + n + "(a: u8) -> u8 {\n    let s = \"text " + n + "\"; // note\n" +
            "    let r = r#\"raw " + n + "\"#;\n    match a { 0 => 1, _ => a + " + n + " }\n}\n/* block " + n +
            " */\nstruct S" + n + " { x: Vec<u8> }\n";
    if (i == 5) text += "static V: [u8; 400] = " + rust_statement_line(1100).substr(12) + "\n";
  }
  return text;
}

std::string python_lines() {
  std::string text;
  for (int i = 0; i < 12; ++i) {
    const std::string n = std::to_string(i);
    text += "def f" + n + "(a, b=2):\n    \"\"\"Doc " + n + ".\"\"\"\n    x = f\"value {a + " + n +
            "!r}\"\n    y = rb'raw " + n + "\\n'\n    return [v for v in a if v > " + n + "]  # c\n\n@dec\nclass C" +
            n + "(Base):\n    pass\n";
    if (i == 5) text += "data = [" + std::string(1030, ' ') + "1, 'a', f\"{b}\"]\n";
  }
  return text;
}

// One Rust function whose block holds the whole line.
std::string rust_block_line(std::size_t bytes) {
  std::string text = "fn f() { ";
  while (text.size() < bytes) text += "let a = b + 1; ";
  return text + "}";
}

// Items of many kinds on one line, some braces left open, so that it parses
// with errors.
std::string rust_mixed_line(std::size_t bytes) {
  const char* const snippets[] = {"fn g{}(x: u8) -> u8 { match x { 0 => 1, _ => x } } ",
                                  "let v{} = vec![1, 2, 3]; ",
                                  "const R{}: &str = r#\"raw \"quoted\"\"#; ",
                                  "/* block {} */ ",
                                  "fn open{}() { if a { ",
                                  "struct S{} { a: u8, b: String } ",
                                  "println!(\"{{}}\", a{}); ",
                                  "} "};
  std::string text;
  for (std::size_t i = 0; text.size() < bytes; ++i) {
    std::string snippet = snippets[i % std::size(snippets)];
    if (const auto at = snippet.find("{}"); at != std::string::npos) snippet.replace(at, 2, std::to_string(i));
    text += snippet;
  }
  return text;
}

std::string python_line(std::size_t bytes) {
  std::string text = "x = [";
  for (int i = 0; text.size() < bytes; ++i) text += "f(" + std::to_string(i) + "), 'a', \"b\\n\", ";
  return text + "]";
}

// HIGHLIGHT_KEYS_SEEDS=n runs seeds 1 to n of each text instead of the usual
// few: a long run, on demand.
unsigned seeds_to_run(unsigned usual) {
  const char* text = std::getenv("HIGHLIGHT_KEYS_SEEDS");
  if (text == nullptr) return usual;
  unsigned n = 0;
  const auto [end, error] = std::from_chars(text, text + std::strlen(text), n);
  return error == std::errc{} && *end == '\0' && n > 0 ? n : usual;
}

const char* const kTyped[] = {"a", "Z", " ",     "\"",  "'",         "(",      ")",        "{", "}",
                              "[", "]", "#",     ":",   "/",         "*",      "\\",       "é", "=",
                              ",", ";", "Enter", "Tab", "Backspace", "Delete", "Backspace"};
const char* const kPasted[] = {"\"\"\"", "/*",     "*/",     "r#\"", "f\"{", "fn g() {\n", "def g(x):\n    return x\n",
                               "// c\n", "lambda", "b'\\n'", "#"};
const char* const kMoves[] = {"End",     "Home",      "ctrl+Home", "ctrl+End",
                              "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight"};

// One random key: typed, pasted with Ctrl+V (now and then over 1 KB, so
// that lines grow past it), a selection to the line's end or start (or the
// text's) deleted, a caret move, or an undo.
std::string random_key(EditorState& state, MemClipboard& clipboard, std::mt19937& random) {
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const auto key = [&](const std::string& spec) {
    (void)state.apply_key_with_clipboard(press(spec), clipboard);
    return spec;
  };
  switch (pick(10)) {
    case 0:
    case 1:
    case 2: return key(kTyped[pick(std::size(kTyped))]);
    case 3: {
      std::string pasted = kPasted[pick(std::size(kPasted))];
      if (pick(8) == 0) pasted = std::string(1000 + pick(60), ' ') + pasted;
      clipboard.set(pasted);
      return key("ctrl+v") + " of \"" + pasted + "\"";
    }
    case 4:
    case 5: {
      const char* const reach[] = {"shift+End", "shift+Home", "ctrl+shift+End", "shift+ArrowRight"};
      const std::string selected = key(reach[pick(std::size(reach))]);
      return selected + ", " + key(pick(2) ? "Delete" : "Backspace");
    }
    case 6: return key(kMoves[pick(std::size(kMoves))]);
    case 7: return key("ctrl+z");
    default: {
      const std::size_t line = pick(state.line_count());
      // Mostly near a line's start, sometimes deep into a long one.
      const std::size_t column = pick(2) ? pick(12) : pick(1200);
      state.set_caret_at(line, column);
      return "caret to " + std::to_string(line) + ":" + std::to_string(column);
    }
  }
}

// A highlight to check against a fresh one, and what led to it.
struct Check {
  std::string before;
  std::string key;
  std::string text;
  Spans spans;
  int step;
};

// Random keys on long and short lines of Rust and Python, a highlight after
// each as a frame asks for one: no key stops the editor, and every highlight
// whose tree a shadow parse (the same edits, the same incremental parses)
// shows to be the one a fresh parse gives equals a fresh highlight.
TEST(HighlightAfterKeys, RandomKeysMatchFreshHighlights) {
  struct Text {
    const char* name;
    hl::Language language;
    std::string text;
    int steps;
  };
  const hl::Language rust = hl::Language::Rust;
  const hl::Language python = hl::Language::Python;
  const Text texts[] = {
      {"rust lines", rust, rust_lines(), 100},
      {"python lines", python, python_lines(), 100},
      {"rust one block", rust, rust_block_line(6'000), 60},
      {"rust mixed line", rust, rust_mixed_line(8'000), 60},
      {"python one line", python, python_line(6'000), 60},
  };
  const unsigned seeds = seeds_to_run(2);
  for (const Text& t : texts) {
    for (unsigned seed = 1; seed <= seeds; ++seed) {
      SCOPED_TRACE(std::string(t.name) + ", seed " + std::to_string(seed));
      std::mt19937 random(seed);
      EditorState state;
      state.set_text(t.text);
      hl::IncrementalTree shadow(t.language, state.text());
      MemClipboard clipboard;
      std::vector<Check> checks;
      int differing_trees = 0;
      for (int step = 0; step < t.steps; ++step) {
        std::string before = state.text();
        std::string key = random_key(state, clipboard, random);
        // The edits the highlight takes, for the shadow to make too.
        const std::vector<hl::InputEdit> edits = state.pending_edits;
        const bool stale = state.tree_stale;
        const Spans spans = state.highlighted_spans(t.language);
        if (stale) shadow = hl::IncrementalTree(t.language, state.text());
        if (shadow.follow(stale ? std::vector<hl::InputEdit>{} : edits, state.text())) {
          checks.push_back({std::move(before), std::move(key), state.text(), spans, step});
        } else {
          ++differing_trees;
        }
      }
      // A fresh highlight of each checked text, on a thread with empty caches.
      std::vector<Spans> want;
      std::thread([&] {
        for (const Check& check : checks) {
          hl::invalidate_tree_cache(t.language);
          want.push_back(hl::Highlighter::highlight(t.language, check.text));
        }
      }).join();
      for (std::size_t i = 0; i < checks.size(); ++i) {
        ASSERT_EQ(first_difference(checks[i].spans, want[i]), "")
            << "step " << checks[i].step << ", " << checks[i].key << ", on:\n"
            << shown(checks[i].before) << "\ngave:\n"
            << shown(checks[i].text);
      }
      EXPECT_GT(checks.size(), static_cast<std::size_t>(differing_trees)) << "too few highlights checked";
    }
  }
}

}  // namespace
}  // namespace highlight_after_keys_test
