// ContadorAlloc: the counting heap allocator behind the allocation figures of
// the frame statistics. It counts every request, process-wide and per
// thread, then hands it to the system heap.
//
// It is the process's heap allocator (global operator new and delete) only
// in a toolkit built with the CMake option NIVORA_UI_PERF_ALLOC; otherwise
// nothing calls it and every counter stays 0, which the statistics line
// reports.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace nivora_ui::alloc {

// Whether this build installed the counting allocator.
#if defined(NIVORA_UI_PERF_ALLOC)
inline constexpr bool kInstalado = true;
#else
inline constexpr bool kInstalado = false;
#endif

// Allocations (allocate, allocate zeroed and reallocate each count one),
// frees, and bytes requested (a reallocation counts its growth only).
extern std::atomic<std::uint64_t> ASIGNACIONES;
extern std::atomic<std::uint64_t> LIBERACIONES;
extern std::atomic<std::uint64_t> BYTES;
// The same for the calling thread.
[[nodiscard]] std::uint64_t hilo_asignaciones() noexcept;
[[nodiscard]] std::uint64_t hilo_liberaciones() noexcept;
[[nodiscard]] std::uint64_t hilo_bytes() noexcept;

struct ContadorAlloc {
  // nullptr when the system heap refuses.
  [[nodiscard]] static void* allocate(std::size_t size, std::size_t align) noexcept;
  [[nodiscard]] static void* allocate_zeroed(std::size_t size, std::size_t align) noexcept;
  static void free(void* pointer) noexcept;
  // On failure the old block stays valid and nullptr is answered.
  [[nodiscard]] static void* reallocate(void* pointer, std::size_t old_size, std::size_t align,
                                        std::size_t new_size) noexcept;
};

}  // namespace nivora_ui::alloc
