// format::grafo::Arbol: a tree of named entries, each naming an object by
// digest (kind arbol, version 1). objeto_arbol turns a list of entries into
// a content object: entries sorted stably by the unsigned bytes of their
// names (equal names keep their given order, duplicates stay), the tree's
// encoding as payload, and every entry's digest, in that order, as the
// references. Writing and reading a tree neither sort nor check the order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/cable.hpp"
#include "format/registro.hpp"
#include "format/tipos/objeto.hpp"
#include "plat/compact/codec.hpp"

namespace format::grafo {

// The five entry modes; the library attaches no behaviour to them.
enum class ModoEntrada : std::uint8_t {
  Archivo = 0,
  Ejecutable = 1,
  Enlace = 2,
  Directorio = 3,
  Submodulo = 4,
};
constexpr std::uint32_t compact_variant_count(ModoEntrada) { return 5; }

struct EntradaArbol {
  std::string nombre;
  ModoEntrada modo = ModoEntrada::Archivo;
  cable::Hash hash{};

  friend bool operator==(const EntradaArbol&, const EntradaArbol&) = default;
  COMPACT_FIELDS(nombre, modo, hash)
};

struct Arbol {
  std::uint32_t version = 1;
  std::vector<EntradaArbol> entradas;

  friend bool operator==(const Arbol&, const Arbol&) = default;
  COMPACT_FIELDS(version, entradas)
  FORMAT_REGISTRO_VERSIONADO(Arbol, "arbol", 1)
};

[[nodiscard]] registro::Resultado<tipos::Objeto> objeto_arbol(std::vector<EntradaArbol> entradas);

}  // namespace format::grafo
