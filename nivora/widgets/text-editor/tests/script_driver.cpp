/*
 * Runs a line-based script against one text editor state and returns a log of what happened. Each
 * line is split by tokens(), its first word picks a command in run(), and the remaining words are
 * read by number(), real(), unquote() or key_event(). Some commands add their result to the log,
 * and describe() writes out the whole state on request and at the end. The state, clipboard and
 * viewport live for the whole script, so each command builds on those before it. A malformed line
 * stops the run with an error entry in place of the final state.
 */
#include "script_driver.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <chrono>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "nivora_widget_text_editor/state.hpp"
#include "plat/base/utf8.hpp"

namespace script_driver {
namespace {

using namespace nivora_widget_text_editor::state;
using nivora_entrada::KeyEvent;
using nivora_entrada::Tecla;
using nivora_entrada::TeclaNombrada;

// Thrown by the parsers and by run() for mistakes in the script. It is the one type run() catches,
// so it becomes an error line in the log, while other exceptions reach the caller.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Marks a token that held a quoted part, so that its quotes are not taken
// for text and its text is not taken for a key name or a modifier.
constexpr char kQuoted = '\x01';

// Splits one line into words and quoted strings.
std::vector<std::string> tokens(std::string_view line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    // A # starts a comment just where a new word would begin; inside a word, as in a#b, it is an
    // ordinary character.
    if (line[i] == '#') break;
    std::string word;
    bool quoted = false;
    // Blanks end a word unless a quote is open, so quoted text may hold spaces and may also be
    // glued to unquoted text in the same token.
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      const char c = line[i++];
      if (c == '"') {
        // The mark goes in once, at the front, even if the quote opens in the middle of a word, so
        // callers need to look at the first character alone. It also keeps "" from becoming an
        // empty token.
        if (!quoted && word.find(kQuoted) == std::string::npos) word.insert(word.begin(), kQuoted);
        quoted = !quoted;
        continue;
      }
      // Escapes count inside quotes only; elsewhere a backslash is plain text.
      if (quoted && c == '\\' && i < line.size()) {
        const char e = line[i++];
        switch (e) {
          case 'n': word += '\n'; break;
          case 'r': word += '\r'; break;
          case 't': word += '\t'; break;
          case 'u': {
            const std::size_t close = line.find('}', i);
            if (line[i] != '{' || close == std::string_view::npos) throw Failure("bad \\u escape");
            unsigned value = 0;
            std::from_chars(line.data() + i + 1, line.data() + close, value, 16);
            plat::base::append_utf8(word, static_cast<char32_t>(value));
            i = close + 1;
            break;
          }
          default: word += e; break;
        }
        continue;
      }
      word += c;
    }
    if (quoted) throw Failure("unterminated string");
    out.push_back(word);
  }
  return out;
}

// A token without its quoting mark.
std::string unquote(const std::string& token) {
  std::string out;
  for (char c : token)
    if (c != kQuoted) out += c;
  return out;
}

// The whole token has to be digits: "12x", "-1" and a quoted "12", which starts with the mark, are
// all refused.
std::size_t number(const std::string& token) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (error != std::errc() || end != token.data() + token.size()) throw Failure("not a number: " + token);
  return value;
}

float real(const std::string& token) {
  if (token == "nan") return std::numeric_limits<float>::quiet_NaN();
  if (token == "inf") return std::numeric_limits<float>::infinity();
  // std::stof reports bad or out-of-range input with its own exception types. They are turned into
  // a Failure here, so that run() can name the script line.
  try {
    return std::stof(token);
  } catch (...) {
    throw Failure("not a number: " + token);
  }
}

