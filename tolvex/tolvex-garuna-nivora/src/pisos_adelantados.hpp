// The floors an undo's replay will reach, generated ahead of it on worker
// threads.
//
// Generating a floor costs milliseconds and a replay regenerates every floor
// it reaches, one after the other; nothing else in a replay but the
// signatures costs more than a microsecond per move. A floor depends only on
// the world seed and its index, so floors 1..hasta are handed out in order to
// workers as soon as the replay starts, while the calling thread generates
// floor 0 and replays and re-signs the moves, waiting for each next floor
// only when it wins the floor before. The floors are the generator's own, so
// the replay reaches exactly the states, and signs exactly the entries, of a
// replay that generates them in line.
//
// One owner thread asks for floors; destruction stops the workers from
// taking new floors and waits for the ones under way.
#pragma once

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "tolvex_garuna_core/juego/motor.hpp"

namespace tolvex_garuna_nivora::detalle {

class PisosAdelantados {
 public:
  // Starts generating floors 1..hasta of world `garuna`; none when hasta is 0.
  PisosAdelantados(std::uint64_t garuna, std::uint32_t hasta);
  ~PisosAdelantados();
  PisosAdelantados(const PisosAdelantados&) = delete;
  PisosAdelantados& operator=(const PisosAdelantados&) = delete;

  // Floor k of the world: waits for it when it is under way; floors outside
  // 1..hasta, or left without a worker, are generated here.
  [[nodiscard]] tolvex_garuna_core::juego::motor::PisoJuego piso(std::uint32_t k);

  // piso() as the engine's floor source, valid while this object lives.
  [[nodiscard]] tolvex_garuna_core::juego::motor::FuentePisos fuente();

 private:
  struct Compartido;
  std::unique_ptr<Compartido> compartido_;
  std::vector<std::jthread> trabajadores_;
};

}  // namespace tolvex_garuna_nivora::detalle
