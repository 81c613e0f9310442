#include "sdl_events.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace plat::window::sdl {
namespace {

// Drawable pixels per window coordinate: SDL reports pointer positions in
// window coordinates, the surface is drawn in drawable pixels.
std::pair<double, double> pixel_scale(WindowId id) {
  SDL_Window* window = SDL_GetWindowFromID(id);
  if (window == nullptr) return {1.0, 1.0};
  int w = 0, h = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(window, &w, &h);
  SDL_GL_GetDrawableSize(window, &dw, &dh);
  if (w <= 0 || h <= 0 || dw <= 0 || dh <= 0) return {1.0, 1.0};
  return {static_cast<double>(dw) / w, static_cast<double>(dh) / h};
}

std::optional<NamedKey> named_key(SDL_Keycode code) {
  switch (code) {
    case SDLK_RETURN: case SDLK_KP_ENTER: case SDLK_RETURN2: return NamedKey::Enter;
    case SDLK_ESCAPE: return NamedKey::Escape;
    case SDLK_BACKSPACE: return NamedKey::Backspace;
    case SDLK_TAB: return NamedKey::Tab;
    case SDLK_SPACE: return NamedKey::Space;
    case SDLK_DELETE: return NamedKey::Delete;
    case SDLK_INSERT: return NamedKey::Insert;
    case SDLK_HOME: return NamedKey::Home;
    case SDLK_END: return NamedKey::End;
    case SDLK_PAGEUP: return NamedKey::PageUp;
    case SDLK_PAGEDOWN: return NamedKey::PageDown;
    case SDLK_UP: return NamedKey::ArrowUp;
    case SDLK_DOWN: return NamedKey::ArrowDown;
    case SDLK_LEFT: return NamedKey::ArrowLeft;
    case SDLK_RIGHT: return NamedKey::ArrowRight;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return NamedKey::Shift;
    case SDLK_LCTRL: case SDLK_RCTRL: return NamedKey::Control;
    case SDLK_LALT: return NamedKey::Alt;
    case SDLK_RALT: return NamedKey::AltGraph;
    case SDLK_LGUI: case SDLK_RGUI: return NamedKey::Super;
    case SDLK_CAPSLOCK: return NamedKey::CapsLock;
    case SDLK_NUMLOCKCLEAR: return NamedKey::NumLock;
    case SDLK_SCROLLLOCK: return NamedKey::ScrollLock;
    case SDLK_APPLICATION: case SDLK_MENU: return NamedKey::ContextMenu;
    case SDLK_PRINTSCREEN: return NamedKey::PrintScreen;
    case SDLK_PAUSE: return NamedKey::Pause;
    case SDLK_VOLUMEUP: return NamedKey::AudioVolumeUp;
    case SDLK_VOLUMEDOWN: return NamedKey::AudioVolumeDown;
    case SDLK_MUTE: return NamedKey::AudioVolumeMute;
    case SDLK_AUDIOPLAY: return NamedKey::MediaPlayPause;
    case SDLK_AUDIOSTOP: return NamedKey::MediaStop;
    case SDLK_AUDIONEXT: return NamedKey::MediaTrackNext;
    case SDLK_AUDIOPREV: return NamedKey::MediaTrackPrevious;
    case SDLK_AC_BACK: return NamedKey::BrowserBack;
    case SDLK_AC_FORWARD: return NamedKey::BrowserForward;
    case SDLK_HELP: return NamedKey::Help;
    case SDLK_CLEAR: return NamedKey::Clear;
    case SDLK_SELECT: return NamedKey::Select;
    case SDLK_EXECUTE: return NamedKey::Execute;
    case SDLK_UNDO: return NamedKey::Undo;
    case SDLK_COPY: return NamedKey::Copy;
    case SDLK_CUT: return NamedKey::Cut;
    case SDLK_PASTE: return NamedKey::Paste;
    case SDLK_FIND: return NamedKey::Find;
    case SDLK_POWER: return NamedKey::Power;
    case SDLK_SLEEP: return NamedKey::Sleep;
    default: break;
  }
  if (code >= SDLK_F1 && code <= SDLK_F12) return static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + (code - SDLK_F1));
  if (code >= SDLK_F13 && code <= SDLK_F24)
    return static_cast<NamedKey>(static_cast<int>(NamedKey::F13) + (code - SDLK_F13));
  return std::nullopt;
}

