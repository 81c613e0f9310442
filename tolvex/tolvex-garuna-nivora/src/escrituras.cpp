#include "escrituras.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

namespace tolvex_garuna_nivora::detalle {

Escrituras::Escrituras() {
  try {
    trabajador_ = std::jthread([this] { trabajar(); });
  } catch (const std::system_error&) {
    // No worker: encargar writes in line.
  }
}

Escrituras::~Escrituras() {
  {
    std::lock_guard lock(mutex_);
    terminar_ = true;
  }
  cambio_.notify_all();
  // The jthread member is joined first: the worker finishes the queue.
}

void Escrituras::trabajar() {
  std::unique_lock lock(mutex_);
  for (;;) {
    cambio_.wait(lock, [this] { return !cola_.empty() || terminar_; });
    if (cola_.empty()) return;  // the end asked and nothing waits
    Encargo encargo = std::move(cola_.front());
    cola_.pop_front();
    escribiendo_ = true;
    lock.unlock();
    Hecha hecha{encargo.tanda, encargo.escritura()};
    encargo = {};  // the snapshot goes before the next one is taken
    lock.lock();
    escribiendo_ = false;
    hechas_.push_back(std::move(hecha));
    cambio_.notify_all();
  }
}

void Escrituras::encargar(std::uint64_t tanda, Archivo archivo, Escritura escritura) {
  if (!trabajador_.joinable()) {
    hechas_.push_back(Hecha{tanda, escritura()});
    return;
  }
  Encargo reemplazado;  // released outside the lock
  {
    std::lock_guard lock(mutex_);
    const auto esperando =
        std::find_if(cola_.begin(), cola_.end(), [archivo](const Encargo& e) { return e.archivo == archivo; });
    if (esperando != cola_.end()) {
      reemplazado = std::exchange(*esperando, Encargo{tanda, archivo, std::move(escritura)});
    } else {
      cola_.push_back(Encargo{tanda, archivo, std::move(escritura)});
    }
  }
  cambio_.notify_all();
}

std::vector<Escrituras::Hecha> Escrituras::listas() {
  std::lock_guard lock(mutex_);
  return std::exchange(hechas_, {});
}

std::vector<Escrituras::Hecha> Escrituras::todas() {
  std::unique_lock lock(mutex_);
  cambio_.wait(lock, [this] { return cola_.empty() && !escribiendo_; });
  return std::exchange(hechas_, {});
}

std::size_t Escrituras::esperando() {
  std::lock_guard lock(mutex_);
  return cola_.size();
}

}  // namespace tolvex_garuna_nivora::detalle
