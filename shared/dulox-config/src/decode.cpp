// JSON value -> DuloxConfig, with the type and range checks done here rather
// than by the JSON library's conversions (which wrap 256 to 0 for a byte and
// cut 92.5 to 92).
#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <string>

#include "dulox_config/codec.hpp"
#include "esquema.hpp"

namespace dulox_config {
namespace {

using nlohmann::json;
using detail::Escrito;
using detail::Registro;
using Resultado = std::expected<void, std::string>;

// Where a value sits, kept as a chain of views and rendered only on failure.
struct Ruta {
  // Parents live on the stack of the enclosing leer calls, so a path is usable only while those
  // calls run.
  const Ruta* padre = nullptr;
  std::string_view clave;
  std::size_t indice = 0;
  bool es_indice = false;

  // Renders from the root down: key "a", index 2, key "b" give "a[2].b". The root has neither key
  // nor index and gives an empty text, which the messages show as "(top level)".
  [[nodiscard]] std::string texto() const {
    std::string previo = padre ? padre->texto() : std::string();
    if (es_indice) return previo + "[" + std::to_string(indice) + "]";
    if (clave.empty()) return previo;
    return previo.empty() ? std::string(clave) : previo + "." + std::string(clave);
  }
};

// Numbers and booleans are quoted, but a string is named by type only, so its content stays out of
// error texts, which load_layer writes to the log.
std::string describir_valor(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "boolean `" + v.dump() + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
    case json::value_t::number_float: return "floating point `" + v.dump() + "`";
    case json::value_t::string: return "string";
    case json::value_t::array: return "array";
    case json::value_t::object: return "object";
    default: return "value";
  }
}

// Integers are reported as a bad value, everything else as a bad type. For a byte field, 256 gives
// "invalid value: integer `256`" and 92.5 gives "invalid type: floating point `92.5`".
std::unexpected<std::string> falla(const Ruta& ruta, const json& v, std::string_view esperado) {
  std::string donde = ruta.texto();
  if (donde.empty()) donde = "(top level)";
  return std::unexpected(donde + ": invalid " + (v.is_number() && !v.is_number_float() ? "value" : "type") + ": " +
                         describir_valor(v) + ", expected " + std::string(esperado));
}

Resultado leer(const json& v, std::string& out, const Ruta& r) {
  if (!v.is_string()) return falla(r, v, "a string");
  out = v.get_ref<const std::string&>();
  return {};
}

// bool also satisfies std::unsigned_integral; being no template, this overload wins over the
// integer one. The numbers 0 and 1 are refused.
Resultado leer(const json& v, bool& out, const Ruta& r) {
  if (!v.is_boolean()) return falla(r, v, "a boolean");
  out = v.get<bool>();
  return {};
}

// Only a number written without sign, fraction or exponent is an unsigned
// integer: the parser stores exactly those as number_unsigned.
template <std::unsigned_integral T>
Resultado leer(const json& v, T& out, const Ruta& r) {
  constexpr std::uint64_t kMax = std::numeric_limits<T>::max();
  static const std::string esperado = "an integer from 0 to " + std::to_string(kMax);
  // Refuses -1 and 1.0, and also a json value built in code from a plain int, which is stored as
  // number_integer even when positive.
  if (!v.is_number_unsigned()) return falla(r, v, esperado);
  const std::uint64_t n = v.get_ref<const json::number_unsigned_t&>();
  // Compared in 64 bits before the cast, so 256 for a byte fails here instead of wrapping to 0.
  if (n > kMax) return falla(r, v, esperado);
  out = static_cast<T>(n);
  return {};
}

// An explicit null clears the value, whereas a missing field never reaches this function and keeps
// its default.
Resultado leer(const json& v, std::optional<bool>& out, const Ruta& r) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  if (!v.is_boolean()) return falla(r, v, "a boolean or null");
  out = v.get<bool>();
  return {};
}

// Replaces the whole map instead of adding to it. Entries are gathered aside, so a failure leaves
// `out` as it was.
template <class T>
Resultado leer(const json& v, std::map<std::string, T, std::less<>>& out, const Ruta& r) {
  if (!v.is_object()) return falla(r, v, "a map");
  std::map<std::string, T, std::less<>> mapa;
  for (const auto& [clave, valor] : v.items()) {
    const Ruta hijo{&r, clave};
    T leido{};
    if (auto ok = leer(valor, leido, hijo); !ok) return ok;
    mapa.insert_or_assign(clave, std::move(leido));
  }
  out = std::move(mapa);
  return {};
}

