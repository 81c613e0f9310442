// The platform's installed font families, as fontconfig lists them.
//
// `system_fonts()` asks fontconfig once per process and shares the answer
// read-only between every font context and thread. Tests and tools may build
// an `InstalledFonts` by hand instead, so that results do not depend on the
// fonts of the machine.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plat::fonts {

struct InstalledFace {
  std::string path;
  std::uint32_t index = 0;
  float weight = 400;
  bool italic = false;
  float width = 1.0f;
};

struct InstalledFamily {
  std::string name;
  std::vector<InstalledFace> faces;
};

struct InstalledFonts {
  std::vector<InstalledFamily> families;
  // Generic keyword ("sans-serif", "serif", "monospace", "emoji", ...) to the
  // installed families it stands for, most preferred first.
  std::map<std::string, std::vector<std::string>> generics;
  // Last resort for a character no requested or fallback family has: the
  // name of an installed family that covers it. Empty function: no fallback.
  std::function<std::optional<std::string>(char32_t)> family_for;
};

// The installed fonts, read through fontconfig on first use. Never null; an
// empty set when fontconfig finds nothing (for example under an empty
// FONTCONFIG_FILE).
[[nodiscard]] std::shared_ptr<const InstalledFonts> system_fonts();

}  // namespace plat::fonts
