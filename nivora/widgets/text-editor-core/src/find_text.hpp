// Plain-text matching behind find: every non-overlapping occurrence of a
// needle in a text, as character indices into the text.
//
// The text comes in pieces (the rope's chunks), read once from the start
// where they lie: the text is never copied (only the few bytes of an
// occurrence that runs from one piece into the next), never lowered whole,
// and a search can stop at the first match it needs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nivora_widget_text_editor_core::find::detail {

using Range = std::pair<std::size_t, std::size_t>;

// Finds the occurrences of a needle in a valid UTF-8 text fed piece by piece,
// each piece beginning on a character boundary. Each occurrence is searched
// for right after the previous one. Without `case_sensitive` both are compared
// by the full lowercase mapping of each character; a match then covers whole
// characters of the text (an occurrence that starts or ends inside the
// lowering of one character, such as "i" inside the "i̇" of U+0130, is not a
// match).
//
// The text is scanned as bytes for those that may begin a match (the first
// byte of the needle, or without case sensitivity the lead bytes of every
// character whose lowering begins like the needle's), and only there is it
// compared, character by character.
class MatchScanner {
 public:
  // Called with each match in order; returning false stops the scan.
  using OnMatch = std::function<bool(const Range&)>;

  // `needle` is not empty; the text fed begins after `chars_before`
  // characters of the whole text (matches count from its start).
  MatchScanner(std::string_view needle, bool case_sensitive, OnMatch on_match, std::size_t chars_before = 0);

  // Reads the next piece of the text; false once `on_match` has stopped the
  // scan (later pieces are then ignored).
  bool feed(std::string_view piece);

 private:
  enum class Verdict : std::uint8_t { no, yes, more };
  struct Tried {
    Verdict verdict;
    std::size_t end;  // of a match, in the text tried
  };
  enum class Scanned : std::uint8_t { done, more, stopped };

  // Whether a match begins at byte `at` of `text` (`more`: the text ends
  // before it could tell).
  [[nodiscard]] Tried try_at(std::string_view text, std::size_t at);
  [[nodiscard]] Tried try_lowered_at(std::string_view text, std::size_t at);
  // The first byte at or after `from` where a match may begin, or the size.
  [[nodiscard]] std::size_t next_candidate(std::string_view text, std::size_t from) const;
  // Reports the matches that begin in `text` (which starts at byte `start` of
  // the text fed) before byte `until` of it.
  Scanned scan(std::string_view text, std::size_t start, std::size_t until);
  // Characters of the text before byte `to` of the text fed, which `text`
  // (starting at byte `start`) holds from the last count on.
  std::size_t count_to(std::string_view text, std::size_t start, std::size_t to);
  // The full lowering of a character, in UTF-8.
  std::string_view lowering(char32_t c);

  bool case_sensitive_;
  std::string needle_;  // lowered without case sensitivity
  OnMatch on_match_;
  bool stopped_ = false;
  // A test of one byte of the text: whether it is one of `few` (when they
  // are so few that a vector of bytes compares with each), else whether
  // `table` marks it.
  struct ByteSet {
    std::array<bool, 256> table{};
    std::array<char, 4> few{};
    std::size_t count = 0;
    bool listed = true;
    bool four_byte_leads = false;  // with F0 and above (unlisted in `few`)
    void add(unsigned char byte);
  };
  // Where a match may begin: a byte of `first_` and, `second_at_` bytes on
  // (none when 0), a byte of `second_`, unless `bypass_second_` and the first
  // byte is past ASCII (whose character need not span one byte).
  ByteSet first_;
  ByteSet second_;
  std::size_t second_at_ = 0;
  bool bypass_second_ = false;
  // How many bytes of the text an occurrence can span: a character of at most
  // four bytes lowers to at least one.
  std::size_t reach_;
  // The end of the text fed from a byte where a match may still begin but
  // that the next piece must tell.
  std::string carry_;
  std::size_t fed_ = 0;            // bytes of the text fed so far
  std::size_t resume_ = 0;         // where the next match may begin
  std::size_t counted_ = 0;        // bytes of the text fed whose characters are counted
  std::size_t chars_counted_ = 0;  // characters before byte `counted_` (and `chars_before`)
  struct Lowered {
    char32_t c = 0;  // 0: empty (only characters past ASCII are kept)
    std::uint8_t size = 0;
    std::array<char, 12> bytes{};
  };
  std::array<Lowered, 128> lowered_{};
};

// Whether an occurrence of `needle` (as compared) may overlap another one: a
// needle that cannot has every occurrence a match wherever a search starts,
// while one that can ("aa" in "aaa") depends on where the matches before it
// ended.
[[nodiscard]] bool overlaps_itself(std::string_view needle, bool case_sensitive);

}  // namespace nivora_widget_text_editor_core::find::detail
