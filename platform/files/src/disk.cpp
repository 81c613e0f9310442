#include "disk.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>

#include "plat/files/test_disk.hpp"

namespace plat::files {
namespace {

std::atomic<test_disk::Sync> sync_call{nullptr};
std::atomic<test_disk::Write> write_call{nullptr};
std::atomic<test_disk::Rename> rename_call{nullptr};
std::atomic<test_disk::Link> link_call{nullptr};
std::atomic<test_disk::Create> create_call{nullptr};
std::atomic<test_disk::Lock> lock_call{nullptr};
std::atomic<test_disk::ReadLink> read_link_call{nullptr};

}  // namespace

void test_disk::set_sync(Sync sync) noexcept { sync_call.store(sync); }
void test_disk::set_write(Write write) noexcept { write_call.store(write); }
void test_disk::set_rename(Rename rename) noexcept { rename_call.store(rename); }
void test_disk::set_link(Link link) noexcept { link_call.store(link); }
void test_disk::set_create(Create create) noexcept { create_call.store(create); }
void test_disk::set_lock(Lock lock) noexcept { lock_call.store(lock); }
void test_disk::set_read_link(ReadLink read_link) noexcept { read_link_call.store(read_link); }

int detail::disk_sync(int fd) noexcept {
  const auto call = sync_call.load(std::memory_order_relaxed);
  return call != nullptr ? call(fd) : ::fsync(fd);
}

ssize_t detail::disk_write(int fd, const void* data, std::size_t size) noexcept {
  const auto call = write_call.load(std::memory_order_relaxed);
  return call != nullptr ? call(fd, data, size) : ::write(fd, data, size);
}

int detail::disk_rename(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) noexcept {
  const auto call = rename_call.load(std::memory_order_relaxed);
  return call != nullptr ? call(from_dir, from, to_dir, to, flags) : ::renameat2(from_dir, from, to_dir, to, flags);
}

int detail::disk_link(int from_dir, const char* from, int to_dir, const char* to, int flags) noexcept {
  const auto call = link_call.load(std::memory_order_relaxed);
  return call != nullptr ? call(from_dir, from, to_dir, to, flags) : ::linkat(from_dir, from, to_dir, to, flags);
}

int detail::disk_create(int dir, const char* name, int flags, mode_t mode) noexcept {
  const auto call = create_call.load(std::memory_order_relaxed);
  return call != nullptr ? call(dir, name, flags, mode) : ::openat(dir, name, flags, mode);
}

int detail::disk_lock(int fd, int operation) noexcept {
  const auto call = lock_call.load(std::memory_order_relaxed);
  return call != nullptr ? call(fd, operation) : ::flock(fd, operation);
}

ssize_t detail::disk_read_link(int dir, const char* name, char* buffer, std::size_t size) noexcept {
  const auto call = read_link_call.load(std::memory_order_relaxed);
  return call != nullptr ? call(dir, name, buffer, size) : ::readlinkat(dir, name, buffer, size);
}

}  // namespace plat::files
