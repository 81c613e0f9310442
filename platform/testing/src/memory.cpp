/*
 * Finds the kernel's VmFlags line for the mapping that holds an address by scanning
 * /proc/self/smaps, and looks for a single flag in it.
 */
#include "plat/testing/memory.hpp"

#include <cstdint>
#include <fstream>
#include <sstream>

namespace plat::testing {

std::optional<std::string> mapping_flags(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    // A mapping starts with "start-end perms ..." in hexadecimal.
    std::uintptr_t start = 0, end = 0;
    char dash = 0;
    std::istringstream range(line);
    // Other lines fail this parse and leave `inside` as the last header set it, so a VmFlags line
    // is matched to the mapping above it. The end address is exclusive.
    if (range >> std::hex >> start >> dash >> end && dash == '-') {
      inside = start <= at && at < end;
      continue;
    }
    if (inside && line.starts_with("VmFlags:")) return line.substr(8);
  }
  return std::nullopt;
}

bool mapping_has_flag(const void* address, const std::string& flag) {
  const auto flags = mapping_flags(address);
  if (!flags) return false;
  std::istringstream words(*flags);
  std::string word;
  // Whole words are compared, so a flag never matches part of another.
  while (words >> word) {
    if (word == flag) return true;
  }
  return false;
}

}  // namespace plat::testing
