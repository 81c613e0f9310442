// The bits of CSS syntax the text styles use: family lists, feature
// and variation settings.
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

#include "plat/fonts/layout.hpp"

namespace plat::fonts {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// Splits at commas outside quotes.
std::vector<std::string_view> split_list(std::string_view css) {
  std::vector<std::string_view> parts;
  // The quote character that opened the current string, or 0 outside one. The other kind of quote
  // and commas are plain text inside it.
  char quote = 0;
  std::size_t begin = 0;
  for (std::size_t i = 0; i < css.size(); ++i) {
    const char c = css[i];
    if (quote != 0) {
      // Steps over the escaped character, so an escaped quote does not end the string.
      if (c == '\\') ++i;
      else if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ',') {
      parts.push_back(css.substr(begin, i - begin));
      begin = i + 1;
    }
  }
  // The part after the last comma is added even when empty, so an empty text gives one empty part.
  // The setting parsers reject such a part, while `parse_family_list` skips it.
  parts.push_back(css.substr(begin));
  return parts;
}

// A quoted string at the start of `s`: its content, and `s` moved past it.
std::optional<std::string> take_string(std::string_view& s) {
  if (s.empty() || (s.front() != '"' && s.front() != '\'')) return std::nullopt;
  const char quote = s.front();
  std::string out;
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      // A backslash stands for the next character itself, so an escaped quote becomes part of the
      // content.
      out.push_back(s[++i]);
    } else if (s[i] == quote) {
      // `s` changes only here, once the closing quote is found; on failure the caller's view is as
      // before.
      s.remove_prefix(i + 1);
      return out;
    } else {
      out.push_back(s[i]);
    }
  }
  return std::nullopt;  // unterminated
}

// Packs four printable ASCII characters into a number, the first in the highest byte, as OpenType
// tags are: "wght" gives 0x77676874.
std::optional<std::uint32_t> tag_of(const std::string& name) {
  if (name.size() != 4) return std::nullopt;
  std::uint32_t tag = 0;
  for (char c : name) {
    // Bytes above 0x7F fail the first test where `char` is signed and the second where it is not.
    if (c < 0x20 || c > 0x7E) return std::nullopt;
    tag = (tag << 8) | static_cast<unsigned char>(c);
  }
  return tag;
}

bool is_generic_keyword(std::string_view name) {
  // Entries must be in lower case, since the comparison lowers only `name`.
  static constexpr std::array<std::string_view, 13> kGeneric{
      "serif",    "sans-serif",    "monospace",    "cursive",      "fantasy",    "system-ui", "emoji",
      "math",     "ui-serif",      "ui-sans-serif", "ui-monospace", "ui-rounded", "fangsong"};
  for (std::string_view g : kGeneric) {
    if (name.size() == g.size() &&
        std::equal(name.begin(), name.end(), g.begin(), [](char a, char b) { return std::tolower(a) == b; })) {
      return true;
    }
  }
  return false;
}

}  // namespace

// Quoted names are taken as written and are never generic; in unquoted ones blanks are collapsed
// and keywords recognised. The list `"serif", Fira   Code, SERIF` gives the family serif, the
// family Fira Code and the generic keyword serif.
std::vector<FamilyName> parse_family_list(std::string_view css) {
  std::vector<FamilyName> names;
  for (std::string_view part : split_list(css)) {
    part = trim(part);
    if (part.empty()) continue;
    if (part.front() == '"' || part.front() == '\'') {
      std::string_view rest = part;
      auto name = take_string(rest);
      // A missing closing quote, an empty name or text after the string drops this entry only.
      if (name && trim(rest).empty() && !name->empty()) names.push_back({*name, false});
      continue;
    }
    std::string name;
    bool blank = false;
    for (char c : part) {
      if (is_blank(c)) {
        blank = true;
        continue;
      }
      // A run of blanks is written as one space, and only when another character follows it.
      if (blank && !name.empty()) name.push_back(' ');
      blank = false;
      name.push_back(c);
    }
    const bool generic = is_generic_keyword(name);
    if (generic) {
      // Lowered to match the keys of the generic lists, which `system_fonts` fills in lower case.
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    names.push_back({std::move(name), generic});
  }
  return names;
}

// One bad entry fails the whole list, unlike in `parse_family_list`. The list `"liga" off, "tnum",
// "salt" 2` gives the values 0, 1 and 2.
std::optional<std::vector<FeatureSetting>> parse_features(std::string_view css) {
  std::vector<FeatureSetting> settings;
  css = trim(css);
  if (css == "normal") return settings;
  for (std::string_view part : split_list(css)) {
    part = trim(part);
    auto name = take_string(part);
    if (!name) return std::nullopt;
    auto tag = tag_of(*name);
    if (!tag) return std::nullopt;
    part = trim(part);
    std::uint32_t value = 1;
    if (part == "on" || part.empty()) {
      value = 1;
    } else if (part == "off") {
      value = 0;
    } else {
      // Parsing as unsigned refuses a minus sign, and a number too large for 32 bits is an error.
      // The test of `end` refuses trailing text, as in "2x".
      auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
      if (error != std::errc{} || end != part.data() + part.size()) return std::nullopt;
    }
    settings.push_back({*tag, value});
  }
  return settings;
}

// Works like `parse_features`, but each axis needs a number: `"wght" 650` is accepted, `"wght"`
// alone fails the list.
std::optional<std::vector<VariationSetting>> parse_variations(std::string_view css) {
  std::vector<VariationSetting> settings;
  css = trim(css);
  if (css == "normal") return settings;
  for (std::string_view part : split_list(css)) {
    part = trim(part);
    auto name = take_string(part);
    if (!name) return std::nullopt;
    auto tag = tag_of(*name);
    if (!tag) return std::nullopt;
    part = trim(part);
    float value = 0;
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // `from_chars` also reads "inf" and "nan", which the finite test refuses.
    if (part.empty() || error != std::errc{} || end != part.data() + part.size() || !std::isfinite(value)) {
      return std::nullopt;
    }
    settings.push_back({*tag, value});
  }
  return settings;
}

}  // namespace plat::fonts
