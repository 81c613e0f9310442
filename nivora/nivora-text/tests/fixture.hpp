// A typesetter over an injected font set: no installed family except the emoji
// font, whatever the machine has.
#pragma once
#include <memory>
#include <string>

#include "nivora_text/typesetter.hpp"

namespace nivora_text::testing {

inline constexpr const char* kEmojiFile = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

inline std::shared_ptr<const plat::fonts::InstalledFonts> injected_fonts(std::vector<std::string> extra_families = {}) {
  auto fonts = std::make_shared<plat::fonts::InstalledFonts>();
  fonts->families.push_back({"Noto Color Emoji", {{kEmojiFile, 0, 400, false, 1.0f}}});
  for (std::string& name : extra_families) {
    fonts->families.push_back({std::move(name), {{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, 400, false, 1.0f}}});
  }
  fonts->generics["emoji"] = {"Noto Color Emoji"};
  return fonts;
}

// `layout` with the defaults of a plain label.
inline Layout label(Typesetter& ts, std::string_view text, float size = 16, std::optional<float> max_width = {},
                    TextAlign align = TextAlign::Start) {
  return ts.layout(text, size, max_width, align, 1.2f, false, std::nullopt, 400, false, false, 0, 0);
}

}  // namespace nivora_text::testing
