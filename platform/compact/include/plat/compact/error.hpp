#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>

namespace plat::compact {

// Why a decoding failed. Record kinds map any of these to their own fixed text.
enum class Error : std::uint8_t {
  Truncated = 0,       // the input ended before the value was complete
  VarintOverflow = 1,  // a varint longer than its type allows, or a value too large for it
  InvalidBool = 2,     // a bool byte other than 0 or 1
  InvalidOption = 3,   // an option tag other than 0 or 1
  InvalidVariant = 4,  // an enumeration index out of range
  InvalidUtf8 = 5,     // a text that is not well-formed UTF-8
  InvalidValue = 6,    // a record's own check refused the decoded value
};

[[nodiscard]] constexpr std::string_view to_string(Error e) noexcept {
  switch (e) {
    case Error::Truncated: return "entrada truncada";
    case Error::VarintOverflow: return "varint fuera de rango";
    case Error::InvalidBool: return "booleano invalido";
    case Error::InvalidOption: return "opcion invalida";
    case Error::InvalidVariant: return "variante fuera de rango";
    case Error::InvalidUtf8: return "texto no es UTF-8";
    case Error::InvalidValue: return "valor invalido";
  }
  return "error desconocido";
}
inline std::ostream& operator<<(std::ostream& out, Error e) { return out << to_string(e); }

}  // namespace plat::compact
