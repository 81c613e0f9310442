#include "find_text.hpp"

#include <algorithm>
#include <bit>
#include <bitset>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "plat/base/invariant.hpp"
#include "plat/base/utf8.hpp"
#include "plat/unicode/properties.hpp"

namespace nivora_widget_text_editor_core::find::detail {
namespace {

char ascii_lower(unsigned char byte) {
  return static_cast<char>(byte + (static_cast<unsigned char>(byte - 'A') < 26 ? 'a' - 'A' : 0));
}

bool is_ascii(char byte) { return static_cast<unsigned char>(byte) < 0x80; }

bool is_lead(char byte) { return static_cast<signed char>(byte) >= -64; }  // not 10xxxxxx

std::string lowered(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const plat::base::Decoded decoded = plat::base::decode_utf8(text, at);
    for (const char32_t c : plat::unicode::to_lower(decoded.code_point)) plat::base::append_utf8(out, c);
    at += decoded.length;
  }
  return out;
}

// What the search needs to know of the lowercase mapping, built once: a
// lowering is looked up in the Unicode data, too slow to ask per character
// of a long text.
struct LoweringTables {
  // For each byte, the lead bytes of the characters of up to three bytes
  // whose lowering begins with it (A and a for a, and U+0130's C4 for i).
  std::array<std::bitset<256>, 256> sources;
  // The lowerings of characters past ASCII that are not as long as the
  // character, or hold ASCII, in UTF-8 (k of U+212A KELVIN SIGN). Characters
  // with a case lie in the first two planes.
  std::vector<std::string> resized;
};

const LoweringTables& lowering_tables() {
  static const LoweringTables tables = [] {
    LoweringTables built;
    std::string bytes;
    std::string lower;
    for (char32_t c = 0; c < 0x20000; ++c) {
      if (c >= 0xD800 && c < 0xE000) continue;  // surrogates
      bytes.clear();
      plat::base::append_utf8(bytes, c);
      const auto lead = static_cast<unsigned char>(bytes[0]);
      if (c < 0x80) {
        built.sources[static_cast<unsigned char>(ascii_lower(lead))].set(lead);
        continue;
      }
      lower.clear();
      for (const char32_t l : plat::unicode::to_lower(c)) plat::base::append_utf8(lower, l);
      if (!lower.empty() && c < 0x10000) built.sources[static_cast<unsigned char>(lower[0])].set(lead);
      if (lower.size() != bytes.size() || !std::ranges::all_of(lower, [](char b) { return !is_ascii(b); })) {
        built.resized.push_back(lower);
      }
    }
    return built;
  }();
  return tables;
}

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;  // times eight bytes of 0 or 1: their sum in the top byte

// Bytes of `text` that begin a character of valid UTF-8: all but the
// continuation bytes (10xxxxxx), sixteen or eight at a time.
std::size_t count_lead_bytes(std::string_view text) {
  std::size_t leads = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i continuation_top = _mm_set1_epi8(static_cast<char>(0xBF));  // lead bytes compare above it, signed
  const __m128i zero = _mm_setzero_si128();
  while (i + 16 <= text.size()) {
    // Up to 255 rounds of sixteen byte counters, then summed.
    const std::size_t rounds = std::min<std::size_t>((text.size() - i) / 16, 255);
    __m128i counts = zero;
    for (std::size_t r = 0; r < rounds; ++r, i += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
      counts = _mm_sub_epi8(counts, _mm_cmpgt_epi8(bytes, continuation_top));
    }
    const __m128i sums = _mm_sad_epu8(counts, zero);
    leads += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) + static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
  }
#endif
  std::size_t continuation = 0;
  const std::size_t rest = i;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, 8);
    // One bit per continuation byte, at the top of its byte, summed by a multiplication.
    const std::uint64_t marks = (word & ~(word << 1) & kHighBits) >> 7;
    continuation += static_cast<std::size_t>((marks * kOnes) >> 56);
  }
  for (; i < text.size(); ++i) continuation += (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
  return leads + (text.size() - rest) - continuation;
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
      reach_(4 * needle_.size() + 4),
      chars_counted_(chars_before) {
  INVARIANT(!needle_.empty(), "find: a needle to search for");
  // A byte scan finds where the first byte of a match may lie and checks a
  // second one: the last of the needle, as it is; or without case
  // sensitivity, after a first character of one byte (ASCII lowers to ASCII),
  // the lead byte of the next character.
  const auto at = [this](std::size_t i) { return static_cast<unsigned char>(needle_[i]); };
  if (case_sensitive_) {
    first_.add(at(0));
    if (needle_.size() > 1) {
      second_at_ = needle_.size() - 1;
      second_.add(at(second_at_));
    }
    return;
  }
  const LoweringTables& tables = lowering_tables();
  const auto add_sources = [&tables](ByteSet& set, unsigned char lowered_first) {
    for (std::size_t byte = 0; byte < 0xF0; ++byte) {
      if (tables.sources[lowered_first][byte]) set.add(static_cast<unsigned char>(byte));
    }
    // Characters of four bytes are not tabulated: any may begin a lowering.
    for (std::size_t byte = 0xF0; byte < 256; ++byte) set.add(static_cast<unsigned char>(byte));
  };
  add_sources(first_, at(0));
  if (needle_.size() == 1) return;
  // A match is characters whose lowerings make up the needle: when none of
  // those that change length appears in it, a match spans as many bytes of the
  // text as the needle, and its last ASCII byte lies as far in the text, as
  // itself or in upper case.
  const bool same_length = std::ranges::none_of(
      tables.resized, [this](const std::string& lower) { return needle_.find(lower) != std::string::npos; });
  std::size_t last_ascii = needle_.size() - 1;
  while (last_ascii > 0 && at(last_ascii) >= 0x80) --last_ascii;
  if (same_length && last_ascii > 0) {
    second_at_ = last_ascii;
    second_.add(at(last_ascii));
    if (at(last_ascii) >= 'a' && at(last_ascii) <= 'z') second_.add(at(last_ascii) - 'a' + 'A');
    return;
  }
  if (at(0) < 0x80) {
    second_at_ = 1;
    bypass_second_ = true;
    add_sources(second_, at(1));
  }
}

void MatchScanner::ByteSet::add(unsigned char byte) {
  table[byte] = true;
  if (byte >= 0xF0) {
    four_byte_leads = true;
  } else if (count < few.size()) {
    few[count++] = static_cast<char>(byte);
  } else {
    listed = false;
  }
}

std::string_view MatchScanner::lowering(char32_t c) {
  Lowered& slot = lowered_[c % lowered_.size()];
  if (slot.c != c) {
    std::string bytes;
    for (const char32_t l : plat::unicode::to_lower(c)) plat::base::append_utf8(bytes, l);
    INVARIANT(bytes.size() <= slot.bytes.size(), "find: a lowering of at most three characters");
    slot.c = c;
    slot.size = static_cast<std::uint8_t>(bytes.size());
    std::memcpy(slot.bytes.data(), bytes.data(), bytes.size());
  }
  return {slot.bytes.data(), slot.size};
}

MatchScanner::Tried MatchScanner::try_at(std::string_view text, std::size_t at) {
  if (!is_lead(text[at])) return {Verdict::no, 0};
  if (!case_sensitive_) return try_lowered_at(text, at);
  const std::size_t have = std::min(needle_.size(), text.size() - at);
  if (std::memcmp(text.data() + at, needle_.data(), have) != 0) return {Verdict::no, 0};
  if (have < needle_.size()) return {Verdict::more, 0};
  const std::size_t end = at + have;
  // A match that ends where the text ends is whole: the next piece, if any,
  // begins a character.
  if (end < text.size() && !is_lead(text[end])) return {Verdict::no, 0};
  return {Verdict::yes, end};
}

// The characters from `at` on, lowered one by one, must make up the needle
// exactly: a lowering that runs past its end leaves no match.
MatchScanner::Tried MatchScanner::try_lowered_at(std::string_view text, std::size_t at) {
  std::size_t matched = 0;
  std::size_t next = at;
  while (matched < needle_.size()) {
    if (next == text.size()) return {Verdict::more, 0};
    const auto byte = static_cast<unsigned char>(text[next]);
    if (byte < 0x80) {
      if (ascii_lower(byte) != needle_[matched]) return {Verdict::no, 0};
      ++matched;
      ++next;
      continue;
    }
    // The text is valid UTF-8: its lead byte tells whether the character
    // is whole in this piece.
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    if (next + length > text.size()) return {Verdict::more, 0};
    const std::string_view lower = lowering(plat::base::decode_utf8(text, next).code_point);
    if (lower.size() > needle_.size() - matched || std::string_view(needle_).substr(matched, lower.size()) != lower) {
      return {Verdict::no, 0};
    }
    matched += lower.size();
    next += length;
  }
  return {Verdict::yes, next};
}

#if defined(__SSE2__)
namespace {

struct M128x4 {
  __m128i v[4];
  const __m128i& operator[](std::size_t k) const { return v[k]; }
  __m128i& operator[](std::size_t k) { return v[k]; }
};

// The bytes of `bytes` that belong to a listed `set`, as a mask of 0xFF bytes.
template <class Set>
__m128i belongs(const Set& set, const M128x4& few, __m128i bytes) {
  __m128i hits = _mm_setzero_si128();
  if (set.four_byte_leads) {
    // Above EF: the minimum with EF differs from the byte, both unsigned.
    const __m128i below = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(static_cast<char>(0xEF))), bytes);
    hits = _mm_andnot_si128(below, _mm_set1_epi8(static_cast<char>(0xFF)));
  }
  for (std::size_t k = 0; k < set.count; ++k) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, few[k]));
  return hits;
}

