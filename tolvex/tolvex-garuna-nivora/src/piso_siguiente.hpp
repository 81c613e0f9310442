// The floor after the one being played, generated ahead on a worker thread.
//
// Generating a floor takes about 10 ms, and up to 35 ms: longer than a tick,
// so winning a floor must not generate the next one on the UI thread. A floor
// depends only on the world seed and its index, so the next one is started
// as soon as a floor begins and is long done when the player, seconds later,
// wins it. The floor is the generator's own (Garuna::piso_de): the engine
// reaches exactly the state, and the log signs exactly the entries, it would
// reach generating it in line.
//
// Models copied from one another share it; destruction waits for a
// generation still under way.
#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <thread>

#include "tolvex_garuna_core/juego/motor.hpp"

namespace tolvex_garuna_nivora::detalle {

class PisoSiguiente {
 public:
  // Starts generating floor k of world `garuna` (in line, when no thread can
  // be started).
  PisoSiguiente(std::uint64_t garuna, std::uint32_t k);
  ~PisoSiguiente();
  PisoSiguiente(const PisoSiguiente&) = delete;
  PisoSiguiente& operator=(const PisoSiguiente&) = delete;

  [[nodiscard]] static std::shared_ptr<const PisoSiguiente> empezar(std::uint64_t garuna, std::uint32_t k) {
    return std::make_shared<const PisoSiguiente>(garuna, k);
  }

  // Floor k of world `garuna`: this one's, waited for when it is still under
  // way; any other floor is generated here.
  [[nodiscard]] tolvex_garuna_core::juego::motor::PisoJuego piso(std::uint64_t garuna, std::uint32_t k) const;

 private:
  std::uint64_t garuna_ = 0;
  std::uint32_t k_ = 0;
  std::shared_future<tolvex_garuna_core::juego::motor::PisoJuego> futuro_;
  std::jthread trabajador_;  // last: joined before the rest goes
};

}  // namespace tolvex_garuna_nivora::detalle
