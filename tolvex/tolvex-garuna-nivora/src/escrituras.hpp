// The match file and the history, written on one worker thread, each file's
// saves in the order they were handed over, with at most one write waiting
// per file.
//
// A durable write (a new file, fsync, rename, fsync of its folder) costs
// milliseconds, and every accepted move makes one: on the UI thread it would
// stall the frame. The UI thread takes a snapshot of what is to be written
// and hands the write over with the file it is for; one worker does the
// writes one after another and keeps the line each leaves for the player.
//
// A newer write of a file replaces the one of that file still waiting: the
// newer snapshot holds everything the older one held, so on a slow disk the
// writer never falls behind by more than the write under way and one write
// per file, and memory stays flat. The replacing write keeps the place in
// the queue of the one it replaces (it stands for it), so a file whose saves
// keep coming is never pushed behind the other files' writes: with two files
// a file waits for at most the write under way and one write of the other
// file. The order that holds: the saves of one file are done in the order
// they were handed over (a later one never overtaken by an earlier one), and
// the first write of a file still waiting is done before every write of
// another file handed over after it; a newer write of a file may so be done
// before a write of another file handed over ahead of it.
//
// The UI thread collects the lines without waiting (listas) or once every
// write handed over is done (todas), as the quit does. Destruction finishes
// the write under way and those waiting (at most one per file) before it
// returns: a window closed right after a move still leaves the whole file.
// Without a thread to be had, the writes are done in line.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tolvex_garuna_nivora::detalle {

class Escrituras {
 public:
  // Does one write and gives the line it leaves for the player, if any.
  using Escritura = std::move_only_function<std::optional<std::string>()>;
  // Names the file a write is for: the address of an object that lives at
  // least as long as the writes of that file wait (what the write holds).
  using Archivo = const void*;
  // A finished write: the batch it was handed over with, and its line.
  struct Hecha {
    std::uint64_t tanda = 0;
    std::optional<std::string> linea;
  };

  Escrituras();
  ~Escrituras();
  Escrituras(const Escrituras&) = delete;
  Escrituras& operator=(const Escrituras&) = delete;

  // Queues `escritura` for `archivo` after every write handed over before
  // it, or, when a write of `archivo` still waits, in that write's place
  // (that one is dropped, without a line).
  void encargar(std::uint64_t tanda, Archivo archivo, Escritura escritura);
  // The writes finished since the last call, in the order they were done; never waits.
  [[nodiscard]] std::vector<Hecha> listas();
  // The same once every write handed over is finished.
  [[nodiscard]] std::vector<Hecha> todas();
  // Writes handed over and not yet started, for tests: at most one per file.
  [[nodiscard]] std::size_t esperando();

 private:
  struct Encargo {
    std::uint64_t tanda = 0;
    Archivo archivo = nullptr;
    Escritura escritura;
  };

  void trabajar();

  std::mutex mutex_;
  std::condition_variable cambio_;  // a write handed over, started or finished; the end asked
  std::deque<Encargo> cola_;        // waiting writes, at most one per file, next first
  bool escribiendo_ = false;        // the worker is doing a write
  bool terminar_ = false;           // the owner is gone: finish the queue and stop
  std::vector<Hecha> hechas_;       // finished and not yet collected
  std::jthread trabajador_;         // last: started once the rest exists, joined first
};

}  // namespace tolvex_garuna_nivora::detalle
