// Testigo: a witness shown the signed logs and epoch seals of many keys over
// time. For each key it keeps its own copy of the longest valid log and the
// latest acceptable seal it has seen, and answers every observation with what
// it learnt: nothing new, progress, or evidence of misbehaviour (a fork proof,
// a total that went backwards, a split epoch, a broken epoch link).
//
// Only logs chained from the zero root are accepted. Kept logs only grow, and
// only by Avanza; a log that forks from the kept one never replaces it. Kept
// seals change only by Avanza and AnclaRota. Nothing is ever removed, and no
// operation fails: misbehaviour is an answer. One owner: observations change
// the witness and need exclusive access.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <span>
#include <variant>

#include "tembra_core/bytes.hpp"
#include "tembra_log/fork.hpp"
#include "tembra_log/log_firmado.hpp"
#include "tembra_log/sellos.hpp"

namespace tembra_log {

// The answer to a log; the index of each alternative is its stable number.
namespace observacion_log {
struct Nuevo {  // 0: first log for this key; a copy is kept
  friend bool operator==(Nuevo, Nuevo) = default;
};
struct SinNovedad {  // 1: no longer than the kept log and consistent with it
  friend bool operator==(SinNovedad, SinNovedad) = default;
};
struct Avanza {              // 2: longer and consistent; the kept log is replaced by a copy
  std::uint64_t nuevas = 0;  // entries beyond the previously kept log
  friend bool operator==(Avanza, Avanza) = default;
};
struct Fork {  // 3: the log splits from the kept one, which stays
  ForkProof prueba;
  friend bool operator==(const Fork&, const Fork&) = default;
};
struct Invalido {  // 4: the log does not verify from the zero root
  ErrorLog error = ErrorLog::SecuenciaRota;
  friend bool operator==(Invalido, Invalido) = default;
};
}  // namespace observacion_log

using ObservacionLog = std::variant<observacion_log::Nuevo, observacion_log::SinNovedad, observacion_log::Avanza,
                                    observacion_log::Fork, observacion_log::Invalido>;

// The answer to a seal; the index of each alternative is its stable number.
namespace observacion_sello {
struct Nuevo {  // 0: first seal for this key; it is kept
  friend bool operator==(Nuevo, Nuevo) = default;
};
struct Repetido {  // 1: identical to the kept seal, signature included
  friend bool operator==(Repetido, Repetido) = default;
};
struct Avanza {               // 2: a coherent successor; it replaces the kept seal
  std::uint64_t aumento = 0;  // increase of gastado
  friend bool operator==(Avanza, Avanza) = default;
};
struct Retroceso {  // 3: as cotejo::Retroceso; nothing changes
  std::uint64_t anterior = 0;
  std::uint64_t posterior = 0;
  friend bool operator==(Retroceso, Retroceso) = default;
};
struct Bifurcacion {  // 4: two histories within one epoch; nothing changes
  friend bool operator==(Bifurcacion, Bifurcacion) = default;
};
struct SelloInvalido {  // 5: the signature does not verify; nothing changes
  friend bool operator==(SelloInvalido, SelloInvalido) = default;
};
struct AnclaRota {  // 6: next epoch, not anchored to the kept seal; it replaces it all the same
  std::uint64_t aumento = 0;
  friend bool operator==(AnclaRota, AnclaRota) = default;
};
}  // namespace observacion_sello

using ObservacionSello = std::variant<observacion_sello::Nuevo, observacion_sello::Repetido, observacion_sello::Avanza,
                                      observacion_sello::Retroceso, observacion_sello::Bifurcacion,
                                      observacion_sello::SelloInvalido, observacion_sello::AnclaRota>;

// What the witness knows of one key's log: its head (zeros when empty) and length.
struct Checkpoint {
  tembra_core::PublicKey clave{};
  Hash cabeza{};
  std::uint64_t num_entradas = 0;
  friend bool operator==(const Checkpoint&, const Checkpoint&) = default;
};

// The answer to someone else's checkpoint. The numbers are stable.
enum class CotejoCheckpoint : std::uint8_t {
  Desconocida = 0,     // no log kept for that key
  Coincide = 1,        // the kept log has that head at that length
  Difiere = 2,         // it has another
  FueraDeAlcance = 3,  // the checkpoint names more entries than the kept log has
};

class Testigo {
 public:
  // Verifies the log from the zero root (Invalido), then compares it with the
  // log kept for its key: none kept gives Nuevo; a split gives Fork with its
  // proof; otherwise SinNovedad, or Avanza with the number of new entries.
  // Entries identical to the kept log's were verified when it was kept, so
  // only the entries beyond them have their signatures checked.
  ObservacionLog observar_log(const LogFirmado& log);

  // Verifies the seal's signature (SelloInvalido), then: none kept gives Nuevo;
  // the very same seal, Repetido; else cotejar_sello(kept, seal, seal.clave)
  // decides Avanza / AnclaRota (both replace the kept seal), Retroceso or
  // Bifurcacion.
  ObservacionSello observar_sello(const SelloEpoca& sello);

  // The kept log / seal for a key, or nullptr. Valid until the next observation.
  [[nodiscard]] const LogFirmado* log(std::span<const std::uint8_t, 32> clave) const;
  [[nodiscard]] const SelloEpoca* sello(std::span<const std::uint8_t, 32> clave) const;

  // {key, head, length} of the kept log, or none.
  [[nodiscard]] std::optional<Checkpoint> checkpoint(std::span<const std::uint8_t, 32> clave) const;

  // A checkpoint of a shorter history consistent with the kept log matches.
  [[nodiscard]] CotejoCheckpoint cotejar(const Checkpoint& checkpoint) const;

 private:
  std::map<tembra_core::PublicKey, LogFirmado> logs_;
  std::map<tembra_core::PublicKey, SelloEpoca> sellos_;
};

namespace observacion_log {
// "Avanza(3)", "Invalido(PrevioRoto)", "Fork(seq 2)", ...
std::ostream& operator<<(std::ostream& out, const ObservacionLog& valor);
}  // namespace observacion_log

namespace observacion_sello {
std::ostream& operator<<(std::ostream& out, const ObservacionSello& valor);
}  // namespace observacion_sello

std::ostream& operator<<(std::ostream& out, CotejoCheckpoint valor);

}  // namespace tembra_log
