/*
 * Translates the window platform's key and input-method events into the toolkit's types, and holds
 * small services for the event loop: a key probe, the clipboard and the building of the view. Key
 * names go through a fixed table, character keys keep their text, and the rest become Other. The
 * probe switch and the clipboard handle are set up on first use, and later calls share that first
 * result.
 */
#include "nivora_ui/eventloop/helpers.hpp"

#include <chrono>
#include <cstdlib>
#include <string>
#include <type_traits>

#include <fmt/format.h>

#include "nivora_compositor/layout_builder.hpp"
#include "nivora_hal/aviso.hpp"
#include "nivora_ui/eventloop/entorno.hpp"
#include "nivora_ui/eventloop/timing.hpp"
#include "plat/base/utf8.hpp"
#include "nivora_ui/eventloop/vigia.hpp"
#include "plat/window/clipboard.hpp"
#include <variant>

namespace nivora_ui {

namespace {

// The toolkit names 32 of the platform's keys; every other one is Other.
nivora_entrada::TeclaNombrada nombrada_de(plat::window::NamedKey key) {
  using nivora_entrada::TeclaNombrada;
  using plat::window::NamedKey;
  // The cases are the whole mapping: a key that gains a toolkit name still arrives as Other until
  // it has a line here.
  switch (key) {
    case NamedKey::Enter: return TeclaNombrada::Enter;
    case NamedKey::Escape: return TeclaNombrada::Escape;
    case NamedKey::Backspace: return TeclaNombrada::Backspace;
    case NamedKey::Tab: return TeclaNombrada::Tab;
    case NamedKey::Space: return TeclaNombrada::Space;
    case NamedKey::Delete: return TeclaNombrada::Delete;
    case NamedKey::Insert: return TeclaNombrada::Insert;
    case NamedKey::Home: return TeclaNombrada::Home;
    case NamedKey::End: return TeclaNombrada::End;
    case NamedKey::PageUp: return TeclaNombrada::PageUp;
    case NamedKey::PageDown: return TeclaNombrada::PageDown;
    case NamedKey::ArrowUp: return TeclaNombrada::ArrowUp;
    case NamedKey::ArrowDown: return TeclaNombrada::ArrowDown;
    case NamedKey::ArrowLeft: return TeclaNombrada::ArrowLeft;
    case NamedKey::ArrowRight: return TeclaNombrada::ArrowRight;
    case NamedKey::Shift: return TeclaNombrada::Shift;
    case NamedKey::Control: return TeclaNombrada::Control;
    case NamedKey::Alt: return TeclaNombrada::Alt;
    case NamedKey::Meta: return TeclaNombrada::Meta;
    case NamedKey::CapsLock: return TeclaNombrada::CapsLock;
    case NamedKey::F1: return TeclaNombrada::F1;
    case NamedKey::F2: return TeclaNombrada::F2;
    case NamedKey::F3: return TeclaNombrada::F3;
    case NamedKey::F4: return TeclaNombrada::F4;
    case NamedKey::F5: return TeclaNombrada::F5;
    case NamedKey::F6: return TeclaNombrada::F6;
    case NamedKey::F7: return TeclaNombrada::F7;
    case NamedKey::F8: return TeclaNombrada::F8;
    case NamedKey::F9: return TeclaNombrada::F9;
    case NamedKey::F10: return TeclaNombrada::F10;
    case NamedKey::F11: return TeclaNombrada::F11;
    case NamedKey::F12: return TeclaNombrada::F12;
    default: return TeclaNombrada::Other;
  }
}

}  // namespace

// Tries the named form, then the character form. Dead and unidentified keys carry neither, so they
// end as Other and not as an error.
nivora_entrada::Tecla tecla_de_ventana(const plat::window::ev::KeyboardInput& event) {
  if (const auto* named = std::get_if<plat::window::key::Named>(&event.logical_key)) return nombrada_de(named->key);
  if (const auto* character = std::get_if<plat::window::key::Character>(&event.logical_key))
    return nivora_entrada::Tecla::caracter_de(character->text);
  return nivora_entrada::TeclaNombrada::Other;
}

}  // namespace nivora_ui

namespace nivora_ui::eventloop {

nivora_entrada::ImeEvent ime_de_ventana(const plat::window::ev::ImeKind& kind) {
  namespace ev = plat::window::ev;
  namespace ime = nivora_entrada::ime;
  // The last branch takes every remaining alternative, so a kind added to the platform's variant
  // would compile and arrive as Disabled.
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

// Folds A to Z only: U+0041 becomes U+0061, but É stays É, so accented letters match only in the
// same case.
char32_t fold_ascii(char32_t c) { return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c; }

}  // namespace

bool key_is_char(const nivora_entrada::Tecla& key, char32_t c) {
  const auto text = key.caracter();
  // Named keys may give no text, and decoding needs at least one byte at offset 0.
  if (!text || text->empty()) return false;
  // Compares the first code point only, with both sides folded, so a shortcut asked for as c also
  // matches the C typed with Shift or Caps Lock.
  return fold_ascii(plat::base::decode_utf8(*text, 0).code_point) == fold_ascii(c);
}

bool sonda_teclas_activa() {
  static const bool activa = [] {
    // Tested before getenv is read, because a string_view cannot be built from a null pointer. A
    // value of exactly 0 turns the probe off even though the variable is set.
    if (!variable_puesta("NIVORA_DEBUG_KEY")) return false;
    return std::string_view(std::getenv("NIVORA_DEBUG_KEY")) != "0";
  }();
  // The choice is made once per process, so changing the variable later has no effect.
  return activa;
}

namespace {

// The debug format quotes and escapes the text, so a control character such as a line break cannot
// split the log line.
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

// Leaves before formatting when the probe is off, so ordinary typing pays only for a flag test.
void depurar_tecla(const plat::window::ev::KeyboardInput& event, const nivora_entrada::Modifiers& m) {
  if (!sonda_teclas_activa()) return;
  // Keeps an absent text apart from an empty one: the first prints None, the second Some("").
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
    // A failed open is stored as an empty optional and not tried again, so later copies in this
    // process do nothing.
    auto opened = plat::window::Clipboard::open();
    return opened ? std::optional(std::move(*opened)) : std::nullopt;
  }();
  // The outcome is dropped on purpose of the cast: a caller cannot learn from here whether the
  // text was stored.
  if (clipboard) (void)clipboard->set_text(text);
}

// Hands the view over as a callback, so resolve decides when to run it. The lambda refers to app
// and model by reference and must not be kept past this call.
NodePtr resolve_layout_builders(const AppCalls& app, const ModelBox& model, float width, float height,
                                nivora_text::Typesetter& typesetter) {
  return nivora_compositor::layout_builder::resolve([&app, &model] { return vigia::aplicar_view(app, model); },
                                                    typesetter, width, height);
}

}  // namespace nivora_ui::eventloop::helpers
