// libsodium is initialised once per process, before its first use here.
#pragma once

namespace tembra_core::detail {

void ensure_sodium() noexcept;

}  // namespace tembra_core::detail
