// Float values the tests feed to code that must survive them.
#pragma once

#include <limits>

namespace plat::testing {

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();

}  // namespace plat::testing
