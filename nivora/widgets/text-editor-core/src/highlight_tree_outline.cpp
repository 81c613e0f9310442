// Outlines of syntax trees, for checking that recorded edits keep a tree in
// step with its text.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "highlight_syntax_tree.hpp"
#include "nivora_widget_text_editor_core/highlight/syntax_tree.hpp"

namespace nivora_widget_text_editor_core::highlight {
namespace {

void outline(TSNode node, std::string& out) {
  const TSPoint a = ts_node_start_point(node);
  const TSPoint b = ts_node_end_point(node);
  out += ts_node_type(node);
  out += ts_node_is_missing(node) ? "!" : "";
  out += " " + std::to_string(ts_node_start_byte(node)) + "-" + std::to_string(ts_node_end_byte(node)) + " (" +
         std::to_string(a.row) + "," + std::to_string(a.column) + ")-(" + std::to_string(b.row) + "," +
         std::to_string(b.column) + ")\n";
  for (std::uint32_t i = 0; i < ts_node_child_count(node); ++i) outline(ts_node_child(node, i), out);
}

template <class MaybeTree>
std::optional<std::string> outline_of(const MaybeTree& tree) {
  if (!tree) return std::nullopt;
  return tree_outline(*tree);
}

}  // namespace

std::string tree_outline(const SyntaxTree& tree) {
  std::string out;
  outline(tree.root(), out);
  return out;
}

std::optional<std::string> tree_outline(Language language, std::string_view text) {
  std::optional<Parser> parser = make_ts_parser(language);
  if (!parser) return std::nullopt;
  return outline_of(parser->parse(text, nullptr));
}

std::optional<std::string> tree_outline(Language language, std::string_view text, std::string_view before,
                                        std::span<const InputEdit> edits) {
  std::optional<Parser> parser = make_ts_parser(language);
  if (!parser) return std::nullopt;
  auto old = parser->parse(before, nullptr);
  if (!old) return std::nullopt;
  for (const InputEdit& edit : edits) old->edit(edit);
  return outline_of(parser->parse(text, &*old));
}

struct IncrementalTree::State {
  Language language;
  std::optional<Parser> parser;
  std::optional<SyntaxTree> tree;
};

IncrementalTree::IncrementalTree(Language language, std::string_view text)
    : state_(std::make_unique<State>(State{language, make_ts_parser(language), std::nullopt})) {
  if (!state_->parser) return;
  if (auto parsed = state_->parser->parse(text, nullptr)) state_->tree = std::move(*parsed);
}
IncrementalTree::IncrementalTree(IncrementalTree&&) noexcept = default;
IncrementalTree& IncrementalTree::operator=(IncrementalTree&&) noexcept = default;
IncrementalTree::~IncrementalTree() = default;

bool IncrementalTree::follow(std::span<const InputEdit> edits, std::string_view text) {
  if (!state_->parser) return false;
  if (state_->tree) {
    for (const InputEdit& edit : edits) state_->tree->edit(edit);
  }
  auto parsed = state_->parser->parse(text, state_->tree ? &*state_->tree : nullptr);
  state_->tree.reset();
  if (!parsed) return false;
  state_->tree = std::move(*parsed);
  return tree_outline(*state_->tree) == tree_outline(state_->language, text);
}

std::optional<std::string> cached_tree_outline(Language language, std::string_view text, TreeOwner owner) {
  return outline_of(parse_with_cache(language, text, owner));
}

}  // namespace nivora_widget_text_editor_core::highlight
