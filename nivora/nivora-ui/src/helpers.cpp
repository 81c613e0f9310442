#include "nivora_ui/eventloop/helpers.hpp"

#include <chrono>
#include <cstdlib>
#include <string>
#include <type_traits>

#include <fmt/format.h>

#include "nivora_hal/aviso.hpp"
#include "nivora_ui/eventloop/entorno.hpp"
#include "nivora_ui/eventloop/timing.hpp"
#include "plat/window/clipboard.hpp"
#include <variant>

namespace nivora_ui {

nivora_entrada::Tecla tecla_de_ventana(const plat::window::ev::KeyboardInput& event) {
  using nivora_entrada::TeclaNombrada;
  using plat::window::NamedKey;
  if (const auto* named = std::get_if<plat::window::key::Named>(&event.logical_key)) {
    const NamedKey key = named->key;
    // The platform's names up to F12 are laid out in the toolkit's order.
    if (static_cast<int>(key) <= static_cast<int>(NamedKey::F12))
      return static_cast<TeclaNombrada>(static_cast<std::uint8_t>(key));
    return TeclaNombrada::Other;
  }
  if (const auto* character = std::get_if<plat::window::key::Character>(&event.logical_key))
    return nivora_entrada::Tecla::caracter_de(character->text);
  return TeclaNombrada::Other;
}

static_assert(static_cast<int>(plat::window::NamedKey::Meta) == nivora_entrada::numero(nivora_entrada::TeclaNombrada::Meta));
static_assert(static_cast<int>(plat::window::NamedKey::F12) == nivora_entrada::numero(nivora_entrada::TeclaNombrada::F12));
static_assert(static_cast<int>(plat::window::NamedKey::CapsLock) ==
              nivora_entrada::numero(nivora_entrada::TeclaNombrada::CapsLock));

}  // namespace nivora_ui

namespace nivora_ui::eventloop {

nivora_entrada::ImeEvent ime_de_ventana(const plat::window::ev::ImeKind& kind) {
  namespace ev = plat::window::ev;
  namespace ime = nivora_entrada::ime;
  return std::visit(
      []<class E>(const E& e) -> nivora_entrada::ImeEvent {
        if constexpr (std::is_same_v<E, ev::ImeEnabled>) return ime::Enabled{};
        else if constexpr (std::is_same_v<E, ev::ImePreedit>) return ime::Preedit{e.text, e.cursor};
        else if constexpr (std::is_same_v<E, ev::ImeCommit>) return ime::Commit{e.text};
        else return ime::Disabled{};
      },
      kind);
}

}  // namespace nivora_ui::eventloop

namespace nivora_ui::eventloop::helpers {
namespace {

// The first character of UTF-8 `text` (U+FFFD for a broken sequence).
char32_t first_character(std::string_view text) {
  const auto b0 = static_cast<unsigned char>(text[0]);
  if (b0 < 0x80) return b0;
  const int length = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
  if (length == 0 || text.size() < static_cast<std::size_t>(length)) return 0xFFFD;
  char32_t c = b0 & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
    if ((b & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (b & 0x3F);
  }
  return c;
}

char32_t fold_ascii(char32_t c) { return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c; }

}  // namespace

bool key_is_char(const nivora_entrada::Tecla& key, char32_t c) {
  const auto text = key.caracter();
  if (!text || text->empty()) return false;
  return fold_ascii(first_character(*text)) == fold_ascii(c);
}

bool sonda_teclas_activa() {
  static const bool activa = [] {
    if (!variable_puesta("NIVORA_DEBUG_KEY")) return false;
    return std::string_view(std::getenv("NIVORA_DEBUG_KEY")) != "0";
  }();
  return activa;
}

namespace {

std::string forma_debug_tecla(const plat::window::LogicalKey& key) {
  return std::visit(
      []<class K>(const K& k) -> std::string {
        if constexpr (std::is_same_v<K, plat::window::key::Named>) return fmt::format("Named({})", static_cast<int>(k.key));
        else if constexpr (std::is_same_v<K, plat::window::key::Character>) return fmt::format("Character({:?})", k.text);
        else if constexpr (std::is_same_v<K, plat::window::key::Dead>) return "Dead";
        else return "Unidentified";
      },
      key);
}

const char* booleano(bool b) { return b ? "true" : "false"; }

}  // namespace

void depurar_tecla(const plat::window::ev::KeyboardInput& event, const nivora_entrada::Modifiers& m) {
  if (!sonda_teclas_activa()) return;
  const std::string texto = event.text ? fmt::format("Some({:?})", *event.text) : std::string("None");
  nivora_hal::aviso::escribir(
      "nivora-key: t={} state={} repeat={} logical={} text={} text_all_mods=None mods=Some(Modifiers {{ shift: {}, "
      "ctrl: {}, alt: {}, meta: {} }})",
      epoch_ms(std::chrono::system_clock::now()), event.state == plat::window::ElementState::Pressed ? "Pressed" : "Released",
      booleano(event.repeat), forma_debug_tecla(event.logical_key), texto, booleano(m.shift), booleano(m.ctrl),
      booleano(m.alt), booleano(m.meta));
}

void copy_to_clipboard(std::string_view text) {
  // One handle for the process, opened on first use on the UI thread.
  static std::optional<plat::window::Clipboard> clipboard = [] {
    auto opened = plat::window::Clipboard::open();
    return opened ? std::optional(std::move(*opened)) : std::nullopt;
  }();
  if (clipboard) (void)clipboard->set_text(text);
}

}  // namespace nivora_ui::eventloop::helpers
