#include "nivora_widget_text_editor_core/bracket.hpp"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "plat/base/utf8.hpp"

namespace nivora_widget_text_editor_core::bracket {
namespace {

// The scans read the text in blocks that grow from a short first read (most
// partners are near) to a bounded size (an unmatched bracket reads the whole
// text without one huge copy).
constexpr std::size_t kFirstBlock = 256;
constexpr std::size_t kLargestBlock = std::size_t{1} << 16;

struct Kind {
  char open;
  char close;
  bool opening;
};

std::optional<Kind> kind_of(std::optional<char32_t> c) {
  if (!c) return std::nullopt;
  switch (*c) {
    case U'(': return Kind{'(', ')', true};
    case U')': return Kind{'(', ')', false};
    case U'[': return Kind{'[', ']', true};
    case U']': return Kind{'[', ']', false};
    case U'{': return Kind{'{', '}', true};
    case U'}': return Kind{'{', '}', false};
    default: return std::nullopt;
  }
}

// Every bracket is one ASCII byte, and an ASCII byte always begins a
// character: the blocks are searched for the two brackets of a kind, and the
// characters between them counted.
std::size_t chars_in(std::string_view text) { return plat::base::count_utf8_chars(text); }

// The partner of an opening bracket: the first closing bracket of its kind,
// from character `from` on, that brings the depth from 1 to 0.
std::optional<std::size_t> scan_forward(const Buffer& buffer, std::size_t from, Kind kind) {
  const std::size_t n = buffer.len_chars();
  std::size_t depth = 1;
  std::size_t block = kFirstBlock;
  for (std::size_t at = from; at < n;) {
    const std::size_t to = at + std::min(block, n - at);
    const std::string text = buffer.slice(at, to);
    const std::string_view view = text;
    const char pair[] = {kind.open, kind.close};
    const std::string_view brackets(pair, 2);
    std::size_t index = at;
    std::size_t counted = 0;
    for (std::size_t byte = view.find_first_of(brackets); byte != std::string_view::npos;
         byte = view.find_first_of(brackets, byte + 1)) {
      index += chars_in(view.substr(counted, byte - counted));
      counted = byte + 1;
      if (view[byte] == kind.open) {
        ++depth;
      } else if (--depth == 0) {
        return index;
      }
      ++index;
    }
    at = to;
    block = std::min(block * 2, kLargestBlock);
  }
  return std::nullopt;
}

// The partner of a closing bracket: scanning from character `from` down to 0.
std::optional<std::size_t> scan_backward(const Buffer& buffer, std::size_t from, Kind kind) {
  if (from >= buffer.len_chars()) return std::nullopt;
  std::size_t depth = 1;
  std::size_t block = kFirstBlock;
  for (std::size_t end = from + 1; end > 0;) {
    const std::size_t start = end - std::min(block, end);
    const std::string text = buffer.slice(start, end);
    const std::string_view view = text;
    const char pair[] = {kind.open, kind.close};
    const std::string_view brackets(pair, 2);
    std::size_t index = end;
    std::size_t counted = view.size();
    for (std::size_t byte = view.find_last_of(brackets); byte != std::string_view::npos;
         byte = byte == 0 ? std::string_view::npos : view.find_last_of(brackets, byte - 1)) {
      index -= chars_in(view.substr(byte, counted - byte));
      counted = byte;
      if (view[byte] == kind.close) {
        ++depth;
      } else if (--depth == 0) {
        return index;
      }
    }
    end = start;
    block = std::min(block * 2, kLargestBlock);
  }
  return std::nullopt;
}

// The partner of the bracket of `kind` at character `at`, scanning from
// `forward_from` (opening) or `backward_from` (closing; none means nothing to
// scan).
std::optional<std::size_t> partner(const Buffer& buffer, Kind kind, std::size_t forward_from,
                                   std::optional<std::size_t> backward_from) {
  if (kind.opening) return scan_forward(buffer, forward_from, kind);
  if (!backward_from) return std::nullopt;
  return scan_backward(buffer, *backward_from, kind);
}

}  // namespace

std::optional<std::pair<Position, Position>> find_bracket_pair(const Buffer& buffer, const Cursor& cursor) {
  const std::size_t n = buffer.len_chars();
  const std::size_t i = std::min(buffer.pos_to_offset(cursor.caret), n);

  if (const auto at = kind_of(buffer.char_at(i))) {
    const auto found = partner(buffer, *at, i + 1, i > 0 ? std::optional(i - 1) : std::nullopt);
    if (found) return std::pair{buffer.offset_to_pos(i), buffer.offset_to_pos(*found)};
  }
  if (i == 0) return std::nullopt;
  if (const auto before = kind_of(buffer.char_at(i - 1))) {
    const auto found = partner(buffer, *before, i, i > 1 ? std::optional(i - 2) : std::nullopt);
    if (found) return std::pair{buffer.offset_to_pos(i - 1), buffer.offset_to_pos(*found)};
  }
  return std::nullopt;
}

}  // namespace nivora_widget_text_editor_core::bracket
