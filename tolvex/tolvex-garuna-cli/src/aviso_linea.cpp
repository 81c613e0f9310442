#include "aviso_linea.hpp"

#include "plat/base/stderr.hpp"

namespace tolvex_garuna_cli::detail {

// A closed standard error is not our failure: the result is dropped.
void avisar(std::string_view linea) noexcept { (void)plat::base::write_stderr_line(linea); }

}  // namespace tolvex_garuna_cli::detail