// The match is exact, including case. No match is not an error: key_event() then treats the token
// as a typed character.
std::optional<TeclaNombrada> named_key(std::string_view name) {
  static constexpr std::pair<std::string_view, TeclaNombrada> kNames[] = {
      {"Enter", TeclaNombrada::Enter},         {"Escape", TeclaNombrada::Escape},
      {"Backspace", TeclaNombrada::Backspace}, {"Tab", TeclaNombrada::Tab},
      {"Space", TeclaNombrada::Space},         {"Delete", TeclaNombrada::Delete},
      {"Insert", TeclaNombrada::Insert},       {"Home", TeclaNombrada::Home},
      {"End", TeclaNombrada::End},             {"PageUp", TeclaNombrada::PageUp},
      {"PageDown", TeclaNombrada::PageDown},   {"ArrowUp", TeclaNombrada::ArrowUp},
      {"ArrowDown", TeclaNombrada::ArrowDown}, {"ArrowLeft", TeclaNombrada::ArrowLeft},
      {"ArrowRight", TeclaNombrada::ArrowRight}, {"Shift", TeclaNombrada::Shift},
      {"Control", TeclaNombrada::Control},     {"Alt", TeclaNombrada::Alt},
      {"Meta", TeclaNombrada::Meta},           {"CapsLock", TeclaNombrada::CapsLock},
      {"F1", TeclaNombrada::F1},               {"F12", TeclaNombrada::F12},
      {"Other", TeclaNombrada::Other},
  };
  for (const auto& [text, key] : kNames)
    if (text == name) return key;
  return std::nullopt;
}

KeyEvent key_event(const std::string& spec) {
  KeyEvent event;
  std::string_view rest = spec;
  for (;;) {
    const std::size_t plus = rest.find('+');
    // A plus sign at the very end is the key itself: "ctrl++" yields ctrl and then the character
    // +. A quoted token stops here at once, so "ctrl+x" in quotes is typed text without a
    // modifier.
    if (plus == std::string_view::npos || plus + 1 == rest.size() || rest.front() == kQuoted) break;
    const std::string_view mod = rest.substr(0, plus);
    if (mod == "shift") event.modifiers.shift = true;
    else if (mod == "ctrl") event.modifiers.ctrl = true;
    else if (mod == "alt") event.modifiers.alt = true;
    else if (mod == "meta") event.modifiers.meta = true;
    else break;
    rest.remove_prefix(plus + 1);
  }
  // rest cannot be empty here, since a prefix is removed just when something follows its plus
  // sign. Quoted text skips the name table, so "Enter" in quotes types five letters.
  if (const auto named = rest.front() == kQuoted ? std::nullopt : named_key(rest)) {
    event.key = *named;
    // Space is the one named key given text, as it also enters a character.
    if (*named == TeclaNombrada::Space) event.text = " ";
    return event;
  }
  const std::string character = unquote(std::string(rest));
  // Reached with an empty quoted string, whose token holds nothing but the mark.
  if (character.empty()) throw Failure("no key in " + spec);
  event.key = Tecla::caracter_de(character);
  event.text = character;
  return event;
}

