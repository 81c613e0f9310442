// What the identity resolution and the history read from outside the program:
// environment variables and the clock. Both are values so tests can set
// variables and dates without touching the process.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tembra_keystore/keystore.hpp"

namespace tolvex_garuna_cli {

class Entorno {
 public:
  // Reads one variable as stored (any bytes); nullopt when it is not set.
  using Lector = std::function<std::optional<std::string>(std::string_view nombre)>;
  // Removes every entry of one variable, wiping each value where the
  // environment kept it.
  using Borrador = std::function<void(std::string_view nombre)>;

  explicit Entorno(Lector lector, Borrador borrador = {})
      : lector_(std::move(lector)), borrador_(std::move(borrador)) {}

  // The process environment, read at every call. A secret read from it is
  // removed, every entry of its name (not only the first, which getenv
  // finds), and their bytes are wiped in place (the environment block a core
  // dump or /proc/<pid>/environ shows included). The copies it reads live on
  // the heap, so moving one leaves none of its bytes behind.
  [[nodiscard]] static Entorno del_proceso();

  // The value of a variable; a value that is not valid UTF-8 counts as not set.
  [[nodiscard]] std::optional<std::string> variable(std::string_view nombre) const;

  // The same for a variable that holds a secret: once read it is gone from
  // the environment, so no later reader, child or dump finds it there. A
  // value that is not UTF-8 is wiped and gone too. The caller wipes the
  // value it gets.
  [[nodiscard]] std::optional<std::string> secreto(std::string_view nombre) const;

  // The same lookup for the keystore.
  [[nodiscard]] tembra_keystore::EnvLookup para_keystore() const;

 private:
  Lector lector_;
  Borrador borrador_;
};

// The per-user data directory of the game's files: XDG_DATA_HOME as it is, else
// HOME followed by "/.local/share"; nullopt when neither is set.
[[nodiscard]] std::optional<std::filesystem::path> directorio_de_datos(const Entorno& entorno);

// The clock, for today's date.
using Reloj = std::function<std::chrono::system_clock::time_point()>;
[[nodiscard]] Reloj reloj_del_sistema();

}  // namespace tolvex_garuna_cli
