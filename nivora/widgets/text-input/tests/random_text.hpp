// Random texts as a new user might set them into a one-line input, for the
// tests that hold the box against the whole text and for the benchmarks.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "plat/base/utf8.hpp"

namespace nivora_widget_text_input::testing_texts {

// Random texts as a new user might set them: words of three scripts,
// numbers and signs, single explicit controls that may match nothing, and
// nests of 60 to 200 openers of every kind around words of every script,
// closed in full, in part, by the wrong closers, or left open.
class RandomText {
 public:
  // Without `controls`, only words, numbers and signs.
  explicit RandomText(unsigned seed, bool controls = true) : rng_(seed), controls_(controls) {}

  // At least `chars` characters, starting with a word of `first`'s script
  // when given (a letter: Latin, Hebrew or Arabic).
  std::string text(std::size_t chars, char32_t first = 0) {
    std::string out;
    if (first != 0) plat::base::append_utf8(out, first);
    for (std::size_t counted = 0; counted < chars;) {
      const std::size_t before = out.size();
      const unsigned r = controls_ ? rng_() % 100 : 7 + rng_() % 93;
      if (r < 5) {
        plat::base::append_utf8(out, kControls[rng_() % std::size(kControls)]);
      } else if (r < 7) {
        out += nest();
      } else if (r < 12) {
        out += kSigns[rng_() % std::size(kSigns)];
      } else {
        out += word();
      }
      if (rng_() % 4 != 0) out += ' ';
      counted += plat::base::count_utf8_chars(std::string_view(out).substr(before));
    }
    return out;
  }

  // A word, a number, a sign, a control or a short nest, for an edit.
  std::string piece() {
    switch (rng_() % 4) {
      case 0: return word() + " ";
      case 1: return plat::base::encode_utf8_all(std::u32string(1, kControls[rng_() % std::size(kControls)]));
      case 2: return std::string(kSigns[rng_() % std::size(kSigns)]);
      default: return nest(3 + rng_() % 6);
    }
  }

  std::mt19937& rng() { return rng_; }

 private:
  static constexpr char32_t kOpeners[] = {0x202A, 0x202B, 0x202D, 0x202E, 0x2066, 0x2067, 0x2068};
  static constexpr char32_t kControls[] = {0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069};
  static constexpr const char* kSigns[] = {".", ",", "!", "?", "(", ")", "[", "-", "%", "+", "\"\"", ":"};
  static constexpr char32_t kArabic[] = {0x0627, 0x0628, 0x062A, 0x062C, 0x062D, 0x062F, 0x0631, 0x0633,
                                         0x0639, 0x0641, 0x0642, 0x0643, 0x0644, 0x0645, 0x0646, 0x0647, 0x0648, 0x064A};

  std::string letters(char32_t first, std::size_t alphabet, std::size_t n) {
    std::string out;
    for (std::size_t k = 0; k < n; ++k) plat::base::append_utf8(out, first + static_cast<char32_t>(rng_() % alphabet));
    return out;
  }

  std::string word() {
    switch (rng_() % 7) {
      case 0:
      case 1: return letters(U'a', 26, 2 + rng_() % 7);
      case 2: return letters(0x05D0, 27, 2 + rng_() % 5);
      case 3: {
        std::string out;
        for (std::size_t k = 2 + rng_() % 5; k > 0; --k)
          plat::base::append_utf8(out, kArabic[rng_() % std::size(kArabic)]);
        return out;
      }
      case 4: return (rng_() % 3 == 0 ? "-" : "") + letters(U'0', 10, 1 + rng_() % 4) + (rng_() % 3 == 0 ? "%" : "");
      case 5: return letters(U'0', 10, 1 + rng_() % 3) + "." + letters(U'0', 10, 1 + rng_() % 2);
      default: return letters(0x0660, 10, 1 + rng_() % 4);
    }
  }

  // `depth` openers (60 to 200 when not given), most followed by a word.
  std::string nest(std::size_t depth = 0) {
    if (depth == 0) depth = 60 + rng_() % 141;
    std::string out;
    std::vector<char32_t> open;
    for (std::size_t k = 0; k < depth; ++k) {
      open.push_back(kOpeners[rng_() % std::size(kOpeners)]);
      plat::base::append_utf8(out, open.back());
      if (rng_() % 5 != 0) out += word() + " ";
    }
    const auto closer = [](char32_t opener) { return opener >= 0x2066 ? char32_t{0x2069} : char32_t{0x202C}; };
    switch (rng_() % 4) {
      case 0:  // closed in full
      case 1:  // in part
        for (std::size_t k = rng_() % 4 == 0 ? open.size() : rng_() % (open.size() + 1); k > 0; --k) {
          plat::base::append_utf8(out, closer(open.back()));
          open.pop_back();
          if (rng_() % 6 == 0) out += word() + " ";
        }
        break;
      case 2:  // by closers of either kind
        for (std::size_t k = rng_() % (open.size() + 1); k > 0; --k) {
          plat::base::append_utf8(out, rng_() % 2 == 0 ? char32_t{0x202C} : char32_t{0x2069});
          if (rng_() % 6 == 0) out += word() + " ";
        }
        break;
      default: break;  // left open
    }
    return out;
  }

  std::mt19937 rng_;
  bool controls_;
};

}  // namespace nivora_widget_text_input::testing_texts
