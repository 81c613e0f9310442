/*
 * Streams an error as the display text from to_string.
 */
#include "tembra_core/error.hpp"

#include <ostream>

namespace tembra_core {

std::ostream& operator<<(std::ostream& out, TembraError error) { return out << to_string(error); }

}  // namespace tembra_core
