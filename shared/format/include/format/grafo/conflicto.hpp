// format::grafo::ValorConflictuado: the sides and bases of a conflict as
// optional terms (kind conflicto, version 1). Invariant: one more side than
// bases, absent terms included, so the number of terms is odd. Writing does
// not check it; reading checks it after the version ("conflicto ::
// invariante impar violado"), and so does objeto_conflicto before building.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "format/cable.hpp"
#include "format/grafo/arbol.hpp"
#include "format/registro.hpp"
#include "format/tipos/objeto.hpp"
#include "plat/compact/codec.hpp"

namespace format::grafo {

struct TerminoConflicto {
  ModoEntrada modo = ModoEntrada::Archivo;
  cable::Hash hash{};

  friend bool operator==(const TerminoConflicto&, const TerminoConflicto&) = default;
  COMPACT_FIELDS(modo, hash)
};

struct ValorConflictuado {
  std::uint32_t version = 1;
  std::vector<std::optional<TerminoConflicto>> lados;
  std::vector<std::optional<TerminoConflicto>> bases;

  // A three-way conflict: version 1, sides [primero, segundo], bases [base].
  // Absent terms are stored as given.
  [[nodiscard]] static ValorConflictuado de_tres(std::optional<TerminoConflicto> base,
                                                 std::optional<TerminoConflicto> primero,
                                                 std::optional<TerminoConflicto> segundo);

  [[nodiscard]] bool invariante_cumplido() const noexcept { return lados.size() == bases.size() + 1; }

  friend bool operator==(const ValorConflictuado&, const ValorConflictuado&) = default;
  COMPACT_FIELDS(version, lados, bases)
  FORMAT_REGISTRO_VERSIONADO(ValorConflictuado, "conflicto", 1)

  static constexpr registro::Fallo invariante_impar_violado = clase.fallo<"invariante impar violado">();

  [[nodiscard]] registro::Resultado<void> comprobar_lectura() const {
    if (!invariante_cumplido()) return std::unexpected(invariante_impar_violado);
    return {};
  }
};

// The value as an object: its encoding as payload, and the digests of the
// present sides, then of the present bases, as references.
[[nodiscard]] registro::Resultado<tipos::Objeto> objeto_conflicto(const ValorConflictuado& valor);

}  // namespace format::grafo
