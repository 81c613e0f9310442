/*
 * Reduces a full configuration value to what differs from a base, and splits secret members off
 * into a tree of their own. diff_sparse walks two objects together and lets iguales judge whatever
 * is not a pair of objects; its result has the sparse shape that merge_json lays over a base.
 * extraer_secretos edits its argument in place and returns what it took out under the same
 * nesting. No state is shared between calls.
 */
#include "diff.hpp"

#include <array>
#include <string>
#include <vector>

namespace dulox_config::detail {
namespace {

using nlohmann::json;

enum class ClaseNumero { NoNegativo, Negativo, Flotante };

// A non-negative number may be stored as signed or unsigned, depending on whether code or the
// parser made it; both count as one class. 1 and 1.0 stay different.
ClaseNumero clase(const json& n) {
  if (n.is_number_float()) return ClaseNumero::Flotante;
  if (n.is_number_unsigned()) return ClaseNumero::NoNegativo;
  return n.get_ref<const json::number_integer_t&>() < 0 ? ClaseNumero::Negativo : ClaseNumero::NoNegativo;
}

}  // namespace

bool iguales(const json& a, const json& b) {
  // Must come before the type check, which would call a signed 5 and an unsigned 5 different.
  if (a.is_number() && b.is_number()) {
    const ClaseNumero ca = clase(a);
    if (ca != clase(b)) return false;
    switch (ca) {
      case ClaseNumero::Flotante: return a.get<double>() == b.get<double>();
      case ClaseNumero::Negativo: return a.get<std::int64_t>() == b.get<std::int64_t>();
      case ClaseNumero::NoNegativo: return a.get<std::uint64_t>() == b.get<std::uint64_t>();
    }
  }
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case json::value_t::array: {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (!iguales(a[i], b[i])) return false;
      }
      return true;
    }
    case json::value_t::object: {
      if (a.size() != b.size()) return false;
      // Walking both in step works because nlohmann::json keeps object keys sorted.
      for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
        if (ia.key() != ib.key() || !iguales(ia.value(), ib.value())) return false;
      }
      return true;
    }
    default:
      return a == b;  // null, boolean, string, binary
  }
}

json diff_sparse(const json& base, const json& completo) {
  if (base.is_object() && completo.is_object()) {
    json resultado = json::object();
    for (auto miembro = completo.begin(); miembro != completo.end(); ++miembro) {
      const auto en_base = base.find(miembro.key());
      if (en_base == base.end()) {
        resultado.emplace(miembro.key(), miembro.value());
        continue;
      }
      json diferencia = diff_sparse(*en_base, miembro.value());
      // An empty object stands for "no difference". From {"a":1,"b":{"c":2}} to
      // {"a":1,"b":{"c":3}}, "a" is dropped here and the result is {"b":{"c":3}}.
      if (diferencia.is_object() && diferencia.empty()) continue;
      resultado.emplace(miembro.key(), std::move(diferencia));
    }
    return resultado;
  }
  // Arrays are kept whole when they differ, as merge_json replaces them whole.
  if (iguales(base, completo)) return json::object();
  return completo;
}

bool es_clave_secreta(std::string_view nombre) {
  static constexpr std::array<std::string_view, 5> kSecretas{"api_key", "token", "password", "passphrase", "secret"};
  for (std::string_view secreta : kSecretas) {
    if (nombre == secreta) return true;
  }
  return false;
}

json extraer_secretos(json& valor) {
  json secretos = json::object();
  if (!valor.is_object()) return secretos;
  // Erasing inside the loop would invalidate its iterator, so keys are collected first.
  std::vector<std::string> quitar;
  for (auto miembro = valor.begin(); miembro != valor.end(); ++miembro) {
    if (es_clave_secreta(miembro.key())) {
      secretos[miembro.key()] = std::move(miembro.value());
      quitar.push_back(miembro.key());
      continue;
    }
    json internos = extraer_secretos(miembro.value());
    if (!internos.empty()) secretos[miembro.key()] = std::move(internos);
    // Tested after the recursion, so an object emptied by it goes too: {"x":{"token":"t"}} becomes
    // {}, and the result holds {"x":{"token":"t"}}.
    if (miembro.value().is_object() && miembro.value().empty()) quitar.push_back(miembro.key());
  }
  for (const std::string& clave : quitar) valor.erase(clave);
  return secretos;
}

}  // namespace dulox_config::detail
