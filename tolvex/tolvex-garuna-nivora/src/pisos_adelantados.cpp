#include "pisos_adelantados.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <future>
#include <system_error>
#include <utility>

namespace tolvex_garuna_nivora::detalle {

using tolvex_garuna_core::juego::motor::Garuna;
using tolvex_garuna_core::juego::motor::PisoJuego;

struct PisosAdelantados::Compartido {
  std::uint64_t garuna = 0;
  std::uint32_t hasta = 0;
  std::atomic<std::uint32_t> siguiente{1};  // the next floor a worker takes
  std::atomic<bool> parar{false};
  std::vector<std::promise<PisoJuego>> promesas;  // floor k at index k - 1
  std::vector<std::future<PisoJuego>> futuros;

  // Takes floors in increasing order, so the one the replay waits for is
  // always the oldest under way.
  void trabajar() {
    while (!parar.load(std::memory_order_relaxed)) {
      const std::uint32_t k = siguiente.fetch_add(1, std::memory_order_relaxed);
      if (k > hasta) return;
      auto& promesa = promesas[k - 1];
      try {
        promesa.set_value(Garuna::piso_de(garuna, k));
      } catch (...) {
        promesa.set_exception(std::current_exception());
      }
    }
  }
};

PisosAdelantados::PisosAdelantados(std::uint64_t garuna, std::uint32_t hasta)
    : compartido_(std::make_unique<Compartido>()) {
  Compartido& c = *compartido_;
  c.garuna = garuna;
  c.hasta = hasta;
  c.promesas.resize(hasta);
  c.futuros.reserve(hasta);
  for (auto& promesa : c.promesas) c.futuros.push_back(promesa.get_future());
  // The calling thread generates floor 0 meanwhile, then mostly waits.
  const unsigned nucleos = std::max(2U, std::thread::hardware_concurrency());
  const unsigned cuantos = std::min<std::uint32_t>(hasta, nucleos - 1);
  trabajadores_.reserve(cuantos);
  for (unsigned i = 0; i < cuantos; ++i) {
    try {
      trabajadores_.emplace_back([&c] { c.trabajar(); });
    } catch (const std::system_error&) {
      break;  // fewer workers; piso() makes up for a missing one
    }
  }
}

PisosAdelantados::~PisosAdelantados() {
  compartido_->parar.store(true, std::memory_order_relaxed);
  trabajadores_.clear();  // joins
}

PisoJuego PisosAdelantados::piso(std::uint32_t k) {
  Compartido& c = *compartido_;
  // Outside the range, without any worker, or asked twice: in line.
  if (k == 0 || k > c.hasta || trabajadores_.empty() || !c.futuros[k - 1].valid()) {
    return Garuna::piso_de(c.garuna, k);
  }
  return c.futuros[k - 1].get();
}

tolvex_garuna_core::juego::motor::FuentePisos PisosAdelantados::fuente() {
  return [this](std::uint32_t k) { return piso(k); };
}

}  // namespace tolvex_garuna_nivora::detalle