// The text a key types when SDL gives no text of its own: printable ASCII
// keycodes, upper-cased with Shift (or Caps Lock) for letters.
std::optional<std::string> ascii_text(SDL_Keycode code, Uint16 mod) {
  if (code < 0x21 || code > 0x7e) return std::nullopt;
  char c = static_cast<char>(code);
  const bool upper = ((mod & KMOD_SHIFT) != 0) != ((mod & KMOD_CAPS) != 0);
  if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return std::string(1, c);
}

ModifierState modifier_state(Uint16 mod) {
  return {.shift = (mod & KMOD_SHIFT) != 0,
          .control = (mod & KMOD_CTRL) != 0,
          .alt = (mod & KMOD_ALT) != 0,
          .logo = (mod & KMOD_GUI) != 0};
}

void note_modifiers(WindowId id, Uint16 mod, TranslationState& state,
                    std::vector<std::pair<WindowId, WindowEvent>>& out) {
  const ModifierState now = modifier_state(mod);
  auto it = std::find_if(state.modifiers.begin(), state.modifiers.end(), [id](const auto& e) { return e.first == id; });
  if (it == state.modifiers.end()) {
    if (now == ModifierState{}) return;
    state.modifiers.emplace_back(id, now);
  } else {
    if (it->second == now) return;
    it->second = now;
  }
  out.emplace_back(id, ev::ModifiersChanged{now});
}

// The text of the SDL_TEXTINPUT queued right behind a key press, taken off
// the queue: SDL reports a key and the text it typed as two events. The UI
// thread queues them one after the other, but another thread's push (the
// loop's wake-up for a post, a user event) may land between the two; it is
// looked past, or the text would come back as a second press of its own.
// With `only`, just that text is taken (a named key's own text, Space's " ").
std::optional<std::string> take_paired_text(WindowId id, std::optional<std::string_view> only = std::nullopt) {
  constexpr int kAhead = 16;
  SDL_Event ahead[kAhead];
  const int queued = SDL_PeepEvents(ahead, kAhead, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
  const SDL_Event* next = nullptr;
  for (int i = 0; i < queued && next == nullptr; ++i)
    if (ahead[i].type < SDL_USEREVENT) next = &ahead[i];
  if (next == nullptr || next->type != SDL_TEXTINPUT || next->text.windowID != id) return std::nullopt;
  if (only && std::string_view(next->text.text) != *only) return std::nullopt;
  // The first text event queued is this one: nothing before it is text.
  SDL_Event taken;
  if (SDL_PeepEvents(&taken, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) != 1) return std::nullopt;
  std::string text(taken.text.text);
  if (text.empty()) return std::nullopt;
  return text;
}

void translate_key(const SDL_KeyboardEvent& key, TranslationState& state,
                   std::vector<std::pair<WindowId, WindowEvent>>& out) {
  const WindowId id = key.windowID;
  const bool pressed = key.state == SDL_PRESSED;
  const Uint16 mod = key.keysym.mod;
  // The modifier keys' own events carry the state from before them.
  Uint16 after = mod;
  const auto code = key.keysym.sym;
  const auto set = [&](Uint16 bits) { after = pressed ? (after | bits) : (after & ~bits); };
  if (code == SDLK_LSHIFT) set(KMOD_LSHIFT);
  else if (code == SDLK_RSHIFT) set(KMOD_RSHIFT);
  else if (code == SDLK_LCTRL) set(KMOD_LCTRL);
  else if (code == SDLK_RCTRL) set(KMOD_RCTRL);
  else if (code == SDLK_LALT) set(KMOD_LALT);
  else if (code == SDLK_RALT) set(KMOD_RALT);
  else if (code == SDLK_LGUI) set(KMOD_LGUI);
  else if (code == SDLK_RGUI) set(KMOD_RGUI);
  note_modifiers(id, after, state, out);

  ev::KeyboardInput input;
  input.device = 0;
  input.state = pressed ? ElementState::Pressed : ElementState::Released;
  input.repeat = key.repeat != 0;
  const SDL_Scancode scancode = key.keysym.scancode;
  input.physical_key = static_cast<std::uint32_t>(scancode);
  const auto held = scancode == SDL_SCANCODE_UNKNOWN
                        ? state.held.end()
                        : std::find_if(state.held.begin(), state.held.end(),
                                       [&](const HeldKey& h) { return h.window == id && h.scancode == scancode; });
  if (!pressed && held != state.held.end()) {
    // The release of a key is the release of what its press was: the text
    // behind the press ("?", "G", a keypad "."), not what the keysym and the
    // modifiers held now would make of it.
    input.logical_key = std::move(held->key);
    state.held.erase(held);
    out.emplace_back(id, std::move(input));
    return;
  }
  // SDL passes a key on once the input method is done with it: a
  // composition cleared before it will not be committed any more.
  if (pressed && state.composition == Composition::Cleared) state.composition = Composition::Idle;
  if (auto named = named_key(code)) {
    input.logical_key = key::Named{*named};
    if (*named == NamedKey::Enter) input.text = "\r";
    else if (*named == NamedKey::Tab) input.text = "\t";
    else if (*named == NamedKey::Space) input.text = " ";
    // The text SDL queues behind the key is this key's own: one press, one
    // event (else Space would arrive twice, once named and once as " ").
    if (pressed && input.text) take_paired_text(id, *input.text);
  } else if (auto typed = pressed ? take_paired_text(id) : std::nullopt) {
    // What the layout made of the key (Shift, AltGr, dead keys composed).
    input.logical_key = key::Character{*typed};
    input.text = *typed;
  } else if (auto text = ascii_text(code, mod)) {
    input.logical_key = key::Character{*text};
    input.text = *text;
  } else {
    input.logical_key = key::Unidentified{};
  }
  if (!pressed) input.text.reset();
  if (pressed && scancode != SDL_SCANCODE_UNKNOWN) {
    // The platform's own repeats keep the key of the first press.
    if (held == state.held.end()) {
      state.held.push_back({id, scancode, input.logical_key});
    } else if (!input.repeat) {
      held->key = input.logical_key;
    }
  }
  out.emplace_back(id, std::move(input));
}

}  // namespace

