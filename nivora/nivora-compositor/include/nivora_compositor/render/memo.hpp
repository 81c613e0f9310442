// Memoised subtrees. The frame takes the builders out of the view tree before
// mounting (take_memo_builders); a memoised view is mounted as an empty
// placeholder leaf sized by its own style. After the main tree is laid out,
// splice_memos inserts each memo's content after its placeholder: built,
// mounted and laid out in a layout tree of its own the first time, then
// reused from the registry while the key, the dependency hash and the
// placeholder's size stay the same. The content never influences the
// surrounding layout.
//
// Spliced nodes carry synthetic layout keys counting down from the largest
// u64 (they never collide with a layout tree's keys) and have their
// rectangles in the frame's layout map only. A key is one memo: when several
// views of a frame carry the same key, the first in pre-order gets the
// content and the others stay empty placeholders. A placeholder without a
// rectangle is skipped and its entry kept. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "nivora_compositor/render/montaje.hpp"
#include "nivora_layout/computed_layout.hpp"

namespace nivora_text {
class Typesetter;
}

namespace nivora_compositor::render::memo {

using montaje::LayoutKey;
using montaje::Mounted;
using montaje::MountedNode;

struct MemoBuilder {
  view::MemoBuilderFn builder;
  std::uint64_t key = 0;
  std::uint64_t deps = 0;
  view::Style style;  // of the memoised view
};

struct MemoEntry {
  montaje::LayoutTree tree;
  // Index 0 stands for the placeholder; the content starts at 1.
  std::vector<MountedNode> nodes;
  std::vector<nivora_layout::Rect> rects;  // per node, relative to node 0's corner
  std::uint64_t deps = 0;
  std::pair<float, float> size{0, 0};  // of the placeholder it was laid out in
};

struct MemoRegistry {
  std::unordered_map<std::uint64_t, MemoEntry> entries;
  std::unordered_set<std::uint64_t> seen;  // keys met in the current frame
};

// Pre-order walk of `view` (the children of memoised views included): every
// memo still holding its builder gives it up into `out`.
void take_memo_builders(view::Node& view, std::vector<MemoBuilder>& out);

// Splices the content of every memo of `builders` into `mounted`, after the
// main tree was mounted and laid out into `layout`, which gains the
// rectangles of the spliced nodes. Entries whose key no builder mentions are
// dropped.
void splice_memos(Mounted& mounted, nivora_layout::ComputedLayout& layout, std::span<const MemoBuilder> builders,
                  MemoRegistry& registry, nivora_text::Typesetter& typesetter);

// The first synthetic key a splice hands out; each next one is one less.
inline constexpr std::uint64_t kFirstSyntheticKey = ~std::uint64_t{0};

// Checks the mounted list after a splice and stops the program on a fault:
// subtree ends in bounds and properly nested (pre-order), synthetic keys
// (those >= `lowest_synthetic`) unique, each with a rectangle, and found only
// inside memo placeholders, with no layout-tree key below one.
void check_spliced(const Mounted& mounted, const nivora_layout::ComputedLayout& layout,
                   std::uint64_t lowest_synthetic);

}  // namespace nivora_compositor::render::memo
