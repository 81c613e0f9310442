// The player's identity: the 32-byte Ed25519 seed that signs every match.
//
// Sources, in order; the first that gives a seed wins:
//   1. TOLVEX_ID, 64 hexadecimal digits (origin Local); other values are
//      ignored silently.
//   2. The tembra keystore: the identity whose hexadecimal identifier begins
//      with TEMBRA_ID (or the only identity when TEMBRA_ID is unset), opened
//      with TEMBRA_PASSPHRASE (origin Tembra).
//   3. The local identity file "garuna.id" in the "tolvex" folder of the data
//      directory (XDG_DATA_HOME, else HOME + "/.local/share"), created from 32
//      random bytes when it does not exist (origin Local).
//
// Messages are single lines on standard error: the three keystore notices
// ("tolvex: ...") and "identidad nueva en <path>". Seeds and passphrases are
// never printed, and the copies made here are wiped. Each resolution first
// takes both TOLVEX_ID and TEMBRA_PASSPHRASE out of the process environment,
// whichever source then gives the seed: every entry of either name is
// removed and its bytes wiped where the environment kept them.
//
// The local file holds the seed in clear, so its folder is made 0700 (an
// existing one keeps its mode) and the file 0600 from its first byte. It is
// written complete into an anonymous temporary and then linked in, never
// replaced, so a killed start leaves no file or a whole one and no copy of the
// seed elsewhere: of two processes creating it at once, the second finds the
// first's file and adopts its seed. A symlink at the path is followed. A file
// whose content is not a seed is moved aside ("garuna.id.invalido-<unix
// time>") before a new identity is written; a file that exists but cannot be
// read, or something that is no regular file (a FIFO, a folder; never waited
// on), gives no identity and is left alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "tolvex_garuna_cli/entorno.hpp"
#include "tolvex_garuna_cli/hex.hpp"

namespace tolvex_garuna_cli {

// Where the seed came from.
enum class Origen : std::uint8_t {
  Tembra = 0,  // an identity of the tembra keystore
  Local = 1,   // TOLVEX_ID or the local identity file
};

struct Identidad {
  Semilla semilla;
  Origen origen;
};

[[nodiscard]] std::optional<Identidad> identidad_con_origen();
[[nodiscard]] std::optional<Identidad> identidad_con_origen(const Entorno& entorno);

// The same resolution without the origin.
[[nodiscard]] std::optional<Semilla> identidad();
[[nodiscard]] std::optional<Semilla> identidad(const Entorno& entorno);

// A seed from the keystore in `directorio`, or from the default keystore when
// no directory is given. TEMBRA_PASSPHRASE leaves the environment whether or
// not it is used.
[[nodiscard]] std::optional<Semilla> identidad_tembra(const std::optional<std::filesystem::path>& directorio);
[[nodiscard]] std::optional<Semilla> identidad_tembra(const std::optional<std::filesystem::path>& directorio,
                                                      const Entorno& entorno);

}  // namespace tolvex_garuna_cli
