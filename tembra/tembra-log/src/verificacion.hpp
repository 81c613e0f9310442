// The one verification loop of a log, shared by LogFirmado and the witness.
#pragma once

#include <cstddef>
#include <expected>

#include "tembra_log/log_firmado.hpp"

namespace tembra_log::detail {

// LogFirmado::verificar_desde's checks on the entries from `desde` on, the
// first of which must link to `esperado`. The log's key is decoded once for
// all of them; a key that does not decode fails at the first signature
// checked, as a failed verification would.
[[nodiscard]] std::expected<void, ErrorLog> verificar_entradas(const LogFirmado& log, std::size_t desde,
                                                               const Hash& esperado) noexcept;

}  // namespace tembra_log::detail
