#include "escrituras.hpp"

#include <system_error>

#include "plat/base/invariant.hpp"

namespace tolvex_garuna_nivora::detalle {

Escrituras::Escrituras() : Escrituras(plat::chan::channel<Encargo>(), plat::chan::channel<Hecha>()) {}

Escrituras::Escrituras(Canal encargos, CanalHechas hechas)
    : encargos_(std::move(encargos.first)), hechas_(std::move(hechas.second)) {
  try {
    trabajador_ = std::jthread([cola = std::move(encargos.second), hechas = std::move(hechas.first)]() mutable {
      // Ends once the owner closed the queue and every write in it is done.
      while (auto encargo = cola.recv()) (void)hechas.send(Hecha{encargo->tanda, encargo->escritura()});
    });
  } catch (const std::system_error&) {
    encargos_.reset();  // no worker: encargar writes in line
  }
}

Escrituras::~Escrituras() {
  encargos_.reset();  // the worker finishes the queue, then the jthread joins it
}

void Escrituras::encargar(std::uint64_t tanda, Escritura escritura) {
  if (!encargos_) {
    en_linea_.push_back(Hecha{tanda, escritura()});
    return;
  }
  const bool enviada = encargos_->send(Encargo{tanda, std::move(escritura)});
  INVARIANT(enviada, "file writer gone");
  ++pendientes_;
}

std::vector<Escrituras::Hecha> Escrituras::listas() {
  std::vector<Hecha> hechas = std::move(en_linea_);
  en_linea_.clear();
  for (; pendientes_ > 0; --pendientes_) {
    auto hecha = hechas_.try_recv();
    if (!hecha) break;
    hechas.push_back(std::move(*hecha));
  }
  return hechas;
}

std::vector<Escrituras::Hecha> Escrituras::todas() {
  std::vector<Hecha> hechas = std::move(en_linea_);
  en_linea_.clear();
  for (; pendientes_ > 0; --pendientes_) {
    auto hecha = hechas_.recv();
    INVARIANT(hecha.has_value(), "file writer gone");
    hechas.push_back(std::move(*hecha));
  }
  return hechas;
}

}  // namespace tolvex_garuna_nivora::detalle
