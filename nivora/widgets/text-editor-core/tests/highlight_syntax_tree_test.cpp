#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "../src/highlight_syntax_tree.hpp"
#include "tree_point.hpp"

extern "C" const TSLanguage* tree_sitter_rust(void);

namespace {

using namespace nivora_widget_text_editor_core::highlight;

std::string sexp(const SyntaxTree& tree) {
  const std::unique_ptr<char, decltype(&std::free)> text(ts_node_string(tree.root()), &std::free);
  return text.get();
}

// The tree of `text` parsed from scratch, with no cache involved.
std::string fresh(Language language, std::string_view text) {
  auto parser = make_ts_parser(language);
  auto tree = parser->parse(text, nullptr);
  return sexp(*tree);
}

std::string cached(Language language, std::string_view text, TreeOwner owner) {
  auto tree = parse_with_cache(language, text, owner);
  EXPECT_TRUE(tree.has_value());
  return tree ? sexp(*tree) : std::string();
}

// The edit that inserts `inserted` at byte `at` of `before`.
InputEdit insertion(std::string_view before, std::size_t at, std::string_view inserted) {
  std::string after(before);
  after.insert(at, inserted);
  const TreePoint start = tree_point(before, at);
  return InputEdit{static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at),
                   static_cast<std::uint32_t>(at + inserted.size()), start, start,
                   tree_point(after, at + inserted.size())};
}

// A grammar of a newer ABI than the runtime reads would fail here, and every
// Rust or Python text would quietly become plain lines.
TEST(SyntaxTree, BothGrammarsLoad) {
  for (Language language : {Language(Language::Rust), Language(Language::Python)}) {
    auto parser = make_ts_parser(language);
    ASSERT_TRUE(parser.has_value()) << language.rotulo();
    EXPECT_TRUE(parser->has_language());
  }
  EXPECT_FALSE(make_ts_parser(Language::Text).has_value());
  EXPECT_FALSE(make_ts_parser(Language::Js).has_value());
  EXPECT_EQ(fresh(Language::Python, "x = 1\n"),
            "(module (expression_statement (assignment left: (identifier) right: (integer))))");
  EXPECT_NE(fresh(Language::Rust, "fn main() {}").find("(function_item name: (identifier)"), std::string::npos);
}

// Rust code with two-byte characters at every byte offset, so that reading
// the text in slices meets characters split at any slice boundary.
std::string rust_with_accents(std::size_t bytes) {
  std::string text;
  for (int i = 0; text.size() < bytes; ++i)
    text += "fn f" + std::to_string(i) + "() { let s = \"" + std::string(i % 7, 'a') + "é\"; /* ñ */ g(1); }\n";
  return text;
}

