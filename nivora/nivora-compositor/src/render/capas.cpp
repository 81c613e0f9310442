/*
 * Handles the content that sits above the ordinary painting: subtrees flagged as over layers,
 * nodes with their own over painter, and nodes that draw straight to the GPU. The painting passes
 * are independent walks over the mounted node list, and rectangles come from the layout by
 * layout_id. The two over passes take an origin (ox, oy) that is subtracted from layout
 * coordinates, while the GPU pass hands over layout coordinates as they are. The has_ queries
 * inspect nodes without touching the layout, and over_bbox measures the area that the two over
 * passes concern.
 */
#include "nivora_compositor/render/capas.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "nivora_compositor/render/rango.hpp"
#include "plat/base/utf8.hpp"

namespace nivora_compositor::render::capas {

namespace {

// Adds node k's box (its rectangle, widened by its shadow) to `acc`.
void add_box(std::optional<Bounds>& acc, const montaje::MountedNode& node, const nivora_layout::ComputedLayout& layout) {
  const std::optional<nivora_layout::Rect> r = layout.get(node.layout_id);
  if (!r) return;
  float x0 = r->x, y0 = r->y, x1 = r->x + r->w, y1 = r->y + r->h;
  if (const auto& shadow = node.rare->shadow) {
    // The shadow reaches three times its blur plus its spread beyond the shifted rectangle. With x
    // from 0 to 100, blur 4, spread 2 and dx 5, e is 14 and x runs from -9 to 119. The min and max
    // keep the node's own rectangle inside the box even when the shadow is smaller or lies to one
    // side.
    const float e = static_cast<float>(3.0 * shadow->blur + shadow->spread);
    const float dx = static_cast<float>(shadow->dx), dy = static_cast<float>(shadow->dy);
    x1 = std::max(x1, x1 + dx + e);
    y1 = std::max(y1, y1 + dy + e);
    x0 = std::min(x0, x0 + dx - e);
    y0 = std::min(y0, y0 + dy - e);
  }
  // The first box seeds the union, so the layout's origin is not drawn into it.
  if (!acc) {
    acc = Bounds{x0, y0, x1, y1};
    return;
  }
  acc->x0 = std::min(acc->x0, x0);
  acc->y0 = std::min(acc->y0, y0);
  acc->x1 = std::max(acc->x1, x1);
  acc->y1 = std::max(acc->y1, y1);
}

// Appends the shortest decimal text that reads back as the same float. The search for "n" below
// keeps nan and inf from gaining a fraction, and "e" does so for exponents.
void append_number(std::string& out, float value) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  const std::string_view text(buffer, ec == std::errc{} ? static_cast<std::size_t>(end - buffer) : 0);
  out += text;
  // Whole numbers keep a fractional part, so 100 reads 100.0.
  if (text.find_first_of(".en") == std::string_view::npos) out += ".0";
}

}  // namespace

std::optional<Bounds> over_bbox(const montaje::Mounted& mounted, const nivora_layout::ComputedLayout& layout) {
  const std::size_t n = mounted.nodes.size();
  std::optional<Bounds> acc;
  std::size_t i = 0;
  while (i < n) {
    const montaje::MountedNode& node = mounted.nodes[i];
    if (node.over_layer) {
      const std::size_t end = std::min(node.subtree_end, n);
      for (std::size_t k = i; k < end; ++k) add_box(acc, mounted.nodes[k], layout);
      // The whole subtree has just been added, so the walk jumps past it and nested over layers
      // are not measured again. Taking at least i + 1 keeps the loop moving whatever subtree_end
      // holds.
      i = std::max(i + 1, node.subtree_end);
    } else {
      if (node.rare->paint_over) add_box(acc, node, layout);
      ++i;
    }
  }
  // No over content gives nullopt, which callers can tell apart from a real box of zero size plus
  // its margin.
  if (!acc) return std::nullopt;
  return Bounds{acc->x0 - kOverMargin, acc->y0 - kOverMargin, acc->x1 + kOverMargin, acc->y1 + kOverMargin};
}

