#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <utility>

#include "highlight_syntax_tree.hpp"
#include "per_thread.hpp"
#include "plat/base/invariant.hpp"
#include "thread_cpu_budget.hpp"

extern "C" const TSLanguage* tree_sitter_rust(void);
extern "C" const TSLanguage* tree_sitter_python(void);

namespace nivora_widget_text_editor_core::highlight {
namespace {

// An editor's tree, or, when the parse of its text ran out of its budget,
// the size of the text that ran out in its place.
struct CachedTree {
  std::optional<SyntaxTree> tree;
  TreeOwner owner;
  std::optional<HighlightMemo> memo;
  std::size_t ran_out_at = 0;
};

using ParserPool = std::unordered_map<Language, Parser>;
using TreeCache = std::unordered_map<Language, CachedTree>;
// This thread's parser per language and last tree per language.
using PARSER_POOL = detail::PerThread<ParserPool>;
using TREE_CACHE = detail::PerThread<TreeCache>;

const TSLanguage* grammar_of(Language language) {
  switch (language.kind()) {
    case Language::Rust: return tree_sitter_rust();
    case Language::Python: return tree_sitter_python();
    default: return nullptr;
  }
}

// What the cache holds for the text of `owner`: a copy of its tree (none
// when its parse ran out of its budget, at `ran_out_at` bytes) and its memo,
// taken out.
struct OldTree {
  std::optional<SyntaxTree> tree;
  std::optional<HighlightMemo> memo;
  std::size_t ran_out_at = 0;
};

// The old tree `owner` may parse with, copied from the cache, with its memo
// taken out; a tree of another text (another editor's, or this editor's at
// another revision: its edits since went elsewhere or nowhere) leaves the
// cache. No editor (id 0) has no history its text could share with a cached
// tree.
std::optional<OldTree> old_tree_for(Language language, TreeOwner owner) {
  auto cache = TREE_CACHE::borrow();
  const auto found = cache->find(language);
  if (found == cache->end()) return std::nullopt;
  CachedTree& cached = found->second;
  if (owner.editor != 0 && cached.owner == owner) {
    return OldTree{cached.tree, std::exchange(cached.memo, std::nullopt), cached.ran_out_at};
  }
  cache->erase(found);
  return std::nullopt;
}

void store_tree(Language language, const SyntaxTree& tree, TreeOwner owner) {
  auto cache = TREE_CACHE::borrow();
  cache->insert_or_assign(language, CachedTree{tree, owner, std::nullopt, 0});
}

// The record of `owner`'s text of `size` bytes, whose parse ran out of its
// budget, in place of its tree.
void store_ran_out(Language language, std::size_t size, TreeOwner owner) {
  auto cache = TREE_CACHE::borrow();
  cache->insert_or_assign(language, CachedTree{std::nullopt, owner, std::nullopt, size});
}

Parser& parser_of(ParserPool& pool, Language language) {
  auto found = pool.find(language);
  if (found == pool.end()) {
    // A grammar that cannot be set still leaves a (bare) parser, so the
    // failure is not retried on every highlight.
    std::optional<Parser> made = make_ts_parser(language);
    found = pool.emplace(language, made ? std::move(*made) : Parser()).first;
  }
  return found->second;
}

// The tree-sitter runtime we build on (0.20.7) wraps the child count of an
// error node at 65,536 while recovering from a long run of unclosed brackets,
// and then frees memory it does not own when the tree is released. Such a run
// needs tens of thousands of open brackets; code never nests a few thousand
// deep, so deeper texts are not parsed at all (their highlight is plain).
// Only the brackets that always nest count: "<" and ">" are comparisons and
// shifts as often as they are brackets, and a file of them is ordinary code.
constexpr std::size_t kMaxBracketDepth = 4096;

constexpr std::array<std::int8_t, 256> kBracketStep = [] {
  std::array<std::int8_t, 256> step{};
  for (unsigned char open : {'(', '[', '{'}) step[open] = 1;
  for (unsigned char close : {')', ']', '}'}) step[close] = -1;
  return step;
}();

// The parser reads its text a slice at a time through `read_within_budget`.
// Once the budget is spent the text ends there for it: the parse finishes at
// once and its tree is dropped. The runtime's own timeout and its
// cancellation flag are not used: both stop a parse at the same place, where
// it then releases a token it does not hold, and crashes; and its timeout
// counts wall time.
struct BudgetedText {
  std::string_view text;
  detalle::ThreadCpuBudget budget;
  bool out_of_time = false;
};

// Small enough that the clock is read often, large enough that reading it
// costs nothing next to lexing the slice.
constexpr std::uint32_t kSliceBytes = 16 * 1024;

const char* read_within_budget(void* payload, std::uint32_t byte, TSPoint /*position*/, std::uint32_t* bytes_read) {
  auto& input = *static_cast<BudgetedText*>(payload);
  if (!input.out_of_time && input.budget.spent()) input.out_of_time = true;
  if (input.out_of_time || byte >= input.text.size()) {
    *bytes_read = 0;
    return "";
  }
  std::size_t end = std::min<std::size_t>(input.text.size(), std::size_t{byte} + kSliceBytes);
  // A slice ends between characters, so no character is split across two.
  while (end < input.text.size() && end > byte + 4 && (static_cast<unsigned char>(input.text[end]) & 0xC0) == 0x80)
    --end;
  *bytes_read = static_cast<std::uint32_t>(end - byte);
  return input.text.data() + byte;
}

// How deep the brackets of `text` nest (a closing bracket with none open is
// ignored). A table look-up without branches per byte: it may run on a whole
// text before a parse.
std::size_t deepest_nesting(std::string_view text) {
  std::int64_t depth = 0;
  std::int64_t deepest = 0;
  for (char c : text) {
    depth += kBracketStep[static_cast<unsigned char>(c)];
    depth = depth < 0 ? 0 : depth;
    deepest = depth > deepest ? depth : deepest;
  }
  return static_cast<std::size_t>(deepest);
}

std::size_t brackets_in(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) count += kBracketStep[static_cast<unsigned char>(c)] != 0;
  return count;
}

// Whether `memo` describes the text that became `text`: without edits the
// same text; with them, the same bytes ahead of and behind the edited stretch.
bool accounts_for(const HighlightMemo& memo, std::string_view text) {
  if (!memo.edited) return memo.text == text;
  const EditedStretch& edited = *memo.edited;
  const std::string_view before = memo.text;
  if (edited.start > edited.old_end || edited.old_end > before.size() || edited.start > edited.new_end ||
      edited.new_end > text.size() || before.size() - edited.old_end != text.size() - edited.new_end) {
    return false;
  }
  return before.substr(0, edited.start) == text.substr(0, edited.start) &&
         before.substr(edited.old_end) == text.substr(edited.new_end);
}

// A bound on how deep `text` nests, from the memo of the text it was edited
// from (which `accounts_for` it). Each bracket the edits removed or added
// moves the running depth after them by at most one, and the deepest point,
// whose clamping at zero may move too, by at most two.
std::size_t nesting_bound(const HighlightMemo& memo, std::string_view text) {
  if (!memo.edited) return memo.bracket_depth;
  const EditedStretch& edited = *memo.edited;
  const std::string_view before = memo.text;
  const std::size_t changed = brackets_in(before.substr(edited.start, edited.old_end - edited.start)) +
                              brackets_in(text.substr(edited.start, edited.new_end - edited.start));
  return memo.bracket_depth + 2 * changed;
}

}  // namespace

