#include "highlight_tree_diff.hpp"

#include <atomic>
#include <vector>

#if HIGHLIGHT_READS_RUNTIME_DATA
#include "highlight_runtime_data.hpp"
#include "highlight_shared_items.hpp"
#endif

namespace nivora_widget_text_editor_core::highlight::detalle {

namespace {

// One tree read in text order, a node at a time: the walk either goes into
// the node it stands on or steps past it with everything under it.
class Stream {
 public:
  Stream(TSNode root, bool rust) : cursor_(ts_tree_cursor_new(root)), rust_(rust) { arrive(); }
  ~Stream() { ts_tree_cursor_delete(&cursor_); }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  [[nodiscard]] bool done() const { return done_; }
  [[nodiscard]] TSNode node() const { return node_; }
  [[nodiscard]] std::string_view kind() const { return kind_; }
  [[nodiscard]] std::string_view parent() const { return parents_.back().kind; }
  [[nodiscard]] bool token() const { return is_token(kind_, ts_node_child_count(node_), rust_); }
  // The field name of the node in its parent, for identifiers only (the
  // classifiers read no other token's field): nullptr otherwise or without one.
  [[nodiscard]] const char* identifier_field() const {
    if (kind_ != "identifier") return nullptr;
    return ts_tree_cursor_current_field_name(&cursor_);
  }

#if HIGHLIGHT_READS_RUNTIME_DATA
  // Where the cursor's path holds the node's visible parent, and whether
  // hidden nodes stand between the two.
  [[nodiscard]] std::uint32_t parent_entry() const { return parents_.back().entry; }
  [[nodiscard]] bool under_hidden() const { return parents_.size() > 1 && path_of(cursor_).size > parent_entry() + 2; }
  // The field the runtime gives the outermost hidden node above the node
  // (`under_hidden`), and so every node under it that has none nearer.
  [[nodiscard]] TSFieldId hidden_field() const {
    const std::uint32_t size = path_of(cursor_).size;
    set_path_size(cursor_, parent_entry() + 2);
    const TSFieldId field = ts_tree_cursor_current_field_id(&cursor_);
    set_path_size(cursor_, size);
    return field;
  }
  [[nodiscard]] TSTreeCursor& cursor() { return cursor_; }
#endif

  // Into the children of a node that has some.
  void open() {
#if HIGHLIGHT_READS_RUNTIME_DATA
    const Parent parent{kind_, path_of(cursor_).size - 1};
#else
    const Parent parent{kind_};
#endif
    if (ts_tree_cursor_goto_first_child(&cursor_)) {
      parents_.push_back(parent);
      arrive();
    } else {
      skip();
    }
  }
  // Past the node and everything under it.
  void skip() {
    while (!ts_tree_cursor_goto_next_sibling(&cursor_)) {
      if (parents_.size() == 1 || !ts_tree_cursor_goto_parent(&cursor_)) {
        done_ = true;
        return;
      }
      parents_.pop_back();
    }
    arrive();
  }

 private:
  void arrive() {
    node_ = ts_tree_cursor_current_node(&cursor_);
    kind_ = ts_node_type(node_);
  }