bool paint_over_layers_at(plat::scene::Scene& scene, const montaje::Mounted& mounted,
                          const nivora_layout::ComputedLayout& layout, nivora_text::Typesetter& typesetter,
                          std::optional<std::size_t> hover, std::optional<std::size_t> drop_hover, float ox, float oy) {
  const bool debug = debug_over_enabled();
  const std::size_t n = mounted.nodes.size();
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < n) {
    const montaje::MountedNode& node = mounted.nodes[i];
    if (!node.over_layer) {
      ++i;
      continue;
    }
    // The range holds at least the node itself and stays within the list. An over layer nested in
    // this one belongs to the same range, so it is neither started nor counted separately.
    const std::size_t end = std::min(std::max(node.subtree_end, i + 1), n);
    if (debug) {
      const std::string line = "[over] capa #" + std::to_string(count) + " idx=" + std::to_string(i) +
                               " subtree_end=" + std::to_string(node.subtree_end) +
                               " rect=" + debug_rect(layout.get(node.layout_id)) + "\n";
      std::fwrite(line.data(), 1, line.size(), stderr);
    }
    plat::geom::Affine transform = plat::geom::Affine::translate(-double{ox}, -double{oy});
    rango::paint_range(scene, mounted, layout, typesetter, hover, drop_hover, i, end, transform);
    ++count;
    i = end;
  }
  if (debug) {
    const std::string line =
        "[over] total capas over pintadas: " + std::to_string(count) + " (nodos=" + std::to_string(n) + ")\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  // True means that a range was handed to paint_range, not that something visible came out of it.
  return count > 0;
}

// Runs the painters in node order, so a later node draws over an earlier one. With ox = 100, a
// node at x = 120 is painted at 20.
bool paint_over_at(plat::scene::Scene& scene, const montaje::Mounted& mounted, const nivora_layout::ComputedLayout& layout,
                   nivora_text::Typesetter& typesetter, float ox, float oy) {
  bool called = false;
  for (const montaje::MountedNode& node : mounted.nodes) {
    const view::PainterFn& painter = node.rare->paint_over;
    if (!painter) continue;
    const std::optional<nivora_layout::Rect> r = layout.get(node.layout_id);
    if (!r) continue;
    painter(scene, typesetter, r->x - ox, r->y - oy, r->w, r->h);
    called = true;
  }
  return called;
}

bool paint_gpu(const montaje::Mounted& mounted, const nivora_layout::ComputedLayout& layout, plat::gpu::Device& device,
               plat::gpu::Queue& queue, plat::gpu::CommandEncoder& encoder, const plat::gpu::TextureView& target,
               std::uint32_t width, std::uint32_t height) {
  bool called = false;
  for (const montaje::MountedNode& node : mounted.nodes) {
    const view::GpuPainterFn& painter = node.rare->paint_gpu;
    if (!painter) continue;
    const std::optional<nivora_layout::Rect> r = layout.get(node.layout_id);
    if (!r) continue;
    // The painter also receives the target's full width and height, because its rectangle alone
    // does not say how large the surface is.
    painter(device, queue, encoder, target, r->x, r->y, r->w, r->h, width, height);
    called = true;
  }
  return called;
}

// A true answer does not promise that paint_gpu will call a painter: that pass also needs a
// rectangle for the node.
bool has_gpu_painter(const montaje::Mounted& mounted) noexcept {
  return std::any_of(mounted.nodes.begin(), mounted.nodes.end(),
                     [](const montaje::MountedNode& node) { return static_cast<bool>(node.rare->paint_gpu); });
}

bool has_over_painter(const montaje::Mounted& mounted) noexcept {
  return std::any_of(mounted.nodes.begin(), mounted.nodes.end(), [](const montaje::MountedNode& node) {
    return node.over_layer || static_cast<bool>(node.rare->paint_over);
  });
}

// Unlike the layer probe's switch, a value of "0" turns this one on.
bool debug_over_value(const char* value) noexcept {
  return value != nullptr && plat::base::is_valid_utf8(std::string_view(value));
}

bool debug_over_enabled() {
  // The environment is read once, on the first call, so later changes to the variable have no
  // effect in this process.
  static const bool on = debug_over_value(std::getenv("NIVORA_DEBUG_OVER"));
  return on;
}

std::string debug_rect(const std::optional<nivora_layout::Rect>& rect) {
  if (!rect) return "None";
  std::string out = "Some(Rect { x: ";
  append_number(out, rect->x);
  out += ", y: ";
  append_number(out, rect->y);
  out += ", w: ";
  append_number(out, rect->w);
  out += ", h: ";
  append_number(out, rect->h);
  out += " })";
  return out;
}

}  // namespace nivora_compositor::render::capas