// Writes control characters in the same escapes that tokens() reads, which keeps each text on one
// log line and lets it be pasted back into a script.
std::string escaped(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        // The cast matters where char is signed: the bytes of a UTF-8 character such as ñ would be
        // negative there, count as below 0x20 and be escaped instead of copied.
        if (static_cast<unsigned char>(c) < 0x20) {
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(c));
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string cursor_text(const Cursor& c) {
  std::string out = fmt::format("({},{})", c.caret.line, c.caret.column);
  if (c.anchor) out += fmt::format(" anchor ({},{})", c.anchor->line, c.anchor->column);
  return out + fmt::format(" pref {}", c.preferred_col);
}

// Preedit, folds, wrap, pending edits and the stale tree get a line only when present, so a plain
// state with one cursor takes four lines. Undo and redo are counted in entries, not in steps.
std::string describe(const EditorState& state) {
  std::string out = "text " + escaped(state.text()) + "\n";
  out += "cursor " + cursor_text(state.cursor) + "\n";
  for (const Cursor& extra : state.extra_cursors) out += "extra " + cursor_text(extra) + "\n";
  out += fmt::format("revision {} undo {} redo {} clicks {}\n", state.revision, state.undo.undo_entries().size(),
                     state.undo.redo_entries().size(), state.click_count);
  if (state.preedit) out += "preedit " + escaped(state.preedit->text) + "\n";
  if (!state.plegados.empty()) out += fmt::format("folds {}\n", fmt::join(state.plegados, " "));
  if (state.ajuste) out += fmt::format("wrap {}\n", state.mapa_ajuste ? "map" : "no map");
  out += fmt::format("scroll fila {} offset {} x {}\n", state.desplazamiento.fila, state.desplazamiento.offset,
                     state.desplazamiento.x);
  // The edits are read but not taken, so printing leaves them in the queue.
  for (const auto& e : state.pending_edits)
    out += fmt::format("edit {}..{}->{} ({},{}) ({},{}) ({},{})\n", e.start_byte, e.old_end_byte, e.new_end_byte,
                       e.start_point.row, e.start_point.column, e.old_end_point.row, e.old_end_point.column,
                       e.new_end_point.row, e.new_end_point.column);
  if (state.tree_stale) out += "tree stale\n";
  return out;
}

// Results are logged as the enumerator's number, so reordering DispatchResult changes the expected
// logs.
std::string result_text(DispatchResult r) { return std::to_string(static_cast<int>(r)); }

}  // namespace

