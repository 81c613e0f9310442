// The kernel's flags of the mapping that holds an address, as
// /proc/self/smaps lists them ("rd wr mr mw me dd ..."): tests check that a
// secret's pages are left out of core dumps ("dd").
#pragma once

#include <optional>
#include <string>

namespace plat::testing {

// Nothing when no mapping holds `address` or /proc cannot be read.
[[nodiscard]] std::optional<std::string> mapping_flags(const void* address);

// Whether the mapping that holds `address` has the flag `flag` ("dd").
[[nodiscard]] bool mapping_has_flag(const void* address, const std::string& flag);

}  // namespace plat::testing
