/*
 * Finds the player's signing seed by trying sources in a fixed order: TOLVEX_ID, the tembra
 * keystore, then the local file in the data folder. identidad_con_origen runs that chain and notes
 * where the seed came from; identidad drops the origin, and identidad_tembra asks the keystore
 * alone. A source that gives nothing returns nullopt, which sends the chain on to the next.
 * Secrets are taken out of the process environment as they are read, so a second call no longer
 * finds them there.
 */
#include "tolvex_garuna_cli/identidad.hpp"

#include <algorithm>
#include <string>

#include "aviso_linea.hpp"
#include "identidad_local.hpp"
#include "tembra_core/sodium.hpp"
#include "tembra_keystore/keystore.hpp"
#include "texto_secreto.hpp"

namespace tolvex_garuna_cli {
namespace {

using tembra_keystore::IdentityId;
using tembra_keystore::Keystore;

std::string hex_de(const IdentityId& id) { return hex(id.bytes); }

// The identity named by TEMBRA_ID (a prefix of the lower-case hexadecimal
// identifier), or the only one when it is unset.
std::optional<IdentityId> elegir(const std::vector<IdentityId>& ids, const Entorno& entorno) {
  if (auto pedido = entorno.variable("TEMBRA_ID")) {
    // Trimmed and lowered to match hex_de's output, so " AB1 " selects the identity starting with
    // "ab1". An empty prefix matches every identity, which works only when there is one.
    std::string prefijo(recortar(*pedido));
    std::transform(prefijo.begin(), prefijo.end(), prefijo.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    std::optional<IdentityId> elegida;
    std::size_t coincidencias = 0;
    for (const auto& id : ids) {
      if (hex_de(id).starts_with(prefijo)) {
        ++coincidencias;
        if (!elegida) elegida = id;
      }
    }
    if (coincidencias == 0) return std::nullopt;
    // Two identities starting "ab" make the prefix "ab" ambiguous: no identity is picked, not even
    // the first match.
    if (coincidencias > 1) {
      detail::avisar("tolvex: TEMBRA_ID no alcanza para elegir una identidad");
      return std::nullopt;
    }
    return elegida;
  }
  if (ids.size() == 1) return ids.front();
  detail::avisar("tolvex: hay " + std::to_string(ids.size()) +
                 " identidades en el keystore de tembra; elegi una con TEMBRA_ID");
  return std::nullopt;
}

// Handed to identidad_local as a function pointer, so random bytes are drawn only when a new file
// has to be written.
Semilla semilla_al_azar() {
  Semilla semilla;
  tembra_core::random_bytes(semilla.bytes());
  return semilla;
}

// A secret of the environment, taken out of it (see Entorno::secreto) into a
// holder that wipes it.
using Secreto = std::optional<detail::TextoSecreto>;
Secreto sacar(const Entorno& entorno, std::string_view nombre) {
  auto valor = entorno.secreto(nombre);
  if (!valor) return std::nullopt;
  return Secreto(std::in_place, std::move(*valor));
}

std::optional<Semilla> de_keystore(const std::optional<std::filesystem::path>& directorio, const Entorno& entorno,
                                   const Secreto& frase) {
  auto keystore = directorio ? Keystore::open(*directorio) : Keystore::open_default(entorno.para_keystore());
  if (!keystore) return std::nullopt;
  auto ids = keystore->list();
  if (!ids || ids->empty()) return std::nullopt;
  const auto elegida = elegir(*ids, entorno);
  // The passphrase is checked after the choice, so the notice about several identities appears
  // even when no passphrase was given.
  if (!elegida || !frase) return std::nullopt;
  auto semilla = keystore->load(*elegida, frase->texto);
  if (!semilla) {
    // Only a failed load is announced; a keystore that does not open or is empty is passed over
    // silently.
    detail::avisar("tolvex: el keystore de tembra no se abrio (" + semilla.error().message() +
                   "); firmo con la identidad local");
    return std::nullopt;
  }
  return std::move(*semilla);
}

}  // namespace

std::optional<Semilla> identidad_tembra(const std::optional<std::filesystem::path>& directorio,
                                        const Entorno& entorno) {
  return de_keystore(directorio, entorno, sacar(entorno, "TEMBRA_PASSPHRASE"));
}

std::optional<Semilla> identidad_tembra(const std::optional<std::filesystem::path>& directorio) {
  return identidad_tembra(directorio, Entorno::del_proceso());
}

std::optional<Identidad> identidad_con_origen(const Entorno& entorno) {
  // Both secrets leave the environment before any source is tried, so none
  // stays there whichever source gives the seed, or if none does.
  const Secreto id = sacar(entorno, "TOLVEX_ID");
  const Secreto frase = sacar(entorno, "TEMBRA_PASSPHRASE");
  if (id) {
    // Text that is not a seed falls through to the keystore, without a notice.
    if (auto semilla = de_hex(id->texto)) return Identidad{std::move(*semilla), Origen::Local};
  }
  if (auto semilla = de_keystore(std::nullopt, entorno, frase)) return Identidad{std::move(*semilla), Origen::Tembra};
  const auto datos = directorio_de_datos(entorno);
  if (!datos) return std::nullopt;
  if (auto semilla = detail::identidad_local(*datos / "tolvex", semilla_al_azar)) {
    return Identidad{std::move(*semilla), Origen::Local};
  }
  return std::nullopt;
}

std::optional<Identidad> identidad_con_origen() { return identidad_con_origen(Entorno::del_proceso()); }

std::optional<Semilla> identidad(const Entorno& entorno) {
  auto resuelta = identidad_con_origen(entorno);
  if (!resuelta) return std::nullopt;
  return std::move(resuelta->semilla);
}

std::optional<Semilla> identidad() { return identidad(Entorno::del_proceso()); }

}  // namespace tolvex_garuna_cli
