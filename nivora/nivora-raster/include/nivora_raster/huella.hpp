// Fingerprints of a scene's encoding: 64-bit values, equal for equal
// encodings for the whole run of the program (never stored or sent), so that
// a redraw can tell cheaply whether a scene is the previous one.
//
// The streams are read linearly without allocating; pixel data, font data
// and glyph caches are never read: images and fonts count by identity only
// (pixels rewritten under the same identity keep the fingerprint).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "plat/base/hash.hpp"
#include "plat/scene/encoding.hpp"

namespace nivora_raster::huella {

// A folded-multiply hasher with a fixed seed: each value is mixed in as an
// unsigned 64-bit integer.
using Hasher = plat::base::Stable64;

// Always present.
[[nodiscard]] std::optional<std::uint64_t> huella_escena(const plat::scene::Encoding& encoding) noexcept;
// "path_tags", "path_data", "draw_tags", "draw_data", "transforms", "resources".
[[nodiscard]] std::array<std::pair<std::string_view, std::uint64_t>, 6> huella_por_tramo(
    const plat::scene::Encoding& encoding) noexcept;
void hash_resources(const plat::scene::Resources& resources, Hasher& hasher) noexcept;
void hash_transform(const plat::scene::Transform& transform, Hasher& hasher) noexcept;
// The path data stream read as floats.
[[nodiscard]] std::vector<float> coords_de_paths(const plat::scene::Encoding& encoding);

}  // namespace nivora_raster::huella
