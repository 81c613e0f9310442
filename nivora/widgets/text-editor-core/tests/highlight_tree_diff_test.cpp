// The comparison of an old tree, edited, with the tree reparsed from it:
// passing shared subtrees and the runs of shared items in long lists by
// reading the runtime's data reports what comparing every node through the
// public calls reports, after any edit, in texts whose lists hold thousands
// of items; a build that does not read that data reads none of it.
#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#if HIGHLIGHT_READS_RUNTIME_DATA
#include "../src/highlight_runtime_data.hpp"
#endif
#include "../src/highlight_syntax_tree.hpp"
#include "../src/highlight_tree_diff.hpp"
#include "tree_point.hpp"

namespace tree_diff_test {
namespace {

using namespace nivora_widget_text_editor_core::highlight;
namespace detalle = nivora_widget_text_editor_core::highlight::detalle;

// Statements in one block on one line; a mix of items, some with braces
// left open so that what follows nests inside them; short functions a line
// each; a long Python list on one line.
std::string rust_one_block(std::size_t bytes) {
  std::string text = "fn f() { ";
  for (int i = 0; text.size() < bytes; ++i) text += "let a" + std::to_string(i % 7) + " = b + 1; ";
  return text + "}";
}

std::string rust_mixed(std::size_t bytes) {
  const char* const snippets[] = {"struct P { x: u32 } ",    "fn m(v: u8) -> u8 { match v { 0 => 1, _ => 9 } } ",
                                  "/* note { */ ",           "const K: &str = r#\"raw \"q\"\"#; ",
                                  "fn open() { if x > 1 { ", "macro_rules! mk { ($e:expr) => { vec![$e] }; } ",
                                  "enum E { A, B(u8) } ",    "trait T { fn t(&self); } "};
  std::string text;
  for (std::size_t i = 0; text.size() < bytes; ++i) text += snippets[i % std::size(snippets)];
  return text;
}

std::string rust_lines(std::size_t bytes) {
  std::string text;
  for (int i = 0; text.size() < bytes; ++i) text += "fn f" + std::to_string(i) + "(a: u32) -> u32 { a + 1 }\n";
  return text;
}

std::string python_line(std::size_t bytes) {
  std::string text = "values = [";
  for (int i = 0; text.size() < bytes; ++i) text += "f(" + std::to_string(i) + ", 's'), ";
  return text + "]";
}

struct Text {
  const char* name;
  Language language;
  std::string text;
};

std::vector<Text> texts() {
  return {{"rust one block", Language::Rust, rust_one_block(24'000)},
          {"rust mixed", Language::Rust, rust_mixed(24'000)},
          {"rust lines", Language::Rust, rust_lines(24'000)},
          {"python line", Language::Python, python_line(24'000)}};
}

SyntaxTree parsed(Parser& parser, const std::string& text, const SyntaxTree* old) {
  std::expected<SyntaxTree, Unparsed> tree = parser.parse(text, old);
  EXPECT_TRUE(tree.has_value());
  return std::move(*tree);
}

using Reports = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

struct Compared {
  Reports reports;
  detalle::RuntimeDataUse use;
};

Compared compared(const SyntaxTree& old, const SyntaxTree& fresh, bool rust, bool read_runtime_data) {
  Compared out;
  out.use = detalle::diff_tokens(
      old.root(), fresh.root(), rust,
      [&](std::uint32_t start, std::uint32_t end) { out.reports.emplace_back(start, end); }, read_runtime_data);
  return out;
}

#if HIGHLIGHT_READS_RUNTIME_DATA
TEST(TreeDiff, RuntimeDataReadsAsThePublicCalls) {
  for (const Text& t : texts()) {
    std::optional<Parser> parser = make_ts_parser(t.language);
    ASSERT_TRUE(parser);
    const SyntaxTree tree = parsed(*parser, t.text, nullptr);
    EXPECT_TRUE(detalle::runtime_layout_holds(tree.root())) << t.name;
  }
}

// A subtree's children are read from below its data only once the slot
// asked for lies there: any other slot is refused before the data is read
// (poisoned here, so that a read stops the test under AddressSanitizer).
TEST(TreeDiff, AChildSlotIsCheckedBeforeTheDataIsRead) {
  struct Kept {
    std::uint64_t children[3];
    unsigned char data[80];
  };
  const auto kept = std::make_unique<Kept>();
  const std::uint16_t count = 3;
  std::memcpy(kept->data + 36, &count, sizeof count);  // where the runtime keeps the count
  const auto data = reinterpret_cast<std::uintptr_t>(kept->data);
  const detalle::RuntimeSubtree subtree(data);
  EXPECT_TRUE(detalle::keeps_child_at(subtree, &kept->children[1], 1));
  EXPECT_FALSE(detalle::keeps_child_at(subtree, &kept->children[1], 0));

  ASAN_POISON_MEMORY_REGION(kept->data, sizeof kept->data);
  const struct {
    const char* name;
    std::uintptr_t slot;
  } refused[] = {{"the data", data},
                 {"past the data", data + 8},
                 {"between two slots", data - 4},
                 {"further below than a count reaches", data - 8 * 70'000}};
  for (const auto& c : refused) {
    EXPECT_FALSE(detalle::keeps_child_at(subtree, reinterpret_cast<const std::uint64_t*>(c.slot), 0)) << c.name;
  }
  EXPECT_FALSE(detalle::keeps_child_at(detalle::RuntimeSubtree(data | 1U), &kept->children[1], 1)) << "a leaf in place";
  ASAN_UNPOISON_MEMORY_REGION(kept->data, sizeof kept->data);
}
#endif

// TREE_DIFF_SEEDS=n runs seeds 1 to n instead of the usual one: a long run,
// on demand.
unsigned seeds_to_run() {
  const char* text = std::getenv("TREE_DIFF_SEEDS");
  unsigned n = 0;
  if (text == nullptr) return 1;
  const auto [end, error] = std::from_chars(text, text + std::strlen(text), n);
  return error == std::errc{} && *end == '\0' && n > 0 ? n : 1;
}

// Keys typed, pasted and deleted at random places, each reparsed with the
// edited old tree: reading the runtime's data and comparing every node
// through the public calls report the same tokens, in the same order. Where
// the build reads that data, each text's lists are passed by reading it;
// where it does not, nothing is read.
TEST(TreeDiff, SharedItemsReadFromTheRuntimeReportAsSteppedThrough) {
  const char* const inserted[] = {"x", "1", " ", ";", "{", "}", "\"", "/*", "*/", "(", ",", "\n", "r#\"", "'"};
  for (const Text& t : texts()) {
    detalle::RuntimeDataUse read;
    for (unsigned seed = 1; seed <= seeds_to_run(); ++seed) {
      std::optional<Parser> parser = make_ts_parser(t.language);
      ASSERT_TRUE(parser);
      std::mt19937 random(seed);
      std::string text = t.text;
      SyntaxTree tree = parsed(*parser, text, nullptr);
      for (int step = 0; step < 60; ++step) {
        SCOPED_TRACE(std::string(t.name) + ", seed " + std::to_string(seed) + ", step " + std::to_string(step));
        const std::size_t at = random() % (text.size() + 1);
        const std::size_t removed = random() % 3 == 0 ? std::min<std::size_t>(text.size() - at, random() % 8) : 0;
        const std::string added = removed > 0 && random() % 2 == 0 ? "" : inserted[random() % std::size(inserted)];
        std::string after = text;
        after.replace(at, removed, added);
        tree.edit(InputEdit{static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at + removed),
                            static_cast<std::uint32_t>(at + added.size()), tree_point(text, at),
                            tree_point(text, at + removed), tree_point(after, at + added.size())});
        SyntaxTree fresh = parsed(*parser, after, &tree);
        const bool rust = t.language == Language::Rust;
        const Compared reading = compared(tree, fresh, rust, true);
        const Compared public_calls = compared(tree, fresh, rust, false);
        ASSERT_EQ(reading.reports, public_calls.reports);
        ASSERT_EQ(public_calls.use.shared_subtrees + public_calls.use.shared_runs, 0U);
        read.shared_subtrees += reading.use.shared_subtrees;
        read.shared_runs += reading.use.shared_runs;
        text = std::move(after);
        tree = std::move(fresh);
      }
    }
    if (detalle::kReadsRuntimeData) {
      EXPECT_GT(read.shared_subtrees, 0U) << t.name;
      EXPECT_GT(read.shared_runs, 0U) << t.name;
    } else {
      EXPECT_EQ(read.shared_subtrees + read.shared_runs, 0U) << t.name;
    }
  }
}

}  // namespace
}  // namespace tree_diff_test