void translate(const SDL_Event& event, TranslationState& state, RedrawRequests& redraws,
               std::vector<std::pair<WindowId, WindowEvent>>& out) {
  switch (event.type) {
    case SDL_WINDOWEVENT: {
      const WindowId id = event.window.windowID;
      switch (event.window.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
          redraws.request(id);
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
          int w = 0, h = 0;
          if (SDL_Window* window = SDL_GetWindowFromID(id)) SDL_GL_GetDrawableSize(window, &w, &h);
          out.emplace_back(id, ev::Resized{static_cast<std::uint32_t>(std::max(w, 0)),
                                           static_cast<std::uint32_t>(std::max(h, 0))});
          redraws.request(id);
          break;
        }
        case SDL_WINDOWEVENT_MOVED:
          out.emplace_back(id, ev::Moved{event.window.data1, event.window.data2});
          break;
        case SDL_WINDOWEVENT_CLOSE:
          out.emplace_back(id, ev::CloseRequested{});
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          out.emplace_back(id, ev::Focused{true});
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // SDL lets go of the held keys before it says so; none may outlive it.
          std::erase_if(state.held, [id](const HeldKey& h) { return h.window == id; });
          out.emplace_back(id, ev::Focused{false});
          break;
        case SDL_WINDOWEVENT_ENTER:
          out.emplace_back(id, ev::CursorEntered{});
          break;
        case SDL_WINDOWEVENT_LEAVE:
          out.emplace_back(id, ev::CursorLeft{});
          break;
        case SDL_WINDOWEVENT_HIDDEN:
          out.emplace_back(id, ev::Occluded{true});
          break;
        default:
          break;
      }
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      translate_key(event.key, state, out);
      break;
    case SDL_MOUSEMOTION: {
      if (event.motion.which == SDL_TOUCH_MOUSEID) break;  // touches arrive as touches
      const auto [sx, sy] = pixel_scale(event.motion.windowID);
      out.emplace_back(event.motion.windowID, ev::CursorMoved{0, event.motion.x * sx, event.motion.y * sy});
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (event.button.which == SDL_TOUCH_MOUSEID) break;
      MouseButton button = MouseButton::Other;
      switch (event.button.button) {
        case SDL_BUTTON_LEFT: button = MouseButton::Left; break;
        case SDL_BUTTON_RIGHT: button = MouseButton::Right; break;
        case SDL_BUTTON_MIDDLE: button = MouseButton::Middle; break;
        case SDL_BUTTON_X1: button = MouseButton::Back; break;
        case SDL_BUTTON_X2: button = MouseButton::Forward; break;
        default: break;
      }
      const auto state_of = event.type == SDL_MOUSEBUTTONDOWN ? ElementState::Pressed : ElementState::Released;
      out.emplace_back(event.button.windowID, ev::MouseInput{0, state_of, button});
      break;
    }
    case SDL_MOUSEWHEEL: {
      if (event.wheel.which == SDL_TOUCH_MOUSEID) break;
      float x = event.wheel.preciseX;
      float y = event.wheel.preciseY;
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
        x = -x;
        y = -y;
      }
      // SDL counts right as positive x; the runtime counts left as positive.
      out.emplace_back(event.wheel.windowID, ev::MouseWheel{0, LineDelta{-x, y}, TouchPhase::Moved});
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      const WindowId id = event.tfinger.windowID;
      SDL_Window* window = SDL_GetWindowFromID(id);
      if (window == nullptr) break;
      int dw = 0, dh = 0;
      SDL_GL_GetDrawableSize(window, &dw, &dh);
      const TouchPhase phase = event.type == SDL_FINGERDOWN   ? TouchPhase::Started
                               : event.type == SDL_FINGERUP ? TouchPhase::Ended
                                                            : TouchPhase::Moved;
      out.emplace_back(id, ev::Touch{static_cast<DeviceId>(event.tfinger.touchId),
                                     static_cast<std::uint64_t>(event.tfinger.fingerId), phase,
                                     static_cast<double>(event.tfinger.x) * dw,
                                     static_cast<double>(event.tfinger.y) * dh});
      break;
    }
    case SDL_DROPFILE: {
      if (event.drop.file != nullptr) {
        out.emplace_back(event.drop.windowID, ev::DroppedFile{std::filesystem::path(event.drop.file)});
        SDL_free(event.drop.file);
      }
      break;
    }
    case SDL_TEXTINPUT: {
      // Text with no key of its own: characters not on the layout, or what
      // the input method commits.
      std::string text(event.text.text);
      if (text.empty()) break;
      const WindowId id = event.text.windowID;
      if (state.composition != Composition::Idle) {
        state.composition = Composition::Idle;
        out.emplace_back(id, ev::Ime{ev::ImeCommit{std::move(text)}});
        break;
      }
      ev::KeyboardInput press;
      press.logical_key = key::Character{text};
      press.text = text;
      ev::KeyboardInput release = press;
      release.state = ElementState::Released;
      release.text.reset();
      out.emplace_back(id, std::move(press));
      out.emplace_back(id, std::move(release));
      break;
    }
    case SDL_TEXTEDITING:
    case SDL_TEXTEDITING_EXT: {
      const bool ext = event.type == SDL_TEXTEDITING_EXT;
      const WindowId id = ext ? event.editExt.windowID : event.edit.windowID;
      std::string text = ext ? std::string(event.editExt.text != nullptr ? event.editExt.text : "")
                             : std::string(event.edit.text);
      const auto start = static_cast<std::size_t>(std::max(ext ? event.editExt.start : event.edit.start, 0));
      const auto length = static_cast<std::size_t>(std::max(ext ? event.editExt.length : event.edit.length, 0));
      if (ext && event.editExt.text != nullptr) SDL_free(event.editExt.text);
      if (!text.empty()) {
        state.composition = Composition::Editing;
      } else if (state.composition == Composition::Editing) {
        state.composition = Composition::Cleared;
      }
      ev::ImePreedit preedit{std::move(text), std::nullopt};
      if (!preedit.text.empty())
        preedit.cursor = std::pair{byte_offset(preedit.text, start), byte_offset(preedit.text, start + length)};
      out.emplace_back(id, ev::Ime{std::move(preedit)});
      break;
    }
    case SDL_DROPTEXT:
      if (event.drop.file != nullptr) SDL_free(event.drop.file);
      break;
    default:
      if (event.type == ime_state_event_type()) {
        const bool enabled = event.user.code == 1;
        if (!enabled) state.composition = Composition::Idle;
        out.emplace_back(event.user.windowID, enabled ? ev::Ime{ev::ImeEnabled{}} : ev::Ime{ev::ImeDisabled{}});
      }
      break;
  }
}

Uint32 ime_state_event_type() {
  static const Uint32 type = SDL_RegisterEvents(1);
  return type;
}

void post_ime_state(WindowId id, bool enabled) {
  SDL_Event event{};
  event.type = ime_state_event_type();
  event.user.windowID = id;
  event.user.code = enabled ? 1 : 0;
  (void)SDL_PushEvent(&event);
}

std::size_t byte_offset(std::string_view text, std::size_t chars) {
  std::size_t at = 0;
  for (std::size_t n = 0; n < chars && at < text.size(); ++n) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return at;
}

}  // namespace plat::window::sdl
