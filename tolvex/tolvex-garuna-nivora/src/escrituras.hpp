// The match file and the history, written on a worker thread one after
// another, in the order they were handed over.
//
// A durable write (a new file, fsync, rename, fsync of its folder) costs
// milliseconds, and every accepted move makes one: on the UI thread it would
// stall the frame. The UI thread takes a snapshot of what is to be written
// and hands the write over; one worker does the writes in that order, so a
// later save of a file is never overtaken by an earlier one, and keeps the
// line each leaves for the player. The UI thread collects those lines without
// waiting (listas) or waits for every write handed over (todas), as the quit
// does.
//
// Destruction finishes every write handed over before it returns: a window
// closed right after a move still leaves the whole file. Without a thread to
// be had, the writes are done in line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "plat/chan/chan.hpp"

namespace tolvex_garuna_nivora::detalle {

class Escrituras {
 public:
  // Does one write and gives the line it leaves for the player, if any.
  using Escritura = std::move_only_function<std::optional<std::string>()>;
  // A finished write: the batch it was handed over with, and its line.
  struct Hecha {
    std::uint64_t tanda = 0;
    std::optional<std::string> linea;
  };

  Escrituras();
  ~Escrituras();
  Escrituras(const Escrituras&) = delete;
  Escrituras& operator=(const Escrituras&) = delete;

  // Queues `escritura` after every write handed over before it.
  void encargar(std::uint64_t tanda, Escritura escritura);
  // The writes finished since the last call, in the order they were handed over; never waits.
  [[nodiscard]] std::vector<Hecha> listas();
  // The same once every write handed over is finished.
  [[nodiscard]] std::vector<Hecha> todas();

 private:
  struct Encargo {
    std::uint64_t tanda = 0;
    Escritura escritura;
  };
  using Canal = std::pair<plat::chan::Sender<Encargo>, plat::chan::Receiver<Encargo>>;
  using CanalHechas = std::pair<plat::chan::Sender<Hecha>, plat::chan::Receiver<Hecha>>;

  Escrituras(Canal encargos, CanalHechas hechas);

  std::optional<plat::chan::Sender<Encargo>> encargos_;  // reset to let the worker finish
  plat::chan::Receiver<Hecha> hechas_;
  std::vector<Hecha> en_linea_;  // writes done without a worker, not yet collected
  std::size_t pendientes_ = 0;   // handed to the worker and not yet collected
  std::jthread trabajador_;
};

}  // namespace tolvex_garuna_nivora::detalle
