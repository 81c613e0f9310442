#include "nivora_hal/aviso.hpp"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <mutex>

namespace nivora_hal::aviso {

namespace detail {

std::atomic<bool> ENMUDECIDO{false};

void emitir(const char* linea, std::size_t longitud) noexcept {
  ignorar_sigpipe();
  // The stdio lock of stderr is re-entrant and is what other writers of
  // standard error take: whole lines, never a mixture.
  flockfile(stderr);
  int fallo = 0;
  while (longitud > 0) {
    const ssize_t escrito = ::write(STDERR_FILENO, linea, longitud);
    if (escrito < 0) {
      if (errno == EINTR) continue;
      fallo = errno;
      break;
    }
    linea += escrito;
    longitud -= static_cast<std::size_t>(escrito);
  }
  funlockfile(stderr);
  if (fallo == EPIPE) ENMUDECIDO.store(true);
}

}  // namespace detail

bool enmudecido() noexcept { return detail::ENMUDECIDO.load(); }

void ignorar_sigpipe() noexcept {
  static std::once_flag una_vez;
  std::call_once(una_vez, [] {
    struct sigaction actual {};
    if (sigaction(SIGPIPE, nullptr, &actual) != 0) return;
    const bool por_defecto = (actual.sa_flags & SA_SIGINFO) == 0 && actual.sa_handler == SIG_DFL;
    if (!por_defecto) return;
    struct sigaction ignorar {};
    ignorar.sa_handler = SIG_IGN;
    sigemptyset(&ignorar.sa_mask);
    sigaction(SIGPIPE, &ignorar, nullptr);
  });
}

}  // namespace nivora_hal::aviso
