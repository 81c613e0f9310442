#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "nivora_widget_text_editor_core/find.hpp"
#include "plat/base/utf8.hpp"
#include "plat/unicode/properties.hpp"

namespace {

using namespace nivora_widget_text_editor_core;
using buffer::Buffer;
using buffer::Position;
using cursor::Cursor;
using find::FindQuery;
using Matches = std::vector<std::pair<std::size_t, std::size_t>>;

Cursor caret_at(const Buffer& buffer, std::size_t index) {
  Cursor cursor;
  cursor.caret = buffer.offset_to_pos(index);
  cursor.preferred_col = cursor.caret.column;
  return cursor;
}

struct MatchCase {
  const char* text;
  const char* needle;
  bool case_sensitive;
  Matches expected;
};

std::vector<MatchCase> match_cases() {
  return {
      {"foo FOO", "Foo", false, {{0, 3}, {4, 7}}},
      {"foo FOO", "Foo", true, {}},
      {"aaaa", "aa", true, {{0, 2}, {2, 4}}},  // no overlapping matches
      {"aaa", "aa", false, {{0, 2}}},
      {"abc", "", false, {}},
      {"", "a", false, {}},
      {"xa\nby", "a\nB", false, {{1, 4}}},  // across a line break
      {"ñandú ñ", "ñ", true, {{0, 1}, {6, 7}}},
      {"𝄞 ab", "AB", false, {{2, 4}}},
      // U+0130 lowers to two characters, i + U+0307: later matches are still
      // counted in the document's characters, and a match never ends inside it.
      {"\u0130stanbul", "STAN", false, {{1, 5}}},
      {"\u0130stanbul", "i", false, {}},
      {"i\u0307x \u0130", "\u0130", false, {{0, 2}, {4, 5}}},
      {"\u0130", "\u0130", true, {{0, 1}}},
      // U+212A KELVIN SIGN lowers to k: three bytes, one character.
      {"5 \u212A and k", "k", false, {{2, 3}, {8, 9}}},
      {"5 \u212A and k", "\u212A", false, {{2, 3}, {8, 9}}},
      {"5 \u212A and k", "\u212A", true, {{2, 3}}},
      // ß lowers to itself: it is not "ss".
      {"Straße STRASSE", "ss", false, {{11, 13}}},
      {"Straße STRASSE", "SS", false, {{11, 13}}},
      {"Straße STRASSE", "ß", false, {{4, 5}}},
      // Σ lowers to σ whatever its place in a word; final ς stays apart.
      {"ΣΑΣ σας", "σ", false, {{0, 1}, {2, 3}, {4, 5}}},
      {"ΣΑΣ σας", "Σ", false, {{0, 1}, {2, 3}, {4, 5}}},
      {"ΣΑΣ σας", "ς", false, {{6, 7}}},
  };
}

TEST(Find, AllMatches) {
  for (const auto& [text, needle, case_sensitive, expected] : match_cases()) {
    const Buffer buffer = Buffer::from_str(text);
    EXPECT_EQ(find::all_matches(buffer, {needle, case_sensitive}), expected)
        << '"' << text << "\" / \"" << needle << '"' << (case_sensitive ? " (case)" : "");
  }
}

// The text is read chunk by chunk (about a kilobyte each): every case of the
// table above, with padding that puts a chunk's end at each byte of it and
// three copies in a row, matches as it does alone; so does a needle longer
// than a chunk. Next and previous stop their scans early and still find what
// the list of all matches gives.
TEST(Find, MatchesAcrossChunks) {
  std::vector<MatchCase> cases = match_cases();
  std::string ab;
  for (int i = 0; i < 2000; ++i) ab += "ab";
  std::string long_needle;
  for (int i = 0; i < 700; ++i) long_needle += "AB";
  long_needle += "A";
  cases.push_back({ab.c_str(), long_needle.c_str(), false, {{0, 1401}, {1402, 2803}}});
  cases.push_back({ab.c_str(), long_needle.c_str(), true, {}});
  for (const auto& [text, needle, case_sensitive, alone] : cases) {
    if (*needle == '\0') continue;
    const std::size_t chars = Buffer::from_str(text).len_chars();
    for (std::size_t pad = 990; pad < 1030; ++pad) {
      const std::string copy = std::string(pad, '-') + text;
      const Buffer buffer = Buffer::from_str(copy + copy + copy);
      Matches expected;
      for (std::size_t k = 0; k < 3; ++k) {
        const std::size_t offset = k * (pad + chars) + pad;
        for (const auto& [start, end] : alone) expected.emplace_back(offset + start, offset + end);
      }
      const FindQuery query{needle, case_sensitive};
      ASSERT_EQ(find::all_matches(buffer, query), expected)
          << '"' << text << "\" / \"" << needle << "\" padded by " << pad << (case_sensitive ? " (case)" : "");
      for (const auto& [start, end] : expected) {
        for (const std::size_t near : {start - (start > 0), start, end, end + 1}) {
          const std::size_t caret = std::min(near, buffer.len_chars());
          const auto next = std::find_if(expected.begin(), expected.end(), [&](auto& m) { return m.first >= caret; });
          const auto& want_next = next != expected.end() ? *next : expected.front();
          const auto prev = std::find_if(expected.rbegin(), expected.rend(), [&](auto& m) { return m.second < caret; });
          const auto& want_prev = prev != expected.rend() ? *prev : expected.back();
          const auto at = [&](std::pair<std::size_t, std::size_t> m) {
            return std::pair{buffer.offset_to_pos(m.first), buffer.offset_to_pos(m.second)};
          };
          EXPECT_EQ(find::find_next(buffer, query, caret_at(buffer, caret)), at(want_next)) << needle << " " << caret;
          EXPECT_EQ(find::find_prev(buffer, query, caret_at(buffer, caret)), at(want_prev)) << needle << " " << caret;
        }
      }
    }
  }
}

// The matches as the straightforward search finds them: the whole text
// lowered (without case sensitivity) with a mark where each character's
// lowering begins, searched from the start, an occurrence kept when it begins
// and ends on marks.
Matches reference_matches(const std::string& text, const std::string& needle, bool case_sensitive) {
  const auto lower = [&](std::string_view from, std::vector<std::size_t>* char_at) {
    std::string out;
    for (std::size_t at = 0, index = 0; at < from.size(); ++index) {
      const plat::base::Decoded decoded = plat::base::decode_utf8(from, at);
      const std::size_t first = out.size();
      if (case_sensitive) {
        out.append(from.substr(at, decoded.length));
      } else {
        for (const char32_t c : plat::unicode::to_lower(decoded.code_point)) plat::base::append_utf8(out, c);
      }
      if (char_at != nullptr) {
        char_at->resize(out.size() + 1, Matches::value_type::first_type(-1));
        (*char_at)[first] = index;
        (*char_at)[out.size()] = index + 1;
      }
      at += decoded.length;
    }
    return out;
  };
  std::vector<std::size_t> char_at{0};
  const std::string compared = lower(text, &char_at);
  const std::string wanted = lower(needle, nullptr);
  const std::size_t none = Matches::value_type::first_type(-1);
  Matches matches;
  if (wanted.empty()) return matches;
  for (std::size_t from = 0;;) {
    const std::size_t found = compared.find(wanted, from);
    if (found == std::string::npos) return matches;
    const std::size_t end = found + wanted.size();
    if (char_at[found] == none || char_at[end] == none) {
      from = found + 1;
      continue;
    }
    matches.emplace_back(char_at[found], char_at[end]);
    from = end;
  }
}

// Random texts over characters whose lowerings change length, hold ASCII or
// join others (U+0130, U+212A, U+212B, ẞ, Σ, a combining dot, a letter of
// four bytes), long enough to span many chunks, against random needles of the
// same characters: the search finds exactly what the straightforward one
// does, with and without case sensitivity, and next and previous agree.
TEST(Find, MatchesAsTheWholeTextLowered) {
  const std::vector<std::string> pieces = {
      "a",  "b", "A",      "B",          "k",          "K",      "s",      "S",  "i", "I", " ",
      "\n", "ß", "\u1E9E", "\u0130",     "\u0307",     "\u212A", "\u212B", "å",  "Å", "ú", "Ú",
      "Σ",  "σ", "ς",      "\U00010400", "\U00010428", "\u01C5", "ss",     "ab", "Ab"};
  std::mt19937 random(20261215);
  const auto pick = [&](std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += pieces[random() % pieces.size()];
    return out;
  };
  for (int round = 0; round < 60; ++round) {
    const std::string text = pick(random() % 3000);
    const Buffer buffer = Buffer::from_str(text);
    for (int n = 0; n < 12; ++n) {
      const std::string needle = pick(1 + random() % 4);
      for (const bool case_sensitive : {false, true}) {
        const FindQuery query{needle, case_sensitive};
        const Matches expected = reference_matches(text, needle, case_sensitive);
        ASSERT_EQ(find::all_matches(buffer, query), expected)
            << "round " << round << " needle \"" << needle << '"' << (case_sensitive ? " (case)" : "");
        if (expected.empty()) continue;
        const std::size_t caret = random() % (buffer.len_chars() + 1);
        const auto next = std::find_if(expected.begin(), expected.end(), [&](auto& m) { return m.first >= caret; });
        const auto& want = next != expected.end() ? *next : expected.front();
        EXPECT_EQ(find::find_next(buffer, query, caret_at(buffer, caret)),
                  (std::pair{buffer.offset_to_pos(want.first), buffer.offset_to_pos(want.second)}))
            << "round " << round << " needle \"" << needle << "\" caret " << caret;
      }
    }
  }
}

TEST(Find, NextAndPreviousWrap) {
  const Buffer buffer = Buffer::from_str("ab ab ab");
  const FindQuery query{"ab", true};
  using Found = std::pair<Position, Position>;
  EXPECT_EQ(find::find_next(buffer, query, caret_at(buffer, 5)), (Found{{0, 6}, {0, 8}}));
  EXPECT_EQ(find::find_next(buffer, query, caret_at(buffer, 3)), (Found{{0, 3}, {0, 5}}));  // at the caret
  EXPECT_EQ(find::find_next(buffer, query, caret_at(buffer, 8)), (Found{{0, 0}, {0, 2}}));
  EXPECT_EQ(find::find_prev(buffer, query, caret_at(buffer, 5)), (Found{{0, 0}, {0, 2}}));
  EXPECT_EQ(find::find_prev(buffer, query, caret_at(buffer, 6)), (Found{{0, 3}, {0, 5}}));
  EXPECT_EQ(find::find_prev(buffer, query, caret_at(buffer, 0)), (Found{{0, 6}, {0, 8}}));
  EXPECT_EQ(find::find_next(buffer, {"zz", true}, caret_at(buffer, 0)), std::nullopt);
  EXPECT_EQ(find::find_prev(buffer, {"", true}, caret_at(buffer, 0)), std::nullopt);

  const Buffer lines = Buffer::from_str("x\nab\r\nAB");
  Cursor beyond;
  beyond.caret = {9, 9};  // clamped to the end of the text
  EXPECT_EQ(find::find_next(lines, {"ab", false}, caret_at(lines, 0)), (Found{{1, 0}, {1, 2}}));
  // The last match ends at the (clamped) caret, so it is not before it.
  EXPECT_EQ(find::find_prev(lines, {"ab", false}, beyond), (Found{{1, 0}, {1, 2}}));
}

TEST(Find, ReplaceAllIsOneUndoableEdit) {
  Buffer buffer = Buffer::from_str("ab-ab");
  Cursor cursor = caret_at(buffer, 1);
  const Cursor before = cursor;
  const auto result = find::replace_all(buffer, {"ab", true}, cursor, "x");
  ASSERT_TRUE(result.has_value());
  const auto& [delta, count] = *result;
  EXPECT_EQ(buffer.text(), "x-x");
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(delta.start, 0u);
  EXPECT_EQ(delta.removed, "ab-ab");
  EXPECT_EQ(delta.inserted, "x-x");
  EXPECT_EQ(delta.before, before);
  EXPECT_EQ(cursor.caret, (Position{0, 3}));
  EXPECT_EQ(cursor.preferred_col, 3u);
  EXPECT_FALSE(cursor.anchor.has_value());
  EXPECT_EQ(delta.after, cursor);
  EXPECT_EQ(delta.undo(buffer), before);
  EXPECT_EQ(buffer.text(), "ab-ab");
  EXPECT_EQ(delta.apply(buffer), cursor);
  EXPECT_EQ(buffer.text(), "x-x");
}

TEST(Find, ReplaceAllCases) {
  struct Case {
    const char* text;
    FindQuery query;
    const char* replacement;
    const char* result;
    std::size_t count;
  };
  const Case cases[] = {
      {"xabyab", {"ab", true}, "", "xy", 2},
      {"ab\nab", {"AB", false}, "línea", "línea\nlínea", 2},
      {"5\u212A k \u0130i\u0307", {"K", false}, "m", "5m m \u0130i\u0307", 2},
      {"\u0130 i\u0307 i", {"\u0130", false}, "I", "I I i", 2},
      {"aaaa", {"aa", true}, "a", "aa", 2},
      // A replacement that is not UTF-8 enters mended; undo and redo replay
      // exactly what entered.
      {"ab-ab-ab", {"ab", true}, "\x80", "\uFFFD-\uFFFD-\uFFFD", 3},
      {"ab-ab-ab", {"ab", true}, "x\xC3", "x\uFFFD-x\uFFFD-x\uFFFD", 3},
  };
  for (const auto& [text, query, replacement, result, count] : cases) {
    Buffer buffer = Buffer::from_str(text);
    Cursor cursor;
    const auto replaced = find::replace_all(buffer, query, cursor, replacement);
    ASSERT_TRUE(replaced.has_value()) << text;
    EXPECT_EQ(buffer.text(), result);
    EXPECT_EQ(replaced->second, count);
    replaced->first.undo(buffer);
    EXPECT_EQ(buffer.text(), text);
    replaced->first.apply(buffer);
    EXPECT_EQ(buffer.text(), result);
  }
  Buffer untouched = Buffer::from_str("abc");
  Cursor cursor = caret_at(untouched, 2);
  EXPECT_EQ(find::replace_all(untouched, {"z", false}, cursor, "y"), std::nullopt);
  EXPECT_EQ(cursor, caret_at(untouched, 2));
}

TEST(Find, ReplaceNextReplacesTheMatchAfterTheCaret) {
  Buffer buffer = Buffer::from_str("ab ab ab");
  // The first match selected with the caret at its end: the search starts at
  // the caret, so the one after it is replaced.
  Cursor cursor;
  cursor.anchor = Position{0, 0};
  cursor.caret = {0, 2};
  cursor.preferred_col = 2;
  const auto delta = find::replace_next(buffer, {"ab", true}, cursor, "xyz");
  ASSERT_TRUE(delta.has_value());
  EXPECT_EQ(buffer.text(), "ab xyz ab");
  EXPECT_EQ(delta->start, 3u);
  EXPECT_EQ(delta->removed, "ab");
  EXPECT_EQ(cursor.caret, (Position{0, 6}));
  EXPECT_FALSE(cursor.anchor.has_value());

  cursor.caret = {0, 9};
  cursor.anchor.reset();
  ASSERT_TRUE(find::replace_next(buffer, {"ab", true}, cursor, "-").has_value());
  EXPECT_EQ(buffer.text(), "- xyz ab") << "no match starts at or after the end: wraps to the first";
}

}  // namespace
