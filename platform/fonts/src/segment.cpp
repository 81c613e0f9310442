/*
 * Splits UTF-8 text into grapheme clusters and tells for each whether it asks for emoji or text
 * presentation. Each call of `next` decodes from `offset_`, looks up the properties of every
 * character it meets, and extends the cluster until a pair of neighbours may be parted. The offset
 * then moves to the cluster's end, so repeated calls walk the text without gaps. The white space
 * test stands apart from the iterator.
 */
#include "plat/fonts/segment.hpp"

#include <unicode/uchar.h>

#include "char_props.hpp"

namespace plat::fonts {

bool is_white_space(char32_t c) noexcept {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return detail::char_white_space(c);
}

namespace {

struct Props {
  int gcb;
  bool pictographic;
  bool emoji;
};

Props props_of(char32_t c) noexcept {
  // The table answers first, and ICU is asked for characters it has no entry for. Both must use
  // ICU's numbering of break classes, since the rules compare `gcb` with the U_GCB constants.
  if (const detail::CharProps* p = detail::char_table().find(c)) return {p->gcb, p->pictographic, p->emoji};
  const auto u = static_cast<UChar32>(c);
  return {u_getIntPropertyValue(u, UCHAR_GRAPHEME_CLUSTER_BREAK),
          u_hasBinaryProperty(u, UCHAR_EXTENDED_PICTOGRAPHIC) != 0, u_hasBinaryProperty(u, UCHAR_EMOJI) != 0};
}

// decode_utf8 with ASCII decoded in line: the iterator calls it for every
// character.
Decoded decode_at(std::string_view text, std::size_t at) noexcept {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x80) return {byte, 1};
  return decode_utf8(text, at);
}

bool is_control(int gcb) { return gcb == U_GCB_CONTROL || gcb == U_GCB_CR || gcb == U_GCB_LF; }

}  // namespace

bool GraphemeIterator::next(Grapheme& out) noexcept {
  if (offset_ >= text_.size()) return false;
  out.start = static_cast<std::uint32_t>(offset_);
  Decoded first = decode_at(text_, offset_);
  Props prev = props_of(first.code_point);
  // Digits, '#' and '*' carry the Emoji property too, so a plain "1" reports Default and not None.
  Presentation presentation = prev.emoji ? Presentation::Default : Presentation::None;
  bool selector_seen = false;
  // State for the emoji ZWJ rule (an Extended_Pictographic, then Extend*, then
  // ZWJ) and the regional-indicator pairing.
  bool pictographic_run = prev.pictographic;
  // Counts the indicators in the unbroken run before the current character. With four in a row,
  // the second joins at count 1 and the third breaks at count 2, so two pairs result.
  int regional_count = prev.gcb == U_GCB_REGIONAL_INDICATOR ? 1 : 0;
  std::size_t at = offset_ + first.length;

  while (at < text_.size()) {
    Decoded d = decode_at(text_, at);
    Props cur = props_of(d.code_point);
    bool join;
    // The order of the tests matters: CR LF has to be tried before the control rule, which would
    // part the two.
    if (prev.gcb == U_GCB_CR && cur.gcb == U_GCB_LF) join = true;
    else if (is_control(prev.gcb) || is_control(cur.gcb)) join = false;
    else if (prev.gcb == U_GCB_L && (cur.gcb == U_GCB_L || cur.gcb == U_GCB_V || cur.gcb == U_GCB_LV || cur.gcb == U_GCB_LVT)) join = true;
    else if ((prev.gcb == U_GCB_LV || prev.gcb == U_GCB_V) && (cur.gcb == U_GCB_V || cur.gcb == U_GCB_T)) join = true;
    else if ((prev.gcb == U_GCB_LVT || prev.gcb == U_GCB_T) && cur.gcb == U_GCB_T) join = true;
    else if (cur.gcb == U_GCB_EXTEND || cur.gcb == U_GCB_ZWJ || cur.gcb == U_GCB_SPACING_MARK) join = true;
    else if (prev.gcb == U_GCB_PREPEND) join = true;
    else if (prev.gcb == U_GCB_ZWJ && cur.pictographic && pictographic_run) join = true;
    else if (prev.gcb == U_GCB_REGIONAL_INDICATOR && cur.gcb == U_GCB_REGIONAL_INDICATOR && regional_count % 2 == 1) join = true;
    else join = false;
    if (!join) break;

    // The first selector in a cluster decides and later ones are ignored. Until one is seen, an
    // emoji that joins raises None to Default.
    if (!selector_seen && (d.code_point == 0xFE0F || d.code_point == 0xFE0E)) {
      presentation = d.code_point == 0xFE0F ? Presentation::Emoji : Presentation::Text;
      selector_seen = true;
    } else if (!selector_seen && cur.emoji) {
      presentation = Presentation::Default;
    }
    // An Extended_Pictographic keeps the ZWJ rule armed through Extend and ZWJ.
    if (cur.pictographic) pictographic_run = true;
    else if (cur.gcb != U_GCB_EXTEND && cur.gcb != U_GCB_ZWJ) pictographic_run = false;
    regional_count = cur.gcb == U_GCB_REGIONAL_INDICATOR ? regional_count + 1 : 0;
    prev = cur;
    at += d.length;
  }
  out.end = static_cast<std::uint32_t>(at);
  out.presentation = presentation;
  offset_ = at;
  return true;
}

}  // namespace plat::fonts