template <class Set>
M128x4 broadcast(const Set& set) {
  M128x4 few{};
  for (std::size_t k = 0; k < set.count; ++k) few[k] = _mm_set1_epi8(set.few[k]);
  return few;
}

}  // namespace
#endif

std::size_t MatchScanner::next_candidate(std::string_view text, std::size_t from) const {
  const char* const data = text.data();
  std::size_t at = from;
#if defined(__SSE2__)
  if (first_.listed && second_.listed) {
    const M128x4 first = broadcast(first_);
    const M128x4 second = broadcast(second_);
    const __m128i high = _mm_set1_epi8(static_cast<char>(0x80));
    for (; at + second_at_ + 16 <= text.size(); at += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
      __m128i hits = belongs(first_, first, bytes);
      if (second_at_ > 0) {
        const __m128i further = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + second_at_));
        __m128i pass = belongs(second_, second, further);
        if (bypass_second_) pass = _mm_or_si128(pass, _mm_cmpeq_epi8(_mm_and_si128(bytes, high), high));
        hits = _mm_and_si128(hits, pass);
      }
      const int mask = _mm_movemask_epi8(hits);
      if (mask != 0) return at + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    }
  }
#endif
  for (; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(data[at]);
    if (!first_.table[byte]) continue;
    if (second_at_ == 0 || at + second_at_ >= text.size() || (bypass_second_ && byte >= 0x80) ||
        second_.table[static_cast<unsigned char>(data[at + second_at_])]) {
      return at;
    }
  }
  return at;
}

