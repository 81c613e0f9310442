/*
 * Builds a conflict value from three optional terms, and turns such a value into a content object
 * once its invariant holds.
 */
#include "format/grafo/conflicto.hpp"

namespace format::grafo {

ValorConflictuado ValorConflictuado::de_tres(std::optional<TerminoConflicto> base,
                                             std::optional<TerminoConflicto> primero,
                                             std::optional<TerminoConflicto> segundo) {
  ValorConflictuado valor;
  valor.version = 1;
  // An absent term keeps its empty slot, so there are still two sides and one base.
  valor.lados = {std::move(primero), std::move(segundo)};
  valor.bases = {std::move(base)};
  return valor;
}

registro::Resultado<tipos::Objeto> objeto_conflicto(const ValorConflictuado& valor) {
  if (!valor.invariante_cumplido()) return std::unexpected(ValorConflictuado::invariante_impar_violado);

  tipos::Objeto objeto;
  // Sides go before bases and absent terms are skipped, so two sides without a base give two
  // references.
  for (const auto* terminos : {&valor.lados, &valor.bases})
    for (const auto& termino : *terminos)
      if (termino) objeto.referencias.push_back(termino->hash);

  auto datos = valor.serializar();
  if (!datos) return std::unexpected(datos.error());
  objeto.datos = std::move(*datos);
  return objeto;
}

}  // namespace format::grafo
