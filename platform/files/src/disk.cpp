#include "disk.hpp"

#include <unistd.h>

#include <atomic>

#include "plat/files/test_disk.hpp"

namespace plat::files {
namespace {

std::atomic<test_disk::Sync> sync_call{nullptr};
std::atomic<test_disk::Write> write_call{nullptr};

}  // namespace

void test_disk::set_sync(Sync sync) noexcept { sync_call.store(sync); }
void test_disk::set_write(Write write) noexcept { write_call.store(write); }

int detail::disk_sync(int fd) noexcept {
  const auto call = sync_call.load(std::memory_order_relaxed);
  return call != nullptr ? call(fd) : ::fsync(fd);
}

ssize_t detail::disk_write(int fd, const void* data, std::size_t size) noexcept {
  const auto call = write_call.load(std::memory_order_relaxed);
  return call != nullptr ? call(fd, data, size) : ::write(fd, data, size);
}

}  // namespace plat::files