  mutable TSTreeCursor cursor_;
  bool rust_;
  TSNode node_{};
  std::string_view kind_;
  // The nodes above the cursor: their kinds (the root's parent kind is "")
  // and, where the runtime's data is read, their entries in the cursor's
  // path.
  struct Parent {
    std::string_view kind;
#if HIGHLIGHT_READS_RUNTIME_DATA
    std::uint32_t entry = 0;
#endif
  };
  std::vector<Parent> parents_{Parent{std::string_view()}};
  bool done_ = false;
};

bool same_field(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return std::string_view(a) == std::string_view(b);
}

// Whether the two tokens the streams stand on colour their bytes alike: the
// same kind, parent kind and (for identifiers) field name, over the same
// bytes. Their text is the same outside the edited bytes, which the caller
// walks again anyway.
bool same_token(const Stream& old, const Stream& fresh) {
  return old.kind() == fresh.kind() && old.parent() == fresh.parent() &&
         same_field(old.identifier_field(), fresh.identifier_field());
}

#if HIGHLIGHT_READS_RUNTIME_DATA
// What a node stands for in its tree: the value its parent keeps for it
// (highlight_runtime_data.hpp). A subtree the parse reused holds the same
// value in both trees; a rebuilt one, another (or, for a small leaf lexed
// again, the same leaf: same symbol and extent over bytes that, outside the
// edited stretch, did not change).
std::uint64_t subtree_of(TSNode node) { return RuntimeSubtree::at(node.id).value(); }

// Whether the two nodes the streams stand on are one node in the same place,
// met as the same child of parents of the same kind.
bool shared(const Stream& old, const Stream& fresh) {
  const TSNode a = old.node();
  const TSNode b = fresh.node();
  return subtree_of(a) == subtree_of(b) && ts_node_start_byte(a) == ts_node_start_byte(b) &&
         ts_node_end_byte(a) == ts_node_end_byte(b) && old.kind() == fresh.kind() && old.parent() == fresh.parent() &&
         same_field(old.identifier_field(), fresh.identifier_field());
}

// Whether the runtime's data reads as highlight_runtime_data.hpp lays it out:
// checked on the first trees compared until it holds, once for the process
// (its runtime does not change under it).
bool layout_confirmed(TSNode root) {
  static std::atomic<bool> confirmed{false};
  if (confirmed.load(std::memory_order_relaxed)) return true;
  const bool holds = runtime_layout_holds(root);
  if (holds) confirmed.store(true, std::memory_order_relaxed);
  return holds;
}

// Whether the two streams stand on one subtree of both trees, which is then
// passed with the items after it that both trees share, when they stand in
// long lists.
bool pass_shared(Stream& old, Stream& fresh, RuntimeDataUse& use) {
  if (!shared(old, fresh)) return false;
  ++use.shared_subtrees;
  if (old.under_hidden() && fresh.under_hidden() && old.hidden_field() == fresh.hidden_field() &&
      pass_shared_items(old.cursor(), old.parent_entry(), fresh.cursor(), fresh.parent_entry())) {
    ++use.shared_runs;
  }
  old.skip();
  fresh.skip();
  return true;
}
#endif

}  // namespace

bool is_token(std::string_view kind, std::uint32_t children, bool rust) {
  if (children == 0) return true;
  if (!rust) return false;
  for (std::string_view whole : {"line_comment", "block_comment", "char_literal", "string_literal",
                                 "raw_string_literal", "byte_string_literal"}) {
    if (kind == whole) return true;
  }
  return false;
}

RuntimeDataUse diff_tokens(TSNode old_root, TSNode new_root, bool rust,
                           const std::function<void(std::uint32_t, std::uint32_t)>& changed,
                           [[maybe_unused]] bool read_runtime_data) {
  Stream old(old_root, rust);
  Stream fresh(new_root, rust);
  RuntimeDataUse use;
#if HIGHLIGHT_READS_RUNTIME_DATA
  const bool readable = read_runtime_data && layout_confirmed(new_root);
#endif
  // Whichever stream stands on the node that begins first (or, beginning
  // together, reaches further) moves on: past a token, which is reported, or
  // into a node, whose children are then met in their turn. Nodes that begin
  // and end together both move. A node shared by both trees is passed whole.
  const auto step = [&](Stream& stream) {
    if (stream.token()) {
      const TSNode node = stream.node();
      changed(ts_node_start_byte(node), ts_node_end_byte(node));
      stream.skip();
    } else {
      stream.open();
    }
  };
  while (!old.done() && !fresh.done()) {
#if HIGHLIGHT_READS_RUNTIME_DATA
    if (readable && pass_shared(old, fresh, use)) continue;
#endif
    const TSNode a = old.node();
    const TSNode b = fresh.node();
    const std::uint32_t a_start = ts_node_start_byte(a);
    const std::uint32_t b_start = ts_node_start_byte(b);
    const std::uint32_t a_end = ts_node_end_byte(a);
    const std::uint32_t b_end = ts_node_end_byte(b);
    if (a_start == b_start && a_end == b_end) {
      if (old.token() && fresh.token() && same_token(old, fresh)) {
        // Rebuilt, but the same token in the same place: the runtime
        // relexes the tokens after those its external scanner read though
        // nothing changed there, on the first reparse of a fresh tree all
        // over the text.
        old.skip();
        fresh.skip();
        continue;
      }
      step(old);
      step(fresh);
    } else if (a_start < b_start || (a_start == b_start && a_end > b_end)) {
      step(old);
    } else {
      step(fresh);
    }
  }
  // What one tree holds past the other's end differs whole.
  for (Stream* rest : {&old, &fresh}) {
    while (!rest->done()) step(*rest);
  }
  return use;
}

}  // namespace nivora_widget_text_editor_core::highlight::detalle
