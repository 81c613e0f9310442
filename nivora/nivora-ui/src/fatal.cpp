/*
 * Ends the process by abort or with an exit code, flushing the stdio streams first.
 */
#include "nivora_ui/eventloop/fatal.hpp"

#include <cstdio>
#include <cstdlib>

#include "nivora_hal/aviso.hpp"

namespace nivora_ui::eventloop {

void detener(std::string_view step, std::string_view error) {
  nivora_hal::aviso::escribir("{}: {}", step, error);
  std::fflush(nullptr);
  std::abort();
}

void terminar(int code) {
  std::fflush(nullptr);
  // Skips static destructors and atexit handlers.
  std::_Exit(code);
}

}  // namespace nivora_ui::eventloop
