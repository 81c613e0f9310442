/*
 * Writes notice lines to standard error and falls silent for good once a write answers EPIPE. Each
 * write first makes sure SIGPIPE's default action is replaced, since that action would end the
 * process before EPIPE could be seen.
 */
#include "nivora_hal/aviso.hpp"

#include <cerrno>
#include <csignal>
#include <mutex>

#include "plat/base/stderr.hpp"

namespace nivora_hal::aviso {

namespace detail {

std::atomic<bool> ENMUDECIDO{false};

void emitir(std::string_view linea) noexcept {
  ignorar_sigpipe();
  if (plat::base::write_stderr_line(linea) == EPIPE) ENMUDECIDO.store(true);
}

}  // namespace detail

bool enmudecido() noexcept { return detail::ENMUDECIDO.load(); }

void ignorar_sigpipe() noexcept {
  static std::once_flag una_vez;
  std::call_once(una_vez, [] {
    struct sigaction actual {};
    if (sigaction(SIGPIPE, nullptr, &actual) != 0) return;
    // With SA_SIGINFO set, the handler is not in sa_handler, so the flag is tested first.
    const bool por_defecto = (actual.sa_flags & SA_SIGINFO) == 0 && actual.sa_handler == SIG_DFL;
    if (!por_defecto) return;
    struct sigaction ignorar {};
    ignorar.sa_handler = SIG_IGN;
    sigemptyset(&ignorar.sa_mask);
    sigaction(SIGPIPE, &ignorar, nullptr);
  });
}

}  // namespace nivora_hal::aviso