SyntaxTree::SyntaxTree(TSTree* tree) : tree_(tree) { INVARIANT(tree_ != nullptr, "a tree to own"); }
SyntaxTree::SyntaxTree(const SyntaxTree& other) : tree_(ts_tree_copy(other.tree_)) {}
SyntaxTree& SyntaxTree::operator=(const SyntaxTree& other) {
  if (this != &other) {
    TSTree* copy = ts_tree_copy(other.tree_);
    ts_tree_delete(tree_);
    tree_ = copy;
  }
  return *this;
}
SyntaxTree::SyntaxTree(SyntaxTree&& other) noexcept : tree_(std::exchange(other.tree_, nullptr)) {}
SyntaxTree& SyntaxTree::operator=(SyntaxTree&& other) noexcept {
  std::swap(tree_, other.tree_);
  return *this;
}
SyntaxTree::~SyntaxTree() {
  if (tree_ != nullptr) ts_tree_delete(tree_);
}

void SyntaxTree::edit(const InputEdit& edit) {
  INVARIANT(edit.start_byte <= edit.old_end_byte && edit.start_byte <= edit.new_end_byte,
            "an edit whose ends do not come before its start");
  const auto point = [](TreePoint p) { return TSPoint{p.row, p.column}; };
  const TSInputEdit ts_edit{edit.start_byte,         edit.old_end_byte,         edit.new_end_byte,
                            point(edit.start_point), point(edit.old_end_point), point(edit.new_end_point)};
  ts_tree_edit(tree_, &ts_edit);
}

