#include "find_text.hpp"

#include <cstdint>
#include <string>

#include "plat/base/utf8.hpp"
#include "plat/unicode/properties.hpp"

namespace nivora_widget_text_editor_core::find::detail {
namespace {

bool is_lead_byte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

// A text lowered character by character, with a mark on each byte that begins
// the lowering of one character of the original.
struct Lowered {
  std::string text;
  std::vector<std::uint8_t> starts;
};

Lowered lower(std::string_view text) {
  Lowered lowered;
  lowered.text.reserve(text.size());
  lowered.starts.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {  // ASCII: the mapping is A-Z only, and one byte each
      lowered.text.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : static_cast<char>(byte));
      lowered.starts.push_back(1);
      ++at;
      continue;
    }
    const plat::base::Decoded decoded = plat::base::decode_utf8(text, at);
    const std::size_t before = lowered.text.size();
    for (const char32_t c : plat::unicode::to_lower(decoded.code_point)) plat::base::append_utf8(lowered.text, c);
    lowered.starts.resize(lowered.text.size(), 0);
    if (lowered.text.size() > before) lowered.starts[before] = 1;
    at += decoded.length;
  }
  return lowered;
}

// Counts the characters before successive, increasing byte positions.
template <class IsStart>
class CharCounter {
 public:
  explicit CharCounter(IsStart is_start) : is_start_(is_start) {}
  std::size_t before(std::size_t position) {
    for (; scanned_ < position; ++scanned_)
      if (is_start_(scanned_)) ++chars_;
    return chars_;
  }

 private:
  IsStart is_start_;
  std::size_t scanned_ = 0;
  std::size_t chars_ = 0;
};

template <class IsStart>
std::vector<Range> scan(std::string_view haystack, std::string_view needle, IsStart is_start) {
  std::vector<Range> matches;
  CharCounter<IsStart> count(is_start);
  for (std::size_t from = 0;;) {
    const std::size_t found = haystack.find(needle, from);
    if (found == std::string_view::npos) break;
    const std::size_t end = found + needle.size();
    if (!is_start(found) || (end < haystack.size() && !is_start(end))) {
      from = found + 1;  // not on whole characters of the original
      continue;
    }
    const std::size_t first = count.before(found);
    matches.emplace_back(first, count.before(end));
    from = end;
  }
  return matches;
}

}  // namespace

std::vector<Range> matches_in(std::string_view text, std::string_view needle, bool case_sensitive) {
  if (needle.empty()) return {};
  if (case_sensitive) {
    // Valid UTF-8 finds valid UTF-8 only on character boundaries.
    return scan(text, needle, [text](std::size_t at) { return is_lead_byte(text[at]); });
  }
  const Lowered haystack = lower(text);
  const Lowered lowered_needle = lower(needle);
  return scan(haystack.text, lowered_needle.text,
              [&haystack](std::size_t at) { return haystack.starts[at] != 0; });
}

}  // namespace nivora_widget_text_editor_core::find::detail
