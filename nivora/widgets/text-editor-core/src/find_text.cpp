#include "find_text.hpp"

#include <algorithm>
#include <cstring>
#include <span>

#include "plat/base/invariant.hpp"
#include "plat/base/utf8.hpp"
#include "plat/unicode/properties.hpp"

namespace nivora_widget_text_editor_core::find::detail {
namespace {

bool is_ascii(std::string_view text) {
  unsigned char any = 0;
  for (char c : text) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

// Appends `text` lowered character by character to `out`, marking in
// `starts` each byte that begins the lowering of one character of `text`.
void append_lowered(std::string_view text, std::string& out, std::vector<std::uint8_t>& starts) {
  const std::size_t before = out.size();
  if (is_ascii(text)) {  // the mapping is A-Z only, one byte each: a loop without branches
    out.resize(before + text.size());
    starts.resize(before + text.size(), 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      out[before + i] = static_cast<char>(byte + (static_cast<unsigned char>(byte - 'A') < 26 ? 'a' - 'A' : 0));
    }
    return;
  }
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      out.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : static_cast<char>(byte));
      starts.push_back(1);
      ++at;
      continue;
    }
    const plat::base::Decoded decoded = plat::base::decode_utf8(text, at);
    const std::size_t first = out.size();
    for (const char32_t c : plat::unicode::to_lower(decoded.code_point)) plat::base::append_utf8(out, c);
    starts.resize(out.size(), 0);
    if (out.size() > first) starts[first] = 1;
    at += decoded.length;
  }
}

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;  // times eight bytes of 0 or 1: their sum in the top byte

// Bytes of `text` that begin a character of valid UTF-8: all but the
// continuation bytes (10xxxxxx), counted eight at a time.
std::size_t count_lead_bytes(std::string_view text) {
  std::size_t continuation = 0;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, 8);
    // One bit per continuation byte, at the top of its byte, summed by a multiplication.
    const std::uint64_t marks = (word & ~(word << 1) & kHighBits) >> 7;
    continuation += static_cast<std::size_t>((marks * kOnes) >> 56);
  }
  for (; i < text.size(); ++i) continuation += (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
  return text.size() - continuation;
}

// The sum of marks that are each 0 or 1, eight at a time.
std::size_t count_marks(std::span<const std::uint8_t> marks) {
  std::size_t sum = 0;
  std::size_t i = 0;
  for (; i + 8 <= marks.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, marks.data() + i, 8);
    sum += static_cast<std::size_t>((word * kOnes) >> 56);
  }
  for (; i < marks.size(); ++i) sum += marks[i];
  return sum;
}

std::string lowered(std::string_view text) {
  std::string out;
  std::vector<std::uint8_t> starts;
  append_lowered(text, out, starts);
  return out;
}

}  // namespace

bool overlaps_itself(std::string_view needle, bool case_sensitive) {
  const std::string compared = case_sensitive ? std::string(needle) : lowered(needle);
  // The longest proper prefix that is also a suffix (the prefix function of
  // the needle's last byte): any such border lets two occurrences overlap.
  std::vector<std::size_t> border(compared.size(), 0);
  for (std::size_t i = 1; i < compared.size(); ++i) {
    std::size_t k = border[i - 1];
    while (k > 0 && compared[i] != compared[k]) k = border[k - 1];
    border[i] = k + (compared[i] == compared[k] ? 1 : 0);
  }
  return !compared.empty() && border.back() > 0;
}

MatchScanner::MatchScanner(std::string_view needle, bool case_sensitive, OnMatch on_match, std::size_t chars_before)
    : case_sensitive_(case_sensitive),
      needle_(case_sensitive ? std::string(needle) : lowered(needle)),
      on_match_(std::move(on_match)),
      chars_counted_(chars_before) {
  INVARIANT(!needle_.empty(), "find: a needle to search for");
}

void MatchScanner::append(std::string_view piece) {
  if (!case_sensitive_) {
    append_lowered(piece, window_, starts_);
    return;
  }
  window_.append(piece);
}

bool MatchScanner::starts_char(std::size_t at) const {
  // Valid UTF-8 as it is: every byte but a continuation byte (10xxxxxx).
  return case_sensitive_ ? static_cast<signed char>(window_[at]) >= -64 : starts_[at] != 0;
}

std::size_t MatchScanner::chars_before(std::size_t at) {
  chars_counted_ += case_sensitive_ ? count_lead_bytes(std::string_view(window_).substr(counted_, at - counted_))
                                    : count_marks(std::span(starts_).subspan(counted_, at - counted_));
  counted_ = at;
  return chars_counted_;
}

bool MatchScanner::feed(std::string_view piece) {
  if (stopped_) return false;
  append(piece);
  // A match that ends where the window ends is whole: the next piece, if
  // any, begins a character.
  for (std::size_t from = resume_;;) {
    const std::size_t found = window_.find(needle_, from);
    if (found == std::string::npos) break;
    const std::size_t end = found + needle_.size();
    if (!starts_char(found) || (end < window_.size() && !starts_char(end))) {
      from = found + 1;  // not on whole characters of the text
      continue;
    }
    const std::size_t first = chars_before(found);
    resume_ = from = end;
    if (!on_match_(Range{first, chars_before(end)})) {
      stopped_ = true;
      return false;
    }
  }
  drop_searched();
  return true;
}

// Keeps only what a later match may begin in: past the last match, and the
// bytes too few to hold the needle (a match that began before them was
// found). The window then begins where the next search does.
void MatchScanner::drop_searched() {
  const std::size_t tail = std::min(window_.size(), needle_.size() - 1);
  const std::size_t drop = std::max(resume_, window_.size() - tail);
  chars_before(drop);
  window_.erase(0, drop);
  if (!case_sensitive_) starts_.erase(starts_.begin(), starts_.begin() + static_cast<std::ptrdiff_t>(drop));
  resume_ = 0;
  counted_ = 0;
}

}  // namespace nivora_widget_text_editor_core::find::detail
