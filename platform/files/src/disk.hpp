// The system calls a save makes that a test may stand in for
// (plat/files/test_disk.hpp).
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace plat::files::detail {

[[nodiscard]] int disk_sync(int fd) noexcept;
[[nodiscard]] ssize_t disk_write(int fd, const void* data, std::size_t size) noexcept;
[[nodiscard]] int disk_rename(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) noexcept;
[[nodiscard]] int disk_link(int from_dir, const char* from, int to_dir, const char* to, int flags) noexcept;
[[nodiscard]] int disk_create(int dir, const char* name, int flags, mode_t mode) noexcept;
[[nodiscard]] int disk_lock(int fd, int operation) noexcept;
[[nodiscard]] ssize_t disk_read_link(int dir, const char* name, char* buffer, std::size_t size) noexcept;

}  // namespace plat::files::detail
