// Building and editing the tree: every edit is one splice that replaces a
// character range by a text, copying only the nodes on its paths.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "node.hpp"

namespace plat::rope::detail {

using NodeList = std::vector<NodePtr>;

[[nodiscard]] NodePtr make_leaf(std::string_view text);
// The tree of a text (an empty leaf for the empty text).
[[nodiscard]] NodePtr build(std::string_view text);
// The tree with the characters [from, to) replaced by `text`.
[[nodiscard]] NodePtr splice(const NodePtr& root, std::size_t from, std::size_t to, std::string_view text);

}  // namespace plat::rope::detail