std::string run(std::string_view script) {
  EditorState state;
  nivora_widget_text_editor_core::clipboard::MemClipboard clipboard;
  Viewport view;
  view.ancho = 400.0F;
  view.alto = 200.0F;
  // A fixed origin for click times. Scripts give milliseconds from it, so the gap between two
  // clicks is exact and does not depend on how fast the test runs.
  const Instant start{};
  std::string log;
  std::istringstream lines{std::string(script)};
  std::string line;
  std::size_t number_of_line = 0;
  // How a command shows in the log: its own line, comments and spaces trimmed.
  const auto shown = [&line] {
    std::string_view text = line;
    // Without a comment find() returns npos, and substr then keeps the whole line.
    text = text.substr(0, text.find(" #"));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    return std::string(text);
  };
  try {
    while (std::getline(lines, line)) {
      // Counted before blank and comment lines are skipped, so that the number in an error matches
      // the line in the script.
      ++number_of_line;
      const auto t = tokens(line);
      if (t.empty()) continue;
      const std::string& cmd = t[0];
      // Used for required arguments: a missing one becomes a Failure instead of a read past the
      // end of t.
      const auto arg = [&](std::size_t i) -> const std::string& {
        if (i >= t.size()) throw Failure("missing argument to " + cmd);
        return t[i];
      };
      if (cmd == "text") {
        state.set_text(unquote(arg(1)));
      } else if (cmd == "option") {
        const std::string& name = arg(1);
        const std::size_t value = number(arg(2));
        if (name == "single_line") state.options.single_line = value != 0;
        else if (name == "auto_pairs") state.options.auto_pairs = value != 0;
        else if (name == "use_spaces") state.options.use_spaces = value != 0;
        else if (name == "indent_width") state.options.indent_width = value;
        else if (name == "page_lines") state.options.page_lines = value;
        else throw Failure("unknown option " + name);
      } else if (cmd == "caret") {
        state.set_caret_at(number(arg(1)), number(arg(2)));
      } else if (cmd == "cursor") {
        state.add_cursor_at(number(arg(1)), number(arg(2)));
      } else if (cmd == "guards") {
        std::vector<std::size_t> guards;
        // With no numbers the list stays empty, so a bare "guards" replaces an earlier list with
        // none.
        for (std::size_t i = 1; i < t.size(); ++i) guards.push_back(number(t[i]));
        state.set_guard_lines(std::move(guards));
      } else if (cmd == "clipboard") {
        clipboard.set(unquote(arg(1)));
      } else if (cmd == "key" || cmd == "release") {
        KeyEvent event = key_event(arg(1));
        event.released = cmd == "release";
        // An optional "x 3" after the key repeats it. Each press adds its own result to the same
        // entry, so three presses with result 1 log as 111.
        const std::size_t times = t.size() >= 4 && t[2] == "x" ? number(t[3]) : 1;
        std::string results;
        for (std::size_t i = 0; i < times; ++i) results += result_text(state.apply_key_with_clipboard(event, clipboard));
        log += fmt::format("{} -> {}\n", shown(), results);
      } else if (cmd == "ime") {
        // Starts as Enabled, so the chain below needs a branch for that name only to tell it from
        // an unknown event.
        nivora_entrada::ImeEvent event = nivora_entrada::ime::Enabled{};
        if (arg(1) == "disabled") event = nivora_entrada::ime::Disabled{};
        else if (arg(1) == "preedit") event = nivora_entrada::ime::Preedit{unquote(arg(2)), std::nullopt};
        else if (arg(1) == "commit") event = nivora_entrada::ime::Commit{unquote(arg(2))};
        else if (arg(1) != "enabled") throw Failure("unknown ime event " + arg(1));
        log += fmt::format("{} -> {}\n", shown(), result_text(state.apply_ime_event(event)));
      } else if (cmd == "click") {
        state.register_click_at(number(arg(1)), number(arg(2)), start + std::chrono::milliseconds(number(arg(3))));
      } else if (cmd == "clickxy") {
        state.click_en_at(view, real(arg(1)), real(arg(2)), start + std::chrono::milliseconds(number(arg(3))));
      } else if (cmd == "dragto") {
        state.arrastrar_a(view, real(arg(1)), real(arg(2)));
      } else if (cmd == "drag") {
        state.pointer_drag(view.metricas, real(arg(1)), real(arg(2)), real(arg(3)), real(arg(4)));
      } else if (cmd == "metrics") {
        view.metricas.line_height = real(arg(1));
        view.metricas.char_width = real(arg(2));
      } else if (cmd == "view") {
        view.ancho = real(arg(1));
        view.alto = real(arg(2));
      } else if (cmd == "wrap") {
        state.set_ajuste(arg(1) == "on");
        // Done after the switch is set, with the view's current width and metrics. The driver
        // calls this here alone, so a script that resizes the view gives "wrap on" again to
        // prepare the map for the new size.
        state.preparar_ajuste(view.ancho, view.metricas);
      } else if (cmd == "fold") {
        log += fmt::format("{} -> {}\n", shown(), state.alternar_pliegue(number(arg(1))));
      } else if (cmd == "foldall") {
        state.plegar_todo();
      } else if (cmd == "reveal") {
        state.revelar(number(arg(1)));
      } else if (cmd == "scroll") {
        view.desplazamiento = state.desplazamiento;
        state.desplazar_px(view, real(arg(1)));
      } else if (cmd == "scrolllines") {
        // Parsed as a signed number, unlike the arguments that go through number(), so a script
        // can scroll both ways.
        state.scroll_by(static_cast<std::int32_t>(std::stol(arg(1))));
      } else if (cmd == "showcaret") {
        view.desplazamiento = state.desplazamiento;
        state.asegurar_caret_visible(view);
      } else if (cmd == "print") {
        log += describe(state);
      } else {
        throw Failure("unknown command " + cmd);
      }
      // The view holds its own copy of the scroll position. Refreshing it after each command lets
      // the next clickxy or dragto turn its coordinates into a position using the scroll the last
      // command left.
      view.desplazamiento = state.desplazamiento;
    }
  } catch (const Failure& failure) {
    // The log up to the failing line is kept, so the results of the commands before it can still
    // be read.
    return log + fmt::format("error: line {}: {}\n", number_of_line, failure.what());
  }
  return log + describe(state);
}

}  // namespace script_driver
