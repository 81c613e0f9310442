// A stand-in for the disk under every save of this process, for tests that
// play a slow disk (a flush that takes a second) or a full one (a write that
// fails with ENOSPC) without a mount. Not for use outside tests.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace plat::files::test_disk {

// Called instead of fsync(2) for every file and folder a save flushes.
using Sync = int (*)(int fd);
// Called instead of write(2) for every write of a save's content.
using Write = ssize_t (*)(int fd, const void* data, std::size_t size);

// Null puts the system's own call back. Set them while no save runs.
void set_sync(Sync sync) noexcept;
void set_write(Write write) noexcept;

}  // namespace plat::files::test_disk
