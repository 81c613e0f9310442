// With NIVORA_UI_PERF_ALLOC the counting allocator replaces the global
// operator new and delete of the whole program: the linker takes these
// definitions from the toolkit's archive before the C++ runtime's.
#if defined(NIVORA_UI_PERF_ALLOC)

#include <cstddef>
#include <new>

#include "nivora_ui/alloc.hpp"

namespace {

using nivora_ui::alloc::ContadorAlloc;

// Retries until the allocation succeeds, no handler is installed, or the handler itself throws.
// The counters are raised before memory is requested, so they count attempts: 64 bytes obtained on
// the third try add 3 allocations and 192 bytes.
void* reservar_o_lanzar(std::size_t size, std::size_t align) {
  for (;;) {
    if (void* pointer = ContadorAlloc::allocate(size, align)) return pointer;
    // Fetched anew in each round, because a handler may install another one or remove itself.
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

// The alignment that plain new must guarantee; where it does not exceed that of max_align_t, the
// allocator takes its malloc path.
constexpr std::size_t kAlign = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

}  // namespace

void* operator new(std::size_t size) { return reservar_o_lanzar(size, kAlign); }
void* operator new[](std::size_t size) { return reservar_o_lanzar(size, kAlign); }
// Chosen by new-expressions for types aligned beyond kAlign, such as an alignas(64) struct where
// kAlign is 16.
void* operator new(std::size_t size, std::align_val_t align) {
  return reservar_o_lanzar(size, static_cast<std::size_t>(align));
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return reservar_o_lanzar(size, static_cast<std::size_t>(align));
}
// The nothrow forms make one attempt and return null on failure, without calling the new-handler.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return ContadorAlloc::allocate(size, kAlign); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return ContadorAlloc::allocate(size, kAlign);
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return ContadorAlloc::allocate(size, static_cast<std::size_t>(align));
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return ContadorAlloc::allocate(size, static_cast<std::size_t>(align));
}

// Every form can ignore size and alignment, because blocks from both malloc and posix_memalign are
// released by std::free.
void operator delete(void* pointer) noexcept { ContadorAlloc::free(pointer); }
void operator delete[](void* pointer) noexcept { ContadorAlloc::free(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { ContadorAlloc::free(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { ContadorAlloc::free(pointer); }
void operator delete(void* pointer, std::align_val_t) noexcept { ContadorAlloc::free(pointer); }
void operator delete[](void* pointer, std::align_val_t) noexcept { ContadorAlloc::free(pointer); }
void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept { ContadorAlloc::free(pointer); }
void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept { ContadorAlloc::free(pointer); }
// A new-expression calls the nothrow forms itself when a constructor throws after a nothrow
// allocation.
void operator delete(void* pointer, const std::nothrow_t&) noexcept { ContadorAlloc::free(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { ContadorAlloc::free(pointer); }
void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { ContadorAlloc::free(pointer); }
void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept {
  ContadorAlloc::free(pointer);
}

#endif
