// Outlines of syntax trees, for checking that recorded edits keep a tree in
// step with its text.
#include <cstdint>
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

std::optional<std::string> cached_tree_outline(Language language, std::string_view text, TreeOwner owner) {
  return outline_of(parse_with_cache(language, text, owner));
}

}  // namespace nivora_widget_text_editor_core::highlight
