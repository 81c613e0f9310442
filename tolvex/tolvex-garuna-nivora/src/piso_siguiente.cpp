#include "piso_siguiente.hpp"

#include <exception>
#include <system_error>
#include <utility>

namespace tolvex_garuna_nivora::detalle {

using tolvex_garuna_core::juego::motor::Garuna;
using tolvex_garuna_core::juego::motor::PisoJuego;

PisoSiguiente::PisoSiguiente(std::uint64_t garuna, std::uint32_t k) : garuna_(garuna), k_(k) {
  std::promise<PisoJuego> promesa;
  futuro_ = promesa.get_future().share();
  try {
    trabajador_ = std::jthread([garuna, k, p = std::move(promesa)]() mutable {
      try {
        p.set_value(Garuna::piso_de(garuna, k));
      } catch (...) {
        p.set_exception(std::current_exception());
      }
    });
  } catch (const std::system_error&) {
    // No thread to be had: the floor is generated when first asked for.
    futuro_ = std::async(std::launch::deferred, [garuna, k] { return Garuna::piso_de(garuna, k); }).share();
  }
}

PisoSiguiente::~PisoSiguiente() = default;

PisoJuego PisoSiguiente::piso(std::uint64_t garuna, std::uint32_t k) const {
  if (garuna != garuna_ || k != k_) return Garuna::piso_de(garuna, k);
  return futuro_.get().clone();
}

}  // namespace tolvex_garuna_nivora::detalle
