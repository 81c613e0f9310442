// Readable, stable names for table-driven cases: ctest names value-
// parameterised tests by what PrintTo prints, so every case table prints its
// own name, or its text with everything but letters and digits spelt in hex.
#pragma once

#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>

namespace dulox_test {

inline std::string legible(std::string_view texto) {
  if (texto.empty()) return "empty";
  std::string out;
  for (const char c : texto) {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'w') || (u >= 'y' && u <= 'z') || (u >= 'A' && u <= 'Z')) {
      out += c;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "x%02x", u);
      out += hex;
    }
  }
  return out;
}

}  // namespace dulox_test
