#include "nivora_compositor/view/node.hpp"

#include <algorithm>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "nivora_compositor/view/census.hpp"
#include "nivora_compositor/view/view.hpp"
#include "plat/base/utf8.hpp"

namespace nivora_compositor::view {

const ViewRare& ViewRare::defaults() {
  static const ViewRare record;
  return record;
}

namespace {

// Storage of dropped view nodes, kept per thread for the next tree. An
// application rebuilds a tree of about the same size every frame; handing
// thousands of node-sized blocks back to the allocator (which coalesces each
// with its neighbours) and asking for them again costs more than the mount
// that consumes them. Bounded, so one huge tree does not pin its memory for
// long beyond the largest tree a frame builds. Under AddressSanitizer a kept
// block is poisoned, so a dangling node is still caught.
class NodeStorage {
 public:
  static constexpr std::size_t kMaxKept = std::size_t{1} << 17;

  NodeStorage() = default;
  NodeStorage(const NodeStorage&) = delete;
  NodeStorage& operator=(const NodeStorage&) = delete;
  ~NodeStorage();

  void* take() {
    if (kept_.empty()) return ::operator new(sizeof(Node));
    void* block = kept_.back();
    kept_.pop_back();
    unpoison(block);
    return block;
  }
  void give(void* block) noexcept {
    if (kept_.size() < kMaxKept) {
      try {
        kept_.push_back(block);
        poison(block);
        return;
      } catch (...) {
      }
    }
    ::operator delete(block);
  }

 private:
  static void poison([[maybe_unused]] void* block) noexcept {
#if defined(__SANITIZE_ADDRESS__)
    __asan_poison_memory_region(block, sizeof(Node));
#endif
  }
  static void unpoison([[maybe_unused]] void* block) noexcept {
#if defined(__SANITIZE_ADDRESS__)
    __asan_unpoison_memory_region(block, sizeof(Node));
#endif
  }

  std::vector<void*> kept_;
};

// Nodes dropped after the thread's storage is gone (by objects destroyed
// later at exit) go straight back to the allocator.
thread_local bool storage_gone = false;
thread_local NodeStorage storage;

NodeStorage::~NodeStorage() {
  storage_gone = true;
  for (void* block : kept_) {
    unpoison(block);
    ::operator delete(block);
  }
}

}  // namespace

void NodeDeleter::operator()(Node* node) const noexcept {
  node->~Node();
  if (storage_gone)
    ::operator delete(node);
  else
    storage.give(node);
}

NodePtr make_node() {
  void* block = storage_gone ? ::operator new(sizeof(Node)) : storage.take();
  try {
    return NodePtr(::new (block) Node());
  } catch (...) {
    if (storage_gone)
      ::operator delete(block);
    else
      storage.give(block);
    throw;
  }
}

// A chain of nested views ten thousand deep must not take ten thousand stack
// frames to drop: descendants are detached onto a worklist and dropped one by
// one, each with no children left.
Node::~Node() {
  if (children.empty()) return;
  std::vector<NodePtr> pending = std::move(children);
  while (!pending.empty()) {
    NodePtr node = std::move(pending.back());
    pending.pop_back();
    if (!node) continue;
    for (NodePtr& child : node->children)
      if (child) pending.push_back(std::move(child));
    node->children.clear();
  }
}

namespace detail {

SemanticsSpec& semantics_of(NodeAttributes& node) {
  if (!node.semantics) node.semantics.emplace();
  return *node.semantics;
}

SharedText share_text(std::string_view text) {
  return std::make_shared<const std::string>(plat::base::sanitize_utf8(text));
}

namespace {
void make_valid(std::string& s) {
  if (!plat::base::is_valid_utf8(s)) s = plat::base::sanitize_utf8(s);
}

template <class Range>
void drop_split_ranges(std::string_view text, std::vector<Range>& list, auto range_of) {
  std::erase_if(list, [&](const Range& r) { return !bounds_on_characters(text, range_of(r)); });
}

void keep_character_ranges(TextSpec& spec) {
  if (spec.spans) drop_split_ranges(spec.text, *spec.spans, [](const TextSpan& s) { return s.range; });
  if (spec.runs) drop_split_ranges(spec.text, *spec.runs, [](const TextRun& r) { return r.first; });
}
}  // namespace

void set_text(Node& node, TextSpec spec) {
  make_valid(spec.text);
  if (spec.family) make_valid(*spec.family);
  make_valid(spec.font_features);
  make_valid(spec.font_variations);
  if (spec.spans)
    for (TextSpan& s : *spec.spans)
      if (s.family) make_valid(*s.family);
  keep_character_ranges(spec);
  node.text = std::move(spec);
}

void set_spans(Node& node, std::vector<TextSpan> spans) {
  if (!node.text) return;
  for (TextSpan& s : spans)
    if (s.family) make_valid(*s.family);
  node.text->spans = std::move(spans);
  keep_character_ranges(*node.text);
}

void set_runs(Node& node, std::vector<TextRun> runs) {
  if (!node.text) return;
  node.text->runs = std::move(runs);
  keep_character_ranges(*node.text);
}

}  // namespace detail
}  // namespace nivora_compositor::view

namespace nivora_compositor {

void censo_rec(const view::Node& root, Census& census) {
  std::vector<const view::Node*> pending{&root};
  while (!pending.empty()) {
    const view::Node* node = pending.back();
    pending.pop_back();
    ++census.nodes;
    if (node->rare) ++census.rare;
    // Reversed, so that nodes are visited in pre-order.
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
      if (*it) pending.push_back(it->get());
  }
}

}  // namespace nivora_compositor
