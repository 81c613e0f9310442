/*
 * Turns tree entries into a content object, with the serialised tree as payload and the entries'
 * hashes as references. Both are taken from the same sorted list.
 */
#include "format/grafo/arbol.hpp"

#include <algorithm>
#include <string_view>

namespace format::grafo {
namespace {

// Lexicographic by unsigned bytes; a prefix sorts first.
bool nombre_antes(const EntradaArbol& a, const EntradaArbol& b) noexcept {
  return std::lexicographical_compare(a.nombre.begin(), a.nombre.end(), b.nombre.begin(), b.nombre.end(),
                                      [](char x, char y) {
                                        // Where char is signed, byte 0xC3 would otherwise sort
                                        // before 'a'.
                                        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
                                      });
}

}  // namespace

registro::Resultado<tipos::Objeto> objeto_arbol(std::vector<EntradaArbol> entradas) {
  // Stable, so entries with equal names keep the caller's order.
  std::stable_sort(entradas.begin(), entradas.end(), nombre_antes);

  tipos::Objeto objeto;
  objeto.referencias.reserve(entradas.size());
  // Must run before the entries are moved into the tree below.
  for (const auto& entrada : entradas) objeto.referencias.push_back(entrada.hash);

  const Arbol arbol{.version = 1, .entradas = std::move(entradas)};
  auto datos = arbol.serializar();
  if (!datos) return std::unexpected(datos.error());
  objeto.datos = std::move(*datos);
  return objeto;
}

}  // namespace format::grafo