// The parser reads the text a slice at a time: the tree is that of the whole
// text read at once.
TEST(SyntaxTreeBudget, ReadingInSlicesGivesTheTreeOfTheWholeText) {
  const std::string text = rust_with_accents(100'000);
  TSParser* whole = ts_parser_new();
  ASSERT_TRUE(ts_parser_set_language(whole, tree_sitter_rust()));
  TSTree* expected = ts_parser_parse_string(whole, nullptr, text.data(), static_cast<std::uint32_t>(text.size()));
  const SyntaxTree expected_tree(expected);
  ts_parser_delete(whole);
  EXPECT_EQ(fresh(Language::Rust, text), sexp(expected_tree));
}

// Wherever the budget runs out, the parse gives no tree or the whole text's
// tree, and the parser is fit for the next text. (Stopping the runtime by its
// own timeout at an unlucky moment crashed it.)
TEST(SyntaxTreeBudget, ABudgetSpentAnywhereLeavesNoTreeOrTheWholeTree) {
  const std::string text = rust_with_accents(256u << 10);
  const std::string whole = fresh(Language::Rust, text);
  const std::string small = "fn main() {}\n";
  int unparsed = 0;
  int parsed = 0;
  for (std::int64_t micros = 0; micros <= 4'000'000; micros = micros == 0 ? 1 : micros * 2) {
    SCOPED_TRACE(micros);
    Parser parser{std::chrono::microseconds(micros)};
    ASSERT_TRUE(parser.set_language(tree_sitter_rust()));
    if (const auto tree = parser.parse(text, nullptr)) {
      EXPECT_EQ(sexp(*tree), whole);
      ++parsed;
    } else {
      ++unparsed;
    }
    if (const auto tree = parser.parse(small, nullptr)) {
      EXPECT_EQ(sexp(*tree), fresh(Language::Rust, small));
    }
  }
  EXPECT_GT(unparsed, 0);
  EXPECT_GT(parsed, 0);
}

TEST(SyntaxTree, EditedCacheParsesLikeAFreshParse) {
  const std::string before = "fn main() {\n    let x = 1;\n}\n";
  const std::string added = "    let y = x + 2;\n";
  const std::size_t at = before.find('}');
  std::string after = before;
  after.insert(at, added);

  const TreeOwner first{.editor = 7, .revision = 1};
  EXPECT_EQ(cached(Language::Rust, before, first), fresh(Language::Rust, before));
  apply_pending_edits(Language::Rust, {insertion(before, at, added)}, first, 2);
  EXPECT_EQ(cached(Language::Rust, after, {.editor = 7, .revision = 2}), fresh(Language::Rust, after));
  invalidate_tree_cache(Language::Rust);
}

TEST(SyntaxTree, AnotherEditorNeverParsesWithTheCachedTree) {
  const std::string a = "fn alfa() { let x = 1; }\n";
  const std::string b = "struct Beta { campo: u8 }\n";
  // What sharing the tree would give: the second text parsed with the first
  // one's tree as its old tree, no edit in between.
  {
    auto parser = make_ts_parser(Language::Rust);
    auto tree_a = parser->parse(a, nullptr);
    auto shared = parser->parse(b, &*tree_a);
    ASSERT_TRUE(shared.has_value());
    EXPECT_NE(sexp(*shared), fresh(Language::Rust, b)) << "the texts no longer show the fault";
  }
  EXPECT_EQ(cached(Language::Rust, a, {.editor = 1, .revision = 3}), fresh(Language::Rust, a));
  EXPECT_EQ(cached(Language::Rust, b, {.editor = 2, .revision = 3}), fresh(Language::Rust, b));
  // The first editor again, after the second one's edits went to the cache.
  apply_pending_edits(Language::Rust, {insertion(b, 0, "//\n")}, {.editor = 2, .revision = 3}, 4);
  EXPECT_EQ(cached(Language::Rust, a, {.editor = 1, .revision = 3}), fresh(Language::Rust, a));
  invalidate_tree_cache(Language::Rust);
}

TEST(SyntaxTree, EditsWithoutACachedTreeAreDropped) {
  invalidate_tree_cache(Language::Python);
  apply_pending_edits(Language::Python, {insertion("x = 1\n", 0, "y = 2\n")}, {.editor = 3, .revision = 0}, 1);
  apply_pending_edits(Language::Python, {}, {.editor = 3, .revision = 1}, 1);
  const std::string text = "def f(a):\n    return a\n";
  EXPECT_EQ(cached(Language::Python, text, {.editor = 3, .revision = 0}), fresh(Language::Python, text));
  invalidate_tree_cache(Language::Python);
  invalidate_tree_cache(Language::Python);
}

TEST(SyntaxTree, LanguagesWithoutAGrammarNeverParse) {
  EXPECT_FALSE(parse_with_cache(Language::Js, "let x = 1;", {}).has_value());
  EXPECT_FALSE(parse_with_cache(Language::Js, "let x = 1;", {}).has_value());
}

TEST(SyntaxTree, EachThreadHasItsOwnCache) {
  const std::string text = "fn f() {}\n";
  EXPECT_EQ(cached(Language::Rust, text, {.editor = 5, .revision = 0}), fresh(Language::Rust, text));
  std::thread other([&] {
    // Nothing of the main thread's cache is here: this edit is dropped.
    apply_pending_edits(Language::Rust, {insertion(text, 0, "//\n")}, {.editor = 5, .revision = 0}, 1);
    EXPECT_EQ(cached(Language::Rust, "struct S;", {.editor = 6, .revision = 0}), fresh(Language::Rust, "struct S;"));
  });
  other.join();
  EXPECT_EQ(cached(Language::Rust, text, {.editor = 5, .revision = 0}), fresh(Language::Rust, text));
  invalidate_tree_cache(Language::Rust);
}

TEST(SyntaxTree, NodeBytesStayInsideTheText) {
  const std::string text = "fn main() { let s = \"ñ\"; }";
  auto tree = make_ts_parser(Language::Rust)->parse(text, nullptr);
  const TSNode root = tree->root();
  EXPECT_EQ(node_bytes(root, text), text);
  EXPECT_EQ(node_bytes(root, "fn"), "fn");
  EXPECT_EQ(node_bytes(root, ""), "");
  const TSNode function = ts_node_child(root, 0);
  const TSNode body = ts_node_child_by_field_name(function, "body", 4);
  EXPECT_EQ(node_bytes(body, text), "{ let s = \"ñ\"; }");
  EXPECT_EQ(node_bytes(body, "fn main() {"), "{");
  EXPECT_EQ(node_bytes(body, "fn"), "");
}

}  // namespace

namespace {

// Folding edits into one stretch: each row applies `edit` (in today's text)
// after the stretch `before` and expects `after`.
TEST(EditedStretch, CoversEveryEditItFolds) {
  struct Row {
    const char* name;
    EditedStretch before;
    std::uint32_t start, old_end, new_end;
    EditedStretch after;
  };
  const Row rows[] = {
      {"before it", {10, 12, 15}, 2, 3, 5, {2, 12, 17}},
      {"after it", {10, 12, 15}, 20, 22, 21, {10, 19, 21}},
      {"over its end", {10, 12, 15}, 14, 18, 14, {10, 15, 14}},
      {"inside it", {10, 12, 15}, 11, 13, 20, {10, 12, 22}},
      {"around it", {10, 12, 15}, 5, 30, 6, {5, 27, 6}},
  };
  for (const Row& row : rows) {
    const EditedStretch got = row.before.then(InputEdit{row.start, row.old_end, row.new_end, {}, {}, {}});
    EXPECT_EQ(got.start, row.after.start) << row.name;
    EXPECT_EQ(got.old_end, row.after.old_end) << row.name;
    EXPECT_EQ(got.new_end, row.after.new_end) << row.name;
  }
}

}  // namespace
