// What the application does with one message, and a headless driver built
// on it for tests and tools.
//
// procesar is the game's update as the runtime sees it: the message handler,
// then, when it asked to quit, the exit summary written to `salida_texto`
// and Handle::quit. The Conductor runs a model without a window: it feeds key
// events through on_key and messages (ticks included) through procesar with
// an inert handle, and keeps what the game would have printed.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "nivora_ui/handle.hpp"
#include "tolvex_garuna_nivora/actualizar.hpp"
#include "tolvex_garuna_nivora/modelo.hpp"
#include "tolvex_garuna_nivora/msg.hpp"
#include "tolvex_garuna_nivora/teclas.hpp"

namespace tolvex_garuna_nivora {

using Handle = nivora_ui::Handle<Msg>;

// update, then on quit the summary on `salida_texto` and handle.quit().
[[nodiscard]] Modelo procesar(Modelo modelo, const Msg& msg, const Handle& handle, std::ostream& salida_texto);

class Conductor {
 public:
  // The day's world of `fecha`, written to `salida`, signed with `identidad`.
  Conductor(std::uint32_t fecha, std::filesystem::path salida, Semilla identidad);

  // A key event: through on_key, and its message (if any) through procesar.
  // Returns the message the key gave.
  std::optional<Msg> tecla(const KeyEvent& evento);
  void enviar(const Msg& msg);
  void tick() { enviar(Msg::Tick{}); }

  [[nodiscard]] const Modelo& modelo() const noexcept { return *modelo_; }
  // The game asked the runtime to quit.
  [[nodiscard]] bool termino() const noexcept { return salir_->load(); }
  // Everything the game printed on standard output.
  [[nodiscard]] std::string impreso() const { return impreso_.str(); }

 private:
  std::optional<Modelo> modelo_;
  std::shared_ptr<std::atomic<bool>> salir_ = std::make_shared<std::atomic<bool>>(false);
  Handle handle_;
  std::ostringstream impreso_;
};

}  // namespace tolvex_garuna_nivora
