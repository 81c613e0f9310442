#include "nivora_ui/alloc.hpp"

#include <cstdlib>
#include <cstring>

namespace nivora_ui::alloc {

std::atomic<std::uint64_t> ASIGNACIONES{0};
std::atomic<std::uint64_t> LIBERACIONES{0};
std::atomic<std::uint64_t> BYTES{0};

namespace {

// Plain, trivially destructible per-thread counters: usable until the very
// end of a thread's teardown, and their access never allocates (initial-exec
// model), which an allocator called from operator new needs.
[[gnu::tls_model("initial-exec")]] thread_local std::uint64_t HILO_ASIGNACIONES = 0;
[[gnu::tls_model("initial-exec")]] thread_local std::uint64_t HILO_LIBERACIONES = 0;
[[gnu::tls_model("initial-exec")]] thread_local std::uint64_t HILO_BYTES = 0;

void contar(std::uint64_t bytes) noexcept {
  ASIGNACIONES.fetch_add(1, std::memory_order_relaxed);
  BYTES.fetch_add(bytes, std::memory_order_relaxed);
  ++HILO_ASIGNACIONES;
  HILO_BYTES += bytes;
}

bool alineacion_de_malloc(std::size_t align) noexcept { return align <= alignof(std::max_align_t); }

void* reservar(std::size_t size, std::size_t align) noexcept {
  if (alineacion_de_malloc(align)) return std::malloc(size == 0 ? 1 : size);
  void* pointer = nullptr;
  if (posix_memalign(&pointer, align, size == 0 ? align : size) != 0) return nullptr;
  return pointer;
}

}  // namespace

std::uint64_t hilo_asignaciones() noexcept { return HILO_ASIGNACIONES; }
std::uint64_t hilo_liberaciones() noexcept { return HILO_LIBERACIONES; }
std::uint64_t hilo_bytes() noexcept { return HILO_BYTES; }

void* ContadorAlloc::allocate(std::size_t size, std::size_t align) noexcept {
  contar(size);
  return reservar(size, align);
}

void* ContadorAlloc::allocate_zeroed(std::size_t size, std::size_t align) noexcept {
  contar(size);
  if (alineacion_de_malloc(align)) return std::calloc(size == 0 ? 1 : size, 1);
  void* pointer = reservar(size, align);
  if (pointer != nullptr) std::memset(pointer, 0, size);
  return pointer;
}

void ContadorAlloc::free(void* pointer) noexcept {
  // C++ may hand a null pointer to operator delete: no block, no free.
  if (pointer == nullptr) return;
  LIBERACIONES.fetch_add(1, std::memory_order_relaxed);
  ++HILO_LIBERACIONES;
  std::free(pointer);
}

void* ContadorAlloc::reallocate(void* pointer, std::size_t old_size, std::size_t align, std::size_t new_size) noexcept {
  contar(new_size > old_size ? new_size - old_size : 0);
  if (alineacion_de_malloc(align)) return std::realloc(pointer, new_size == 0 ? 1 : new_size);
  // realloc keeps only malloc's alignment: move the block by hand.
  void* moved = reservar(new_size, align);
  if (moved == nullptr) return nullptr;
  if (pointer != nullptr) std::memcpy(moved, pointer, old_size < new_size ? old_size : new_size);
  std::free(pointer);
  return moved;
}

}  // namespace nivora_ui::alloc
