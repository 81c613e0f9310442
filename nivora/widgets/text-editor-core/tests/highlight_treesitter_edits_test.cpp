// Incremental highlighting: after any sequence of recorded edits, the spans
// of an editor's text equal a fresh highlight of the same text, also with
// several editors taking turns on one thread.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "../src/highlight_syntax_tree.hpp"
#include "../src/highlight_tree_rows.hpp"
#include "nivora_widget_text_editor_core/highlight/highlighter.hpp"
#include "plat/base/utf8.hpp"
#include "spans_text.hpp"
#include "tree_point.hpp"

namespace {

using namespace nivora_widget_text_editor_core::highlight;
using Spans = LineSpans;

// One editor's text, its revision and the edits not yet handed over.
struct Editor {
  Language language;
  std::uint64_t id;
  std::string text;
  std::uint64_t revision = 0;
  std::vector<InputEdit> pending;
  std::uint64_t pending_since = 0;  // the revision `pending` starts from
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

  Spans highlight() { return highlight_in(language); }

  Spans highlight_in(Language in) {
    apply_pending_edits(in, std::exchange(pending, {}), TreeOwner{id, std::exchange(pending_since, revision)},
                        revision);
    return Highlighter::highlight(in, text, TreeOwner{id, revision});
  }
};

std::size_t boundary_at_or_before(std::string_view text, std::size_t at) {
  while (at > 0 && !plat::base::is_char_boundary(text, at)) --at;
  return at;
}

// One edit at a random place of `e`: a random one of `inserted` typed, up to
// `longest` bytes deleted, or the last edit undone, each as likely.
void edit_at_random(Editor& e, std::mt19937& random, std::span<const char* const> inserted, std::size_t longest) {
  const std::size_t at = boundary_at_or_before(e.text, random() % (e.text.size() + 1));
  switch (random() % 3) {
    case 0: e.replace(at, at, inserted[random() % inserted.size()]); break;
    case 1: {
      const std::size_t to = boundary_at_or_before(e.text, std::min(e.text.size(), at + 1 + random() % longest));
      e.replace(at, std::max(at, to), "");
      break;
    }
    default: e.undo(); break;
  }
}

struct Seen {
  Language language;
  std::string text;
  Spans spans;
};

// Each highlight in `seen` against a highlight of the same text from an empty
// cache, made on a thread of its own.
void expect_fresh(const std::vector<Seen>& seen) {
  std::vector<Spans> fresh;
  std::thread([&] {
    for (const Seen& s : seen) fresh.push_back(Highlighter::highlight(s.language, s.text));
  }).join();
  ASSERT_EQ(fresh.size(), seen.size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // Line by line, so that a failure names the line and shows its tokens.
    const auto got = spans_text::describe_all(seen[i].text, seen[i].spans);
    const auto want = spans_text::describe_all(seen[i].text, fresh[i]);
    ASSERT_EQ(got.size(), want.size()) << "check " << i;
    for (std::size_t line = 0; line < got.size(); ++line) {
      ASSERT_EQ(got[line], want[line]) << "check " << i << ", line " << line << " of " << seen[i].language.rotulo()
                                       << ":\n" << seen[i].text;
    }
    ASSERT_EQ(seen[i].spans, fresh[i]) << "check " << i;
  }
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
    // Highlight only now and then, so that several edits pile up; now and
    // then in the other language, whose tree then misses the edits taken.
    if (random() % 3 == 0) {
      const Language in = random() % 4 != 0              ? e.language
                          : e.language == Language::Rust ? Language(Language::Python)
                                                         : Language(Language::Rust);
      seen.push_back({in, e.text, e.highlight_in(in)});
    }
  }
  for (Editor& e : editors) seen.push_back({e.language, e.text, e.highlight()});

  expect_fresh(seen);
  for (const Seen& s : seen) EXPECT_EQ(spans_text::coverage_fault(s.text, s.spans), "");
}

// A long text, so that most lines of a highlight are kept from the last one.
std::string long_rust() {
  std::string text;
  for (int i = 0; i < 12; ++i) {
    const std::string n = std::to_string(i);
    text += "/* block " + n + "\n   spans lines */\nfn f" + n + "(x: u8) -> Item {\n    let s = \"a\n b\";\n";
    text += "    g(x) // call\n}\n#[derive(Debug)]\nstruct S" + n + " { a: u8 }\n";
  }
  return text;
}

