#include "aviso_linea.hpp"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace tolvex_garuna_cli::detail {

void avisar(std::string_view linea) noexcept {
  try {
    std::string completa(linea);
    completa.push_back('\n');
    std::size_t hecho = 0;
    while (hecho < completa.size()) {
      const ssize_t n = ::write(STDERR_FILENO, completa.data() + hecho, completa.size() - hecho);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // a closed standard error is not our failure
      hecho += static_cast<std::size_t>(n);
    }
  } catch (...) {
    // No memory for a notice: nothing better to do than stay silent.
  }
}

}  // namespace tolvex_garuna_cli::detail