Resultado leer(const json& v, NamedLlm& out, const Ruta& r);

template <class T>
Resultado leer(const json& v, std::vector<T>& out, const Ruta& r) {
  if (!v.is_array()) return falla(r, v, "a sequence");
  std::vector<T> lista(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Ruta hijo{&r, {}, i, true};
    if (auto ok = leer(v[i], lista[i], hijo); !ok) return ok;
  }
  out = std::move(lista);
  return {};
}

// Declared before Lector because the two recurse into each other: a record is read through a
// Lector, whose fields may be records again.
template <Registro S>
Resultado leer(const json& v, S& out, const Ruta& r);

// Visits a record's table, taking each field from the object by name or from
// the array by position. A missing field keeps the record's default.
class Lector {
 public:
  Lector(const json& v, const Ruta& ruta) : valor_(v), ruta_(ruta) {}

  // Called by detail::describir once per field, in table order. That order is the array form's
  // layout, so reordering the table changes what stored arrays mean.
  template <class T>
  void operator()(std::string_view clave, T& destino, Escrito = Escrito::Siempre) {
    // Counted before any return, so a missing field still takes up its position and terminar sees
    // the full count.
    const std::size_t posicion = campos_++;
    // The first failure is kept and the remaining fields are skipped.
    if (!resultado_) return;
    const json* campo = nullptr;
    if (valor_.is_object()) {
      const auto it = valor_.find(clave);
      if (it != valor_.end()) campo = &*it;
    } else if (posicion < valor_.size()) {
      campo = &valor_[posicion];
    }
    if (!campo) return;
    const Ruta hijo = valor_.is_object() ? Ruta{&ruta_, clave} : Ruta{&ruta_, {}, posicion, true};
    resultado_ = leer(*campo, destino, hijo);
  }

  // Call it after the whole table is visited, when `campos_` is final. Seven elements for five
  // fields fail; a shorter array is accepted, as are unknown members of an object.
  [[nodiscard]] Resultado terminar() {
    if (resultado_ && valor_.is_array() && valor_.size() > campos_) {
      return std::unexpected(std::string(ruta_.texto().empty() ? "(top level)" : ruta_.texto()) +
                             ": invalid length " + std::to_string(valor_.size()) + ", expected at most " +
                             std::to_string(campos_) + " elements");
    }
    return resultado_;
  }

 private:
  const json& valor_;
  const Ruta& ruta_;
  std::size_t campos_ = 0;
  Resultado resultado_;
};

template <Registro S>
Resultado leer(const json& v, S& out, const Ruta& r) {
  if (!v.is_object() && !v.is_array()) return falla(r, v, "a record (object or array)");
  // Starts from a fresh record, so missing fields take the type's defaults and not what `out` held
  // before.
  S leido{};
  Lector lector(v, r);
  detail::describir(lector, leido);
  if (auto ok = lector.terminar(); !ok) return ok;
  out = std::move(leido);
  return {};
}

// A named connection is `nombre` plus the five connection fields on the same
// level; it must be an object.
Resultado leer(const json& v, NamedLlm& out, const Ruta& r) {
  if (!v.is_object()) return falla(r, v, "a named connection object");
  NamedLlm leido;
  if (const auto it = v.find("nombre"); it != v.end()) {
    if (auto ok = leer(*it, leido.nombre, Ruta{&r, "nombre"}); !ok) return ok;
  }
  // Passes the same object and path, so an error in a connection field shows no extra level for
  // `llm`.
  if (auto ok = leer(v, leido.llm, r); !ok) return ok;  // other members are ignored there
  out = std::move(leido);
  return {};
}

}  // namespace

// All or nothing: one bad value fails the whole decode, and DuloxConfig::load then falls back to
// the plain defaults.
std::expected<DuloxConfig, ConfigError> decode(const json& value) {
  DuloxConfig config;
  const Ruta raiz;
  if (auto ok = leer(value, config, raiz); !ok) return std::unexpected(ConfigError::json(std::move(ok).error()));
  return config;
}

}  // namespace dulox_config