std::string long_python() {
  std::string text;
  for (int i = 0; i < 12; ++i) {
    const std::string n = std::to_string(i);
    text += "@dec\ndef f" + n + "(x):\n    \"\"\"doc\n    more\"\"\"\n    return g(x=1)  # c\n\n";
    text += "class C" + n + ":\n    y = f\"{x!r}\"\n\n";
  }
  return text;
}

// Edits at chosen places, each followed by a highlight: the first and last
// lines, inside multi-line comments and strings, quotes that leave a string
// open to the end of the text, and changes that recolour lines they do not
// touch.
TEST(IncrementalHighlight, SplicesAtTheEdgesMatchFreshHighlights) {
  struct Step {
    std::string_view after;  // the edit goes right after the first match ("" is the start)
    std::size_t removed;
    std::string_view inserted;
  };
  struct Case {
    const char* name;
    Language language;
    std::string text;
    std::vector<Step> steps;
  };
  const std::string rust = long_rust();
  const std::string python = long_python();
  const Case cases[] = {
      {"start of the text", Language::Rust, rust, {{"", 0, "x"}, {"", 0, "\n"}, {"", 2, ""}, {"", 0, "/* "}, {"", 3, ""}}},
      {"end of the text", Language::Rust, rust, {{"struct S11 { a: u8 }\n", 0, "fn z() {}"}, {"struct S11 { a: u8 }\n", 9, ""},
                                                 {"struct S11 { a: u8 }", 1, ""}, {"struct S11 { a: u8 }", 0, "\n/*"}}},
      {"inside a block comment", Language::Rust, rust, {{"/* block 3\n", 0, "x"}, {"/* block 3\n", 0, "*/"}, {"/* block 3\n", 2, ""},
                                                        {"/* block 3", 0, "\n\n"}}},
      {"inside a multi-line string", Language::Rust, rust, {{"let s = \"a\n", 0, "q"}, {"let s = \"a\n", 0, "\""},
                                                            {"let s = \"a\n", 1, ""}, {"let s = \"a", 0, "\n"}}},
      {"an open string runs to the end", Language::Rust, rust, {{"fn f2(x: u8) -> Item {\n", 0, "\""},
                                                                {"fn f2(x: u8) -> Item {\n", 1, ""},
                                                                {"fn f5", 0, " /*"}, {"fn f5", 3, ""}}},
      {"a call made lines below its name", Language::Rust, "fn m() {\n    let v = foo\n\n        ;\n}\n",
       {{"        ", 0, "(1)"}, {"        ", 3, ""}, {"let v = foo", 0, "::Bar"}}},
      {"python strings and blocks", Language::Python, python, {{"def f1(x):\n", 0, "\"\"\""}, {"def f1(x):\n", 3, ""},
                                                               {"class C4:\n", 0, "  "}, {"class C4:\n", 2, ""},
                                                               {"@dec\ndef f7", 0, "\n"}, {"x!r", 0, "}\""},
                                                               {"\"\"\"doc\n    ", 0, "\\"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor e{c.language, 40, c.text};
    std::vector<Seen> seen{{c.language, e.text, e.highlight()}};
    for (const Step& step : c.steps) {
      const std::size_t found = e.text.find(step.after);
      ASSERT_NE(found, std::string::npos) << step.after;
      const std::size_t at = found + step.after.size();
      e.replace(at, at + step.removed, step.inserted);
      seen.push_back({c.language, e.text, e.highlight()});
    }
    expect_fresh(seen);
    invalidate_tree_cache(c.language);
  }
}

// Small edits all over long texts, two editors of one language taking turns
// on one thread, every highlight checked. In one run the edits pile up (and
// with them the errors, whose recovery moves nodes far from the edit); in the
// other most edits are taken back at once, so that many highlights start from
// a tree without errors.
TEST(IncrementalHighlight, RandomEditsOfLongTextsMatchFreshHighlights) {
  const char* const typed[] = {"a", "Z", " ", "\n", "\"", "'", "(", ")", "{", "}", "/", "*", "#", ":", "é", "=",
                               "    ", "\"\"\"", "//", "/*", "*/", "r#\"", "\\"};
  const char* const tokens[] = {"x", "Y", "1", " ", "\n", "f(2)", "\"s\"", "\"a\nb\"", "# c\n", "// c\n", "/* c\n */",
                                "a.b", "::", "+ 3"};
  for (const bool take_back : {false, true}) {
    for (Language language : {Language(Language::Rust), Language(Language::Python)}) {
      SCOPED_TRACE(std::string(language.rotulo()) + (take_back ? ", edits taken back" : ", edits kept"));
      const std::string start = language == Language::Rust ? long_rust() : long_python();
      std::vector<Editor> editors{{language, 51, start}, {language, 52, start}};
      std::vector<Seen> seen;
      std::mt19937 random(7 + language.kind());
      for (int step = 0; step < 160; ++step) {
        Editor& e = editors[random() % editors.size()];
        const std::size_t at = boundary_at_or_before(e.text, random() % (e.text.size() + 1));
        if (random() % 3 == 0) {
          const std::size_t to = boundary_at_or_before(e.text, std::min(e.text.size(), at + 1 + random() % 4));
          e.replace(at, std::max(at, to), "");
        } else if (!take_back && random() % 8 == 0) {
          e.undo();
        } else if (!take_back || random() % 2 == 0) {
          e.replace(at, at, typed[random() % std::size(typed)]);
        } else {
          e.replace(at, at, tokens[random() % std::size(tokens)]);
        }
        // Some highlights are dropped at once, which lets the next one
        // change the lines it shares with the memo in place.
        if (random() % 2 == 0) {
          Spans got = e.highlight();
          if (random() % 3 != 0) seen.push_back({language, e.text, std::move(got)});
        }
        if (take_back && random() % 8 != 0) {
          e.undo();
          if (random() % 2 == 0) seen.push_back({language, e.text, e.highlight()});
        }
      }
      expect_fresh(seen);
      invalidate_tree_cache(language);
    }
  }
}

// Lines of several kilobytes, so that an edit in one is walked only around
// what it changed, with strings and comments across the line breaks between
// them.
std::string rust_long_lines() {
  std::string text;
  for (int line = 0; line < 3; ++line) {
    for (int i = 0; i < 30; ++i) {
      const std::string n = std::to_string(line * 30 + i);
      text += "fn f" + n + "(x: u8) -> Item { let s = \"a é\"; g(x, 'c') /* c */ } #[derive(Debug)] struct S" + n +
              " { a: u8 } ";
    }
    text += line == 0 ? "/* spans\n lines */ " : "let t = \"two\nlines\"; ";
    text += "\n";
  }
  return text;
}

std::string python_long_lines() {
  std::string text;
  for (int line = 0; line < 3; ++line) {
    text += "values" + std::to_string(line) + " = [";
    for (int i = 0; i < 40; ++i) {
      const std::string n = std::to_string(i);
      text += "f(" + n + "), \"s é\", {'k': " + n + "}, (a.b, C" + n + "), ";
    }
    text += "]  # end\ndef g(x):\n    \"\"\"doc\n    more\"\"\"\n    return x\n";
  }
  return text;
}

// One Rust function on one line whose block holds all of it, so that the
// node around any edit in it is the whole line.
std::string rust_one_block(std::size_t bytes) {
  std::string text = "fn f() { ";
  while (text.size() < bytes) text += "let a = b + 1; ";
  return text + "}\n";
}

// Items of many kinds on one line (matches, macros, raw strings, block
// comments), some functions with their braces left open, so that what
// follows them nests inside.
std::string rust_mixed_line(std::size_t bytes) {
  const std::string_view snippets[] = {
      "struct P{} { x: u32 } ",
      "fn m{}(v: u8) -> u8 { match v { 0 => 1, k if k > 3 => k * 2, _ => 9 } } ",
      "macro_rules! mk{} { ($e:expr) => { vec![$e] }; } ",
      "fn s{}() { let r = r#\"raw \"q\"\"#; println!(\"{}\", r); } ",
      "/* note {} { */ ",
      "fn open{}() { if x { ",
      "impl P{} { fn get(&self) -> u32 { self.x } } ",
  };
  std::string text;
  for (std::size_t i = 0; text.size() < bytes; ++i) {
    std::string snippet(snippets[i % std::size(snippets)]);
    snippet.replace(snippet.find("{}"), 2, std::to_string(i));
    text += snippet;
  }
  return text + "\n";
}

// What the highlighter's spans must equal: a whole walk of the tree it
// parsed. The same parses, each reusing the last tree with the same edits,
// give the same tree. (Error recovery may make an incremental parse differ
// from a fresh one, so a fresh highlight is the measure only where the two
// trees agree.)
class WholeWalk {
 public:
  WholeWalk(Language language, std::string_view text)
      : parser_(*make_ts_parser(language)), tree_(*parser_.parse(text, nullptr)), language_(language) {}

  Spans after(const std::vector<InputEdit>& edits, std::string_view text) {
    for (const InputEdit& edit : edits) tree_.edit(edit);
    tree_ = *parser_.parse(text, &tree_);
    const std::vector<std::uint32_t> starts = detalle::line_starts(text);
    const bool rust = language_ == Language::Rust;
    detalle::TreeRows rows(text, starts, tree_.root(), rust ? rust_kind : python_kind, rust);
    rows.choose_all();
    rows.walk();
    Spans::Lines lines;
    for (std::size_t row = 0; row < rows.line_count(); ++row) lines.push_back(rows.take(row));
    return Spans(std::move(lines));
  }

  // Whether the tree of the last text is the one a parse from scratch gives.
  [[nodiscard]] bool same_as_fresh(std::string_view text) const {
    return tree_outline(tree_) == tree_outline(language_, text);
  }

 private:
  Parser parser_;
  SyntaxTree tree_;
  Language language_;
};

// Random edits in lines of several kilobytes, each followed by a highlight:
// only the parts of a line around what changed are walked again and the
// rest of its spans kept, and every highlight equals a whole walk of its
// tree, and a fresh highlight wherever that tree is the one a fresh parse
// gives. Some edits break or join lines, some open strings and comments that
// run on; in one line a block holds everything, in another unclosed braces
// nest what follows them.
TEST(IncrementalHighlight, RandomEditsInLongLinesMatchWholeWalks) {
  const char* const typed[] = {"a",  "Z",      " ",    "\n", "\"", "'",  "(", ")",   "{",   "}",  "[",
                               "]",  "/",      "*",    "#",  ":",  "é",  "=", ",",   ";",   "//", "/*",
                               "*/", "\"\"\"", "r#\"", "\\", "x(", "::", ".", "fn ", "def "};
  struct Case {
    const char* name;
    Language language;
    std::string text;
    std::uint32_t seed;
  };
  const Case cases[] = {
      {"rust lines", Language::Rust, rust_long_lines(), 6},
      {"python lines", Language::Python, python_long_lines(), 7},
      {"rust one block", Language::Rust, rust_one_block(6'000), 8},
      {"rust mixed line", Language::Rust, rust_mixed_line(6'000), 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor e{c.language, 80, c.text};
    WholeWalk whole(c.language, e.text);
    ASSERT_EQ(e.highlight(), whole.after({}, e.text));
    std::mt19937 random(c.seed);
    std::vector<Seen> same_trees;
    for (int step = 0; step < 150; ++step) {
      edit_at_random(e, random, typed, 6);
      const Spans want = whole.after(e.pending, e.text);
      const Spans got = e.highlight();
      const auto got_lines = spans_text::describe_all(e.text, got);
      const auto want_lines = spans_text::describe_all(e.text, want);
      ASSERT_EQ(got_lines.size(), want_lines.size()) << "step " << step;
      for (std::size_t line = 0; line < got_lines.size(); ++line) {
        ASSERT_EQ(got_lines[line], want_lines[line]) << "step " << step << ", line " << line << ":\n" << e.text;
      }
      ASSERT_EQ(got, want) << "step " << step;
      // Every third step (each costs a fresh parse and a fresh highlight).
      if (step % 3 == 0 && whole.same_as_fresh(e.text)) same_trees.push_back({c.language, e.text, got});
    }
    // Most steps keep the tree a fresh parse gives; those must highlight as
    // a fresh highlight does.
    EXPECT_GT(same_trees.size(), 20U) << same_trees.size();
    expect_fresh(same_trees);
    invalidate_tree_cache(c.language);
  }
}

// A highlight shares its lines with the editor's memo: the next highlight
// must leave a kept one as it was, and may reuse a dropped one's lines.
TEST(IncrementalHighlight, KeptHighlightsStayAsTheyWere) {
  Editor e{Language::Rust, 31, long_rust()};
  const std::string first_text = e.text;
  const Spans first = e.highlight();
  const Spans first_copy(first.lines());
  e.replace(0, 0, "/* ");
  (void)e.highlight();
  EXPECT_EQ(first, first_copy);
  e.replace(0, 3, "");
  (void)e.highlight();  // dropped at once: the next highlight may change its lines in place
  e.replace(0, 0, "\"\n");
  std::vector<Seen> seen{{e.language, first_text, first}, {e.language, e.text, e.highlight()}};
  expect_fresh(seen);
  invalidate_tree_cache(e.language);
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

// Texts nested too deep for the parser are plain. A re-highlight bounds the
// nesting from the text it edited, so edits that deepen it step by step must
// still be caught once they cross the limit, whichever way they deepen it.
TEST(IncrementalHighlight, EditsThatNestPastTheLimitGivePlainLines) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t at;     // where each step edits
    bool deletes;       // deletes the byte at `at`, or types "(" there
  };
  const std::string deep(4085, '(');
  const std::vector<Case> cases{
      {"typed openers", deep + "\n", deep.size(), false},
      {"deleted closers", deep + std::string(20, ')') + std::string(20, '(') + "\n", deep.size(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor e{Language::Rust, 40, c.text};
    std::vector<Seen> seen{{e.language, e.text, e.highlight()}};
    for (int step = 0; step < 20; ++step) {
      e.replace(c.at, c.deletes ? c.at + 1 : c.at, c.deletes ? "" : "(");
      seen.push_back({e.language, e.text, e.highlight()});
    }
    expect_fresh(seen);
    // The last texts nest past the limit: one plain span on the long line.
    EXPECT_EQ(seen.back().spans.front().size(), 1U);
  }
}

// This thread's Rust and Python parsers get `budget` for as long as it lives.
class ParseBudget {
 public:
  explicit ParseBudget(std::chrono::microseconds budget) { set(budget); }
  ~ParseBudget() { set(Parser::kParseBudget); }
  ParseBudget(const ParseBudget&) = delete;
  ParseBudget& operator=(const ParseBudget&) = delete;

 private:
  static void set(std::chrono::microseconds budget) {
    for (Language language : {Language(Language::Rust), Language(Language::Python)}) {
      set_parse_budget(language, budget);
    }
  }
};

Spans plain(std::string_view text) { return Spans(plain_lines(text)); }

bool coloured(const Spans& spans) {
  for (const auto& line : spans) {
    for (const Span& span : line) {
      if (span.kind != TokenKind::Plain) return true;
    }
  }
  return false;
}

// A text whose parse ran out of its budget is not parsed again while it is
// edited, though each later parse would fit (the budget is back): its lines
// stay plain, kept or made plain again line by line as a fresh plain
// highlight makes them, through random edits that add and remove lines.
// Once it has shrunk to half its size it is parsed again.
TEST(IncrementalHighlight, ATextThatRanOutOfItsBudgetStaysPlainUntilItHalves) {
  const char* const inserted[] = {"a", "\n", "\"", "/*", "*/", "fn f() {}\n", "é", "\r\n", "# c\n", "\n\n"};
  for (Language language : {Language(Language::Rust), Language(Language::Python)}) {
    SCOPED_TRACE(language.rotulo());
    const std::string start = language == Language::Rust ? long_rust() : long_python();
    Editor e{language, 70, start};
    {
      const ParseBudget none(std::chrono::microseconds(0));
      ASSERT_EQ(e.highlight(), plain(e.text));
    }
    std::mt19937 random(61 + language.kind());
    for (int step = 0; step < 120; ++step) {
      edit_at_random(e, random, inserted, 20);
      if (random() % 2 == 0) {
        ASSERT_EQ(e.highlight(), plain(e.text)) << "step " << step << ":\n" << e.text;
      }
    }
    // One byte over half the size that ran out, then half (the text is ASCII).
    const std::size_t half = start.size() / 2;
    e.replace(0, e.text.size(), std::string_view(start).substr(0, half + 1));
    EXPECT_EQ(e.highlight(), plain(e.text));
    e.replace(half, half + 1, "");
    const Spans parsed = e.highlight();
    EXPECT_TRUE(coloured(parsed));
    std::vector<Seen> seen{{language, e.text, parsed}};
    expect_fresh(seen);
    invalidate_tree_cache(language);
  }
}

// Replacing the whole text drops the record of a parse that ran out, as it
// drops a tree; a one-shot highlight that runs out leaves no record.
TEST(IncrementalHighlight, AReplacedTextIsParsedAgain) {
  const std::string text = long_rust();
  {
    const ParseBudget none(std::chrono::microseconds(0));
    ASSERT_EQ(Highlighter::highlight(Language::Rust, text), plain(text));
  }
  EXPECT_TRUE(coloured(Highlighter::highlight(Language::Rust, text)));

  Editor e{Language::Rust, 71, text};
  {
    const ParseBudget none(std::chrono::microseconds(0));
    ASSERT_EQ(e.highlight(), plain(e.text));
  }
  e.replace(0, 0, "// new\n");
  EXPECT_EQ(e.highlight(), plain(e.text));
  invalidate_tree_cache(Language::Rust);
  e.replace(0, 0, "x");
  const Spans parsed = e.highlight();
  EXPECT_TRUE(coloured(parsed));
  std::vector<Seen> seen{{Language::Rust, e.text, parsed}};
  expect_fresh(seen);
  invalidate_tree_cache(Language::Rust);
}

}  // namespace
