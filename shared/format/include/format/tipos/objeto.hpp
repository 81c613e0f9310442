// format::tipos::Objeto: the platform's content object, a payload and the
// digests of the objects it refers to, in order, duplicates allowed (kind
// objeto, unversioned). An empty object encodes as 00 00.
#pragma once

#include <cstdint>
#include <vector>

#include "format/cable.hpp"
#include "format/registro.hpp"
#include "plat/compact/codec.hpp"

namespace format::tipos {

struct Objeto {
  std::vector<std::uint8_t> datos;
  std::vector<cable::Hash> referencias;

  friend bool operator==(const Objeto&, const Objeto&) = default;
  COMPACT_FIELDS(datos, referencias)
  FORMAT_REGISTRO(Objeto, "objeto")
};

}  // namespace format::tipos
