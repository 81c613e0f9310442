// The two system calls a save makes that a test may stand in for
// (plat/files/test_disk.hpp).
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace plat::files::detail {

[[nodiscard]] int disk_sync(int fd) noexcept;
[[nodiscard]] ssize_t disk_write(int fd, const void* data, std::size_t size) noexcept;

}  // namespace plat::files::detail
