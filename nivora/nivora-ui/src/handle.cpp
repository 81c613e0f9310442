/*
 * Shares one count of running periodic threads and lets a caller poll until it reaches zero or a
 * limit passes.
 */
#include "nivora_ui/handle.hpp"

namespace nivora_ui::detail {

std::atomic<int> HILOS_PERIODICOS{0};

void esperar_hilos_periodicos(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (HILOS_PERIODICOS.load() > 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
}

}  // namespace nivora_ui::detail
