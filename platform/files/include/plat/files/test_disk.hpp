// A stand-in for the disk under every save of this process, for tests that
// play a slow disk (a flush that takes a second), a full one (a write that
// fails with ENOSPC) or a file system that lacks a feature (renameat2's
// flags, hard links, O_TMPFILE, locks) without a mount, or that hold a save
// at one of its steps (or change what the walk to its folder finds there). Not for use outside tests.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace plat::files::test_disk {

// Called instead of fsync(2) for every file and folder a save flushes.
using Sync = int (*)(int fd);
// Called instead of write(2) for every write of a save's content.
using Write = ssize_t (*)(int fd, const void* data, std::size_t size);
// Called instead of renameat2(2) for every rename a save makes (a plain
// rename passes no flags).
using Rename = int (*)(int from_dir, const char* from, int to_dir, const char* to, unsigned flags);
// Called instead of linkat(2) for every hard link a save makes.
using Link = int (*)(int from_dir, const char* from, int to_dir, const char* to, int flags);
// Called instead of openat(2) for every file a save creates (its temporary,
// anonymous or named, and a name it reserves).
using Create = int (*)(int dir, const char* name, int flags, mode_t mode);
// Called instead of flock(2) for every lock a writer takes on a file, its
// own or one it finds at its name.
using Lock = int (*)(int fd, int operation);
// Called instead of readlinkat(2) for every link the walk to a save's
// folder follows itself.
using ReadLink = ssize_t (*)(int dir, const char* name, char* buffer, std::size_t size);

// Null puts the system's own call back. Set them while no save runs.
void set_sync(Sync sync) noexcept;
void set_write(Write write) noexcept;
void set_rename(Rename rename) noexcept;
void set_link(Link link) noexcept;
void set_create(Create create) noexcept;
void set_lock(Lock lock) noexcept;
void set_read_link(ReadLink read_link) noexcept;

}  // namespace plat::files::test_disk
