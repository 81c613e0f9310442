// Text that holds a secret (a seed in hexadecimal, a passphrase): wiped when
// it goes. Its buffer is sized once, so no stale copy is left by a growth.
#pragma once

#include <span>
#include <string>

#include "tembra_core/secret.hpp"

namespace tolvex_garuna_cli::detail {

inline void borrar(std::string& texto) noexcept {
  tembra_core::wipe(std::as_writable_bytes(std::span(texto.data(), texto.size())));
}

struct TextoSecreto {
  std::string texto;
  TextoSecreto() = default;
  explicit TextoSecreto(std::string t) noexcept : texto(std::move(t)) {}
  TextoSecreto(const TextoSecreto&) = delete;
  TextoSecreto& operator=(const TextoSecreto&) = delete;
  ~TextoSecreto() { borrar(texto); }
};

}  // namespace tolvex_garuna_cli::detail
