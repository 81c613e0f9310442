// Escritor: the writer of a signed log. It owns the log, its Ed25519 key pair
// and the root the first entry chains to.
//
// Keys. The hashed constructors (desde_garuna, desde_garuna_con_raiz) and the
// resumes use BLAKE3 of the given 32-byte seed as the Ed25519 seed;
// desde_garuna_estandar_con_raiz uses the seed itself, so that the log's key is
// the identity key of that seed (tembra_core::Keypair::from_seed) and refuses
// the all-zero seed. A log written with the standard key is never resumed by
// reanudar / reanudar_desde, whose key is the hashed one.
//
// Entries are only ever appended: entry i has seq i, entry 0 chains to the
// root, entry i > 0 to the digest of entry i − 1, and each is signed over its
// digest, deterministically (same writer, position, previous digest and
// payload, same bytes). No head is cached: it is recomputed from the last entry.
//
// Secrets. A writer is move-only; its key material is overwritten with zeros
// when it is released, and on a refused resume; it prints only public facts.
// One owner, one thread: nothing is locked.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <vector>

#include "tembra_core/bytes.hpp"
#include "tembra_core/keypair.hpp"
#include "tembra_log/entrada.hpp"
#include "tembra_log/log_firmado.hpp"

namespace tembra_log {

class Escritor {
 public:
  // Empty log, zero root, key from BLAKE3(semilla).
  [[nodiscard]] static Escritor desde_garuna(std::span<const std::uint8_t, 32> semilla);

  // Empty log, the given root, key from BLAKE3(semilla).
  [[nodiscard]] static Escritor desde_garuna_con_raiz(std::span<const std::uint8_t, 32> semilla,
                                                      std::span<const std::uint8_t, 32> raiz);

  // Empty log, the given root, the seed itself as Ed25519 seed; none when the
  // seed is 32 zero bytes.
  [[nodiscard]] static std::optional<Escritor> desde_garuna_estandar_con_raiz(std::span<const std::uint8_t, 32> semilla,
                                                                             std::span<const std::uint8_t, 32> raiz);

  // Continues a log written by desde_garuna_con_raiz(semilla, raiz): none when
  // the key of BLAKE3(semilla) is not the log's clave or the log does not
  // verify from raiz. The log is taken over, and released on refusal.
  [[nodiscard]] static std::optional<Escritor> reanudar_desde(std::span<const std::uint8_t, 32> semilla, LogFirmado log,
                                                             std::span<const std::uint8_t, 32> raiz);

  // reanudar_desde the zero root.
  [[nodiscard]] static std::optional<Escritor> reanudar(std::span<const std::uint8_t, 32> semilla, LogFirmado log);

  Escritor(Escritor&&) noexcept = default;
  Escritor& operator=(Escritor&&) noexcept = default;
  Escritor(const Escritor&) = delete;
  Escritor& operator=(const Escritor&) = delete;
  ~Escritor() = default;

  // Appends the next signed entry with this payload. Does not fail.
  void anexar(std::vector<std::uint8_t> payload);

  // The digest of the last entry, or the root while the log is empty.
  [[nodiscard]] Hash cabeza() const noexcept;

  // The log written so far; its clave is this writer's public key.
  [[nodiscard]] const LogFirmado& log() const noexcept { return log_; }

  // The root the first entry chains to.
  [[nodiscard]] const Hash& raiz() const noexcept { return raiz_; }

 private:
  friend class AccesoFirma;

  Escritor(LogFirmado log, tembra_core::Keypair par, const Hash& raiz) noexcept;

  // The Ed25519 signature of the message itself under the log's key: no
  // digest, no tag. Reserved to this library's own signed statements (see
  // AccesoFirma); it must never be given a 32-byte message, nor anything that
  // is not a tagged canonical message of this system, since a signature over
  // 32 bytes that equal an entry's digest IS a valid log entry.
  [[nodiscard]] tembra_core::Signature firmar_mensaje(std::span<const std::uint8_t> mensaje) const noexcept;

  LogFirmado log_;
  tembra_core::Keypair par_;
  Hash raiz_{};
};

// "Escritor(<n> entradas, <short identity of the key>)": public information only.
std::ostream& operator<<(std::ostream& out, const Escritor& escritor);

}  // namespace tembra_log
