#include "json_texto.hpp"

#include <set>
#include <vector>

namespace dulox_config::detail {
namespace {

using nlohmann::json;

// nlohmann prefixes its messages with "[json.exception.<name>.<id>] ".
std::string sin_prefijo(std::string_view mensaje) {
  if (!mensaje.empty() && mensaje.front() == '[') {
    if (const auto fin = mensaje.find("] "); fin != std::string_view::npos) mensaje.remove_prefix(fin + 2);
  }
  return std::string(mensaje);
}

}  // namespace

std::expected<json, std::string> parsear(std::string_view texto, Duplicadas duplicadas) {
  // The parser takes a NUL byte for the end of its input; JSON text never
  // holds one (not even inside a string), so one anywhere is an error.
  if (const auto nul = texto.find('\0'); nul != std::string_view::npos) {
    return std::unexpected("syntax error: NUL byte at offset " + std::to_string(nul));
  }
  std::string problema;
  // Keys seen in each open object, innermost last (only when refusing duplicates).
  std::vector<std::set<std::string, std::less<>>> abiertos;

  const auto vigilar = [&](int profundidad, json::parse_event_t evento, json& analizado) -> bool {
    if (!problema.empty()) return false;  // already failed: discard the rest
    switch (evento) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start:
        // `profundidad` counts the containers around this one.
        if (profundidad >= kProfundidadMaxima) {
          problema = "nesting deeper than " + std::to_string(kProfundidadMaxima) + " levels";
          return false;
        }
        if (evento == json::parse_event_t::object_start && duplicadas == Duplicadas::Rechazar) abiertos.emplace_back();
        return true;
      case json::parse_event_t::object_end:
        if (duplicadas == Duplicadas::Rechazar && !abiertos.empty()) abiertos.pop_back();
        return true;
      case json::parse_event_t::key:
        if (duplicadas == Duplicadas::Rechazar && !abiertos.empty()) {
          const auto& clave = analizado.get_ref<const std::string&>();
          if (!abiertos.back().insert(clave).second) {
            problema = "duplicate field `" + clave + "`";
            return false;
          }
        }
        return true;
      default:
        return true;
    }
  };

  json valor;
  try {
    valor = json::parse(texto.begin(), texto.end(), vigilar, /*allow_exceptions=*/true, /*ignore_comments=*/false);
  } catch (const json::exception& e) {
    return std::unexpected(sin_prefijo(e.what()));
  }
  if (!problema.empty()) return std::unexpected(std::move(problema));
  return valor;
}

std::expected<std::string, std::string> bonito(const json& valor) {
  try {
    return valor.dump(2, ' ', /*ensure_ascii=*/false, json::error_handler_t::strict);
  } catch (const json::exception& e) {
    return std::unexpected(sin_prefijo(e.what()));
  }
}

}  // namespace dulox_config::detail
