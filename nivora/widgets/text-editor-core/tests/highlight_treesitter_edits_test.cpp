// Incremental highlighting: after any sequence of recorded edits, the spans
// of an editor's text equal a fresh highlight of the same text, also with
// several editors taking turns on one thread.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "nivora_widget_text_editor_core/highlight/highlighter.hpp"
#include "plat/base/utf8.hpp"
#include "spans_text.hpp"
#include "tree_point.hpp"

namespace {

using namespace nivora_widget_text_editor_core::highlight;
using Spans = std::vector<std::vector<Span>>;

// One editor's text, its revision and the edits not yet handed over.
struct Editor {
  Language language;
  std::uint64_t id;
  std::string text;
  std::uint64_t revision = 0;
  std::vector<InputEdit> pending;
  std::vector<std::string> history;

  // Replaces bytes [from, to) with `with`, recording the edit.
  void replace(std::size_t from, std::size_t to, std::string_view with) {
    history.push_back(text);
    std::string after = text;
    after.replace(from, to - from, with);
    pending.push_back(InputEdit{static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to),
                                static_cast<std::uint32_t>(from + with.size()), tree_point(text, from),
                                tree_point(text, to), tree_point(after, from + with.size())});
    text = std::move(after);
    ++revision;
  }

  // Back to an earlier text, as one edit over the part that differs.
  void undo() {
    if (history.empty()) return;
    const std::string earlier = history.back();
    std::size_t prefix = 0;
    while (prefix < text.size() && prefix < earlier.size() && text[prefix] == earlier[prefix]) ++prefix;
    std::size_t suffix = 0;
    while (suffix < text.size() - prefix && suffix < earlier.size() - prefix &&
           text[text.size() - 1 - suffix] == earlier[earlier.size() - 1 - suffix]) {
      ++suffix;
    }
    // Keep both cuts on character boundaries.
    while (prefix > 0 && (!plat::base::is_char_boundary(text, prefix) || !plat::base::is_char_boundary(earlier, prefix))) --prefix;
    while (suffix > 0 && (!plat::base::is_char_boundary(text, text.size() - suffix) ||
                          !plat::base::is_char_boundary(earlier, earlier.size() - suffix))) {
      --suffix;
    }
    replace(prefix, text.size() - suffix, std::string_view(earlier).substr(prefix, earlier.size() - suffix - prefix));
    history.pop_back();
    history.pop_back();
  }

  Spans highlight() {
    apply_pending_edits(language, std::exchange(pending, {}));
    return Highlighter::highlight(language, text, TreeOwner{id, revision});
  }
};

std::size_t boundary_at_or_before(std::string_view text, std::size_t at) {
  while (at > 0 && !plat::base::is_char_boundary(text, at)) --at;
  return at;
}

TEST(IncrementalHighlight, RandomEditsMatchFreshHighlights) {
  const char* const typed[] = {"a", "x", " ", "\n", "\"", "'", "(", ")", "{", "}", "/", "*", "#", ":", "é", "\r",
                               "\u2028", "0", "_", "f\""};
  using namespace std::string_view_literals;
  const std::string_view pasted[] = {"fn f() { 1 }\n", "/* open", "*/", "\"\"\"doc\n", "def g(x):\n    return x\n",
                                "// note\n", "let s = \"a\nb\";", "# hash\n", "f\"{a!r}\"", "\0nul"sv};
  std::vector<Editor> editors{
      {Language::Rust, 1, "fn main() {\n    let x = \"hi\"; // c\n}\n"},
      {Language::Rust, 2, "struct S { a: u8 }\n/* b */\nimpl S {}\n"},
      {Language::Python, 3, "def f(a):\n    return f\"{a}\"  # c\n"},
  };
  struct Seen {
    Language language;
    std::string text;
    Spans spans;
  };
  std::vector<Seen> seen;
  std::mt19937 random(20261214);
  for (int step = 0; step < 400; ++step) {
    Editor& e = editors[random() % editors.size()];
    const std::size_t at = boundary_at_or_before(e.text, random() % (e.text.size() + 1));
    switch (random() % 4) {
      case 0: e.replace(at, at, typed[random() % std::size(typed)]); break;
      case 1: e.replace(at, at, pasted[random() % std::size(pasted)]); break;
      case 2: {
        const std::size_t to = boundary_at_or_before(e.text, std::min(e.text.size(), at + random() % 12));
        e.replace(at, std::max(at, to), "");
        break;
      }
      default: e.undo(); break;
    }
    // Highlight only now and then, so that several edits pile up.
    if (random() % 3 == 0) seen.push_back({e.language, e.text, e.highlight()});
  }
  for (Editor& e : editors) seen.push_back({e.language, e.text, e.highlight()});

  // Fresh highlights on a thread of their own, whose caches are empty.
  std::vector<Spans> fresh;
  std::thread([&] {
    for (const Seen& s : seen) {
      invalidate_tree_cache(s.language);
      fresh.push_back(Highlighter::highlight(s.language, s.text));
    }
  }).join();
  ASSERT_EQ(fresh.size(), seen.size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    ASSERT_EQ(seen[i].spans, fresh[i]) << "check " << i << " of " << seen[i].language.rotulo() << ":\n" << seen[i].text;
    EXPECT_EQ(spans_text::coverage_fault(seen[i].text, seen[i].spans), "") << i;
  }
}

TEST(IncrementalHighlight, EditorsOnOneThreadKeepTheirOwnTrees) {
  Editor a{Language::Rust, 11, "fn a() {}\n"};
  Editor b{Language::Rust, 12, "// only a comment\n"};
  (void)a.highlight();
  (void)b.highlight();
  a.replace(0, 0, "/// doc\n");
  // a's edit lands on b's cached tree; a must still parse its own text whole.
  const Spans got = a.highlight();
  Spans fresh;
  std::thread([&] { fresh = Highlighter::highlight(Language::Rust, a.text); }).join();
  EXPECT_EQ(got, fresh);
}

TEST(IncrementalHighlight, LoneCrAndLineSeparatorBeforeAnEdit) {
  for (std::string_view start : {"let a = 1;\rlet b = 2;\n", "let a = \"\u2028\";\nlet b = 2;\n"}) {
    Editor e{Language::Rust, 21, std::string(start)};
    (void)e.highlight();
    e.replace(e.text.size() - 2, e.text.size() - 2, "3");
    const Spans got = e.highlight();
    Spans fresh;
    std::thread([&] { fresh = Highlighter::highlight(Language::Rust, e.text); }).join();
    EXPECT_EQ(got, fresh);
    EXPECT_EQ(spans_text::coverage_fault(e.text, got), "");
  }
}

}  // namespace