TSNode SyntaxTree::root() const { return ts_tree_root_node(tree_); }

Parser::Parser(std::chrono::microseconds budget) : parser_(ts_parser_new()), budget_(budget) {}
Parser::Parser(Parser&& other) noexcept : parser_(std::exchange(other.parser_, nullptr)), budget_(other.budget_) {}
Parser& Parser::operator=(Parser&& other) noexcept {
  std::swap(parser_, other.parser_);
  std::swap(budget_, other.budget_);
  return *this;
}
Parser::~Parser() {
  if (parser_ != nullptr) ts_parser_delete(parser_);
}

bool Parser::set_language(const TSLanguage* language) {
  return language != nullptr && ts_parser_set_language(parser_, language);
}

bool Parser::has_language() const { return ts_parser_language(parser_) != nullptr; }

std::expected<SyntaxTree, Unparsed> Parser::parse(std::string_view text, const SyntaxTree* old) {
  if (deepest_nesting(text) > kMaxBracketDepth) return std::unexpected(Unparsed::TooDeep);
  return parse_shallow(text, old);
}

std::expected<SyntaxTree, Unparsed> Parser::parse_shallow(std::string_view text, const SyntaxTree* old) {
  if (!has_language()) return std::unexpected(Unparsed::NoGrammar);
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) return std::unexpected(Unparsed::TooLong);
  BudgetedText input{text, detalle::ThreadCpuBudget(budget_)};
  TSTree* tree = ts_parser_parse(parser_, old != nullptr ? old->get() : nullptr,
                                 TSInput{&input, read_within_budget, TSInputEncodingUTF8});
  // The runtime gives no tree only when halted by a timeout or cancellation,
  // neither of which is set, or with no grammar, which was checked.
  INVARIANT(tree != nullptr, "a tree from a parse that nothing halts");
  SyntaxTree parsed(tree);
  if (input.out_of_time) return std::unexpected(Unparsed::OutOfBudget);
  return parsed;
}

std::optional<Parser> make_ts_parser(Language language) {
  Parser parser;
  if (!parser.set_language(grammar_of(language))) return std::nullopt;
  return parser;
}

std::optional<SyntaxTree> parse_with_cache(Language language, std::string_view text, TreeOwner owner) {
  std::expected<Reparse, PlainText> parsed = reparse_with_cache(language, text, owner);
  if (!parsed) return std::nullopt;
  return std::move(parsed->tree);
}