std::size_t MatchScanner::count_to(std::string_view text, std::size_t start, std::size_t to) {
  if (to > counted_) {
    INVARIANT(counted_ >= start && to - start <= text.size(), "find: the characters counted lie in the text read");
    chars_counted_ += count_lead_bytes(text.substr(counted_ - start, to - counted_));
    counted_ = to;
  }
  return chars_counted_;
}

MatchScanner::Scanned MatchScanner::scan(std::string_view text, std::size_t start, std::size_t until) {
  for (std::size_t at = std::max(resume_, start) - start;;) {
    at = next_candidate(text.substr(0, until), std::min(at, until));
    if (at >= until) return Scanned::done;
    const Tried tried = try_at(text, at);
    if (tried.verdict == Verdict::no) {
      ++at;
      continue;
    }
    if (tried.verdict == Verdict::more) {
      // Wait for the next piece from here on; what lies before is counted.
      count_to(text, start, start + at);
      carry_.assign(text.substr(at));
      return Scanned::more;
    }
    const std::size_t first = count_to(text, start, start + at);
    resume_ = start + tried.end;
    if (!on_match_(Range{first, count_to(text, start, resume_)})) {
      stopped_ = true;
      return Scanned::stopped;
    }
    at = tried.end;
  }
}

bool MatchScanner::feed(std::string_view piece) {
  if (stopped_) return false;
  const std::size_t start = fed_;
  fed_ += piece.size();
  if (!carry_.empty()) {
    // The matches that begin in the carried bytes end within `reach_` bytes
    // of the piece: only those are copied next to them.
    const std::size_t carried = carry_.size();
    const std::size_t joined_start = start - carried;
    const bool whole = piece.size() <= reach_;
    std::string joined = std::move(carry_);
    joined.append(piece.substr(0, reach_));
    carry_.clear();
    switch (scan(joined, joined_start, carried)) {
      case Scanned::stopped: return false;
      case Scanned::more: INVARIANT(whole, "find: an occurrence spans at most its reach"); return true;
      case Scanned::done: count_to(joined, joined_start, start); break;
    }
  }
  switch (scan(piece, start, piece.size())) {
    case Scanned::stopped: return false;
    case Scanned::more: return true;
    case Scanned::done: break;
  }
  count_to(piece, start, fed_);
  return true;
}

}  // namespace nivora_widget_text_editor_core::find::detail
