// The tree walk checked against tree-sitter's own printed tree of the same
// parse: every named node in order, with its parent's kind and its field name
// (the printer takes field names from the grammar's field map, apart from the
// cursor), and every node's start point against one counted from its bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../src/highlight_syntax_tree.hpp"
#include "../src/highlight_tree_walk.hpp"
#include "tree_point.hpp"

namespace {

using namespace nivora_widget_text_editor_core::highlight;

struct Named {
  std::string kind, parent, field;
  friend bool operator==(const Named&, const Named&) = default;
};

std::ostream& operator<<(std::ostream& out, const Named& n) {
  return out << n.parent << " > " << (n.field.empty() ? "" : n.field + ": ") << n.kind;
}

// The named nodes of a printed tree such as
// "(source_file (function_item name: (identifier) body: (block)))".
std::vector<Named> from_printed(std::string_view printed) {
  std::vector<Named> out;
  std::vector<std::string> open{""};
  std::string field;
  std::size_t i = 0;
  const auto word = [&] {
    const std::size_t start = i;
    while (i < printed.size() && printed[i] != ' ' && printed[i] != '(' && printed[i] != ')') ++i;
    return std::string(printed.substr(start, i - start));
  };
  while (i < printed.size()) {
    const char c = printed[i];
    if (c == ' ') {
      ++i;
    } else if (c == '(') {
      ++i;
      const std::string kind = word();
      out.push_back({kind, open.back(), field});
      field.clear();
      open.push_back(kind);
    } else if (c == ')') {
      ++i;
      open.pop_back();
    } else {
      std::string w = word();
      if (w.ends_with(':')) field = w.substr(0, w.size() - 1);
    }
  }
  return out;
}

void check_walk(Language language, std::string_view text) {
  auto parser = make_ts_parser(language);
  ASSERT_TRUE(parser.has_value());
  const auto tree = parser->parse(text, nullptr);
  ASSERT_TRUE(tree.has_value());
  const std::unique_ptr<char, decltype(&std::free)> printed(ts_node_string(tree->root()), &std::free);

  std::vector<Named> walked;
  std::size_t nodes = 0;
  walk_tree(tree->root(), [&](const VisitedNode& v) {
    ++nodes;
    const TreePoint expected = tree_point(text, ts_node_start_byte(v.node));
    const TSPoint got = ts_node_start_point(v.node);
    EXPECT_TRUE(got.row == expected.row && got.column == expected.column) << v.kind << " at byte " << ts_node_start_byte(v.node);
    if (ts_node_is_named(v.node)) walked.push_back({std::string(v.kind), std::string(v.parent), std::string(v.field().value_or(""))});
    return true;
  });
  EXPECT_EQ(walked, from_printed(printed.get())) << printed.get();
  EXPECT_GT(nodes, walked.size());  // the anonymous tokens were visited too
}

TEST(TreeWalk, RustMatchesThePrintedTree) {
  check_walk(Language::Rust,
             "fn /* c */ main() {}\n"
             "/// Docs.\n"
             "#[derive(Debug)]\n"
             "pub struct P<'a> { x: &'a str, y: Vec<u8> }\n"
             "impl P<'_> {\n"
             "    fn get(&self, i: usize) -> Option<u8> { /* a */ self.y.get(/* b */ i).copied() }\n"
             "}\n"
             "fn main2() { let s = \"x\\n\"; println!(\"{}\", s); match 1 { 0 => {}, _ => () } }\n");
}

TEST(TreeWalk, PythonMatchesThePrintedTree) {
  check_walk(Language::Python,
             "import os  # c\n"
             "@dataclass\n"
             "class Point(Base):\n"
             "    def norm(self, k: int = 2) -> float:\n"
             "        return f\"{self.x!r:>4} {k}\" + os.path.join('a', \"b\")\n"
             "print(Point(x=1).norm(), [i for i in range(3) if i])\n");
}

// A walk in a window of bytes visits every leaf a whole walk visits that
// reaches into the window. The runtime's search for the first child at a
// byte gives up when it went into a hidden node whose visible nodes all end
// before that byte though the node reaches past it, as its error recovery
// leaves them after an unclosed docstring: the leaves after such a node are
// walked all the same.
TEST(TreeWalk, AWindowVisitsEveryLeafReachingIntoIt) {
  std::string text = "def f():\n    \"\"\"doc\n";
  for (int i = 0; i < 5; ++i) text += "    s" + std::to_string(i) + " = b'a\\tb\\x00'\n";
  text += "    y = rb'raw 383\\n'\n    return y\n";
  auto parser = make_ts_parser(Language::Python);
  ASSERT_TRUE(parser.has_value());
  const auto tree = parser->parse(text, nullptr);
  ASSERT_TRUE(tree.has_value());
  using Leaf = std::pair<std::uint32_t, std::uint32_t>;
  const auto leaves_in = [&](std::uint32_t from, std::uint32_t to) {
    std::vector<Leaf> leaves;
    walk_tree(
        tree->root(),
        [&](const VisitedNode& v) {
          if (ts_node_child_count(v.node) == 0)
            leaves.emplace_back(ts_node_start_byte(v.node), ts_node_end_byte(v.node));
          return true;
        },
        from, to);
    return leaves;
  };
  const std::vector<Leaf> all = leaves_in(0, std::numeric_limits<std::uint32_t>::max());
  for (std::uint32_t from = 1; from < text.size(); ++from) {
    const std::uint32_t to = from + 8;
    std::vector<Leaf> want;
    for (const Leaf& leaf : all) {
      if (leaf.second > from && leaf.first < to) want.push_back(leaf);
    }
    ASSERT_EQ(leaves_in(from, to), want) << "window from byte " << from;
  }
}

}  // namespace