std::expected<Reparse, PlainText> reparse_with_cache(Language language, std::string_view text, TreeOwner owner) {
  auto pool = PARSER_POOL::borrow();
  Parser& parser = parser_of(*pool, language);
  std::optional<OldTree> old = old_tree_for(language, owner);
  if (old && old->memo && !accounts_for(*old->memo, text)) old->memo.reset();
  if (old && !old->tree) {
    // A text that ran out of its budget would run out again, each time after
    // holding the thread for the whole budget; only a much smaller one may
    // fit.
    if (text.size() > old->ran_out_at / 2)
      return std::unexpected(PlainText{Unparsed::OutOfBudget, true, std::move(old->memo)});
    invalidate_tree_cache(language);
    old.reset();
  }
  // A small edit of a remembered text is bounded without scanning it all;
  // only a bound past the limit pays for the exact figure.
  std::size_t depth = old && old->memo ? nesting_bound(*old->memo, text) : kMaxBracketDepth + 1;
  if (depth > kMaxBracketDepth) depth = deepest_nesting(text);
  if (depth > kMaxBracketDepth) return std::unexpected(PlainText{Unparsed::TooDeep});
  std::expected<SyntaxTree, Unparsed> tree = parser.parse_shallow(text, old ? &*old->tree : nullptr);
  if (!tree) {
    // A one-shot text (editor 0) is never parsed with a cached tree, so it
    // leaves no record either.
    const bool recorded = tree.error() == Unparsed::OutOfBudget && owner.editor != 0;
    if (recorded) store_ran_out(language, text.size(), owner);
    return std::unexpected(PlainText{tree.error(), recorded});
  }
  store_tree(language, *tree, owner);
  if (!old) return Reparse{std::move(*tree), std::nullopt, std::nullopt, depth};
  return Reparse{std::move(*tree), std::move(old->tree), std::move(old->memo), depth};
}

void set_parse_budget(Language language, std::chrono::microseconds budget) {
  auto pool = PARSER_POOL::borrow();
  parser_of(*pool, language).set_budget(budget);
}

void remember_highlight(Language language, TreeOwner owner, HighlightMemo memo) {
  if (owner.editor == 0) return;
  auto cache = TREE_CACHE::borrow();
  const auto found = cache->find(language);
  if (found != cache->end() && found->second.owner == owner) found->second.memo = std::move(memo);
}

void apply_pending_edits(Language language, std::vector<InputEdit> edits, TreeOwner from, std::uint64_t to) {
  auto cache = TREE_CACHE::borrow();
  const auto found = cache->find(language);
  if (found == cache->end()) return;
  CachedTree& cached = found->second;
  if (from.editor == 0 || cached.owner != from) {
    // Not the text these edits start from: no edit list can bring it in step.
    cache->erase(found);
    return;
  }
  cached.owner.revision = to;
  for (const InputEdit& edit : edits) {
    if (cached.tree) cached.tree->edit(edit);
    if (cached.memo) {
      const EditedStretch first{edit.start_byte, edit.old_end_byte, edit.new_end_byte};
      cached.memo->edited = cached.memo->edited ? cached.memo->edited->then(edit) : first;
    }
  }
}

EditedStretch EditedStretch::then(const InputEdit& edit) const {
  // In today's text the two cover [min of the starts, the later of the two
  // ends]; past this stretch's end the old text is offset by a fixed amount.
  const std::uint32_t reach = std::max(new_end, edit.old_end_byte);
  return EditedStretch{std::min(start, edit.start_byte), old_end + (reach - new_end),
                       reach - edit.old_end_byte + edit.new_end_byte};
}

void invalidate_tree_cache(Language language) {
  auto cache = TREE_CACHE::borrow();
  cache->erase(language);
}

std::string_view node_bytes(TSNode node, std::string_view text) {
  const std::size_t start = std::min<std::size_t>(ts_node_start_byte(node), text.size());
  const std::size_t end = std::clamp<std::size_t>(ts_node_end_byte(node), start, text.size());
  return text.substr(start, end - start);
}

}  // namespace nivora_widget_text_editor_core::highlight
