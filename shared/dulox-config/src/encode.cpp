// DuloxConfig -> JSON value. Unsigned fields become unsigned JSON integers, so
// the sparse diff compares them as the parser would have read them.
#include <nlohmann/json.hpp>

#include "dulox_config/codec.hpp"
#include "esquema.hpp"

namespace dulox_config {
namespace {

using nlohmann::json;
using detail::Escrito;
using detail::Registro;

json escribir(const std::string& v) { return v; }
json escribir(bool v) { return v; }
json escribir(std::uint8_t v) { return static_cast<std::uint64_t>(v); }
json escribir(std::uint32_t v) { return static_cast<std::uint64_t>(v); }
json escribir(std::uint64_t v) { return v; }
// Declared ahead of the templates because ordinary name lookup inside a template sees only earlier
// declarations; the vector overload needs it for lists of NamedLlm.
json escribir(const NamedLlm& v);
template <Registro S>
json escribir(const S& s);

template <class T>
json escribir(const std::map<std::string, T, std::less<>>& mapa) {
  json objeto = json::object();
  for (const auto& [clave, valor] : mapa) objeto[clave] = escribir(valor);
  return objeto;
}

template <class T>
json escribir(const std::vector<T>& lista) {
  json arreglo = json::array();
  for (const T& elemento : lista) arreglo.push_back(escribir(elemento));
  return arreglo;
}

class Escritor {
 public:
  explicit Escritor(json& objeto) : objeto_(objeto) {}

  template <class T>
  void operator()(std::string_view clave, const T& valor, Escrito escrito = Escrito::Siempre) {
    // Only types with empty() can be left out. A number, a bool or a nested record is written
    // whatever `escrito` says, and an empty string under Siempre still becomes "".
    if constexpr (requires { valor.empty(); }) {
      if (escrito == Escrito::SiNoVacio && valor.empty()) return;
    }
    objeto_[clave] = escribir(valor);
  }

  // Preferred over the template for an optional<bool>: an unset switch leaves no member at all,
  // rather than a null.
  void operator()(std::string_view clave, const std::optional<bool>& valor) {
    if (valor) objeto_[clave] = *valor;
  }

 private:
  json& objeto_;
};

template <Registro S>
json escribir(const S& s) {
  json objeto = json::object();
  Escritor escritor(objeto);
  // Recursion happens here: each nested record in the table comes back through Escritor to this
  // template, as with DuloxConfig, then ai, then llm.
  detail::describir(escritor, s);
  return objeto;
}

json escribir(const NamedLlm& v) {
  json objeto = escribir(v.llm);
  objeto["nombre"] = v.nombre;
  return objeto;
}

}  // namespace

json encode(const DuloxConfig& config) { return escribir(config); }

}  // namespace dulox_config
