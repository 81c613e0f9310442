/*
 * Finds subtrees that have looked the same for several frames and proposes them as repaint
 * boundaries. Each call walks the mounted nodes in order, hashes every eligible subtree and
 * compares the hash with the one kept from the previous call under the same start and end. Two
 * stacks of subtree ends tell the walk whether it is inside a layering node or inside a boundary,
 * existing or just proposed. The map filled in one call becomes the reference for the next, so
 * streaks count successive calls.
 */
#include "nivora_compositor/sugerencia.hpp"

#include <algorithm>
#include <cmath>

#include "nivora_compositor/render/cache.hpp"

namespace nivora_compositor::sugerencia {

namespace {

using render::montaje::MountedNode;

// The stack holds the ends of open subtrees, innermost last. An end at or before i is closed, so
// what remains encloses node i.
void pop_through(std::vector<std::size_t>& stack, std::size_t i) {
  while (!stack.empty() && stack.back() <= i) stack.pop_back();
}

bool lies_in(std::optional<std::size_t> index, std::size_t start, std::size_t end) {
  return index && *index >= start && *index < end;
}

// Rounds to the nearest integer, ties to even, as decimal text.
std::string whole(float v) {
  if (!std::isfinite(v)) return std::to_string(v);
  return std::to_string(static_cast<long long>(std::nearbyint(double{v})));
}

// The first `count` characters (UTF-8 code points) of `text`.
std::string_view first_chars(std::string_view text, std::size_t count) {
  std::size_t chars = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    // Bytes of the form 10xxxxxx continue a character; cutting only at other bytes keeps a
    // character whole.
    if ((static_cast<unsigned char>(text[k]) & 0xC0) == 0x80) continue;
    if (chars == count) return text.substr(0, k);
    ++chars;
  }
  return text;
}

}  // namespace

DetectorBoundaries DetectorBoundaries::con(std::size_t min_nodos, std::uint32_t min_cuadros) {
  DetectorBoundaries d;
  d.min_nodos_ = min_nodos;
  d.min_cuadros_ = min_cuadros;
  return d;
}

void DetectorBoundaries::clear() {
  anterior_.clear();
  actual_.clear();
}

std::vector<SugerenciaBoundary> DetectorBoundaries::observar(const render::montaje::Mounted& mounted,
                                                             const nivora_layout::ComputedLayout& layout,
                                                             std::optional<std::size_t> hover,
                                                             std::optional<std::size_t> drop_hover) {
  const std::size_t n = mounted.nodes.size();
  actual_.clear();
  std::vector<SugerenciaBoundary> result;
  std::vector<std::size_t> layering, covered;
  for (std::size_t i = 0; i < n; ++i) {
    const MountedNode& node = mounted.nodes[i];
    // The end is held between i + 1 and n, so the range has at least the node itself and stays
    // inside the vector.
    const std::size_t end = std::min(std::max(node.subtree_end, i + 1), n);
    pop_through(layering, i);
    const bool inside = !layering.empty();
    pop_through(covered, i);
    const bool is_boundary = node.rare->repaint_boundary.has_value();
    if (!covered.empty() || is_boundary) {
      if (is_boundary) covered.push_back(end);
    } else if (!inside && end - i >= min_nodos_ && !lies_in(hover, i, end) && !lies_in(drop_hover, i, end) &&
               std::none_of(mounted.nodes.begin() + static_cast<std::ptrdiff_t>(i),
                            mounted.nodes.begin() + static_cast<std::ptrdiff_t>(end),
                            render::cache::has_live_attribute)) {
      const std::optional<nivora_layout::Rect> r = layout.get(node.layout_id);
      const nivora_layout::Rect rect = r.value_or(nivora_layout::Rect{});
      const std::uint64_t hash = render::cache::boundary_hash(mounted.nodes, n, layout, i, end, rect.x, rect.y);
      const auto before = anterior_.find({i, end});
      // The same hash in three successive calls gives 1, 2, 3; a different hash, or a call in
      // which the subtree was not measured, starts again at 1.
      const std::uint32_t frames =
          before != anterior_.end() && before->second.first == hash ? before->second.second + 1 : 1;
      actual_[{i, end}] = {hash, frames};
      if (frames >= min_cuadros_) {
        std::optional<std::string> nombre;
        for (std::size_t k = i; k < end; ++k)
          if (mounted.nodes[k].text) {
            nombre = mounted.nodes[k].text->text;
            break;
          }
        result.push_back({std::move(nombre), i, end - i, {rect.x, rect.y, rect.w, rect.h}, frames});
        // Marking the subtree as covered keeps its descendants from being proposed as well, and
        // from being measured in this call.
        covered.push_back(end);
      }
    }
    // Pushed after the check above, so a layering node can itself be proposed while its
    // descendants cannot.
    if (render::cache::has_layering_attribute(node)) layering.push_back(end);
  }
  std::swap(anterior_, actual_);
  return result;
}

std::string describir(const SugerenciaBoundary& s) {
  std::string line = "  nodo " + std::to_string(s.primer) + " · " + std::to_string(s.nodos) + " nodos · (" +
                     whole(s.rect[0]) + "," + whole(s.rect[1]) + " " + whole(s.rect[2]) + "×" + whole(s.rect[3]) +
                     ") · " + std::to_string(s.cuadros) + " cuadros quieto";
  if (s.nombre) line += " «" + std::string(first_chars(*s.nombre, 28)) + "»";
  return line;
}

}  // namespace nivora_compositor::sugerencia
