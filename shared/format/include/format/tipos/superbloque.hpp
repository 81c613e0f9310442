// format::tipos::SuperBloque: the head record of a store (kind superbloque,
// unversioned). Its leading eight bytes and format number are carried as they
// are and never checked; it may carry one epoch seal, whose signature callers
// verify (through the spend counter) before trusting it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "format/cable.hpp"
#include "format/registro.hpp"
#include "format/tipos/sello_epoca.hpp"
#include "plat/compact/codec.hpp"

namespace format::tipos {

struct SuperBloque {
  std::array<std::uint8_t, 8> magia{};
  std::uint32_t formato = 0;
  std::uint64_t generacion = 0;
  std::uint64_t bloques = 0;
  std::optional<cable::Hash> raiz;
  std::optional<cable::Hash> manifiesto;
  std::uint64_t creado = 0;
  std::uint64_t actualizado = 0;
  std::optional<SelloEpoca> sello;

  friend bool operator==(const SuperBloque&, const SuperBloque&) = default;
  COMPACT_FIELDS(magia, formato, generacion, bloques, raiz, manifiesto, creado, actualizado, sello)
  FORMAT_REGISTRO(SuperBloque, "superbloque")
};

}  // namespace format::tipos
