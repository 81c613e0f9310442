#include "nivora_ui/eventloop/input.hpp"

#include <array>
#include <cmath>

#include "nivora_ui/eventloop/entorno.hpp"

namespace nivora_ui::eventloop::input {

bool click_diag_enabled() {
  static const bool activa = variable_puesta("MEDIA_CLICK_DIAG");
  return activa;
}

std::string_view nombre_cursor(nivora_compositor::view::CursorKind kind) {
  static constexpr std::array<std::string_view, 19> kNombres{
      "default",   "pointer",    "text",       "crosshair",   "move",        "grab",    "grabbing",
      "not-allowed", "wait",     "progress",   "help",        "col-resize",  "row-resize", "ew-resize",
      "ns-resize", "nesw-resize", "nwse-resize", "zoom-in",   "zoom-out"};
  const auto index = static_cast<std::size_t>(kind);
  return index < kNombres.size() ? kNombres[index] : std::string_view("default");
}

namespace {
float finito(float v) { return std::isfinite(v) ? v : 0.0f; }
}  // namespace

std::pair<float, float> convertir_rueda(const std::variant<plat::window::LineDelta, plat::window::PixelDelta>& delta) {
  const auto [raton_natural, touchpad_natural] = nivora_entrada::politica_rueda();
  float dx = 0, dy = 0;
  bool natural = false;
  if (const auto* lines = std::get_if<plat::window::LineDelta>(&delta)) {
    dx = lines->x;
    dy = -lines->y;
    natural = raton_natural;
  } else {
    const auto& pixels = std::get<plat::window::PixelDelta>(delta);
    dx = static_cast<float>(pixels.x) / kPixelesPorLinea;
    dy = -static_cast<float>(pixels.y) / kPixelesPorLinea;
    natural = touchpad_natural;
  }
  if (natural) {
    dx = -dx;
    dy = -dy;
  }
  return {finito(dx), finito(dy)};
}

std::uint8_t numero_fase(plat::window::TouchPhase phase) {
  switch (phase) {
    case plat::window::TouchPhase::Started:
      return 0;
    case plat::window::TouchPhase::Moved:
      return 1;
    default:
      return 2;
  }
}

float valor_pellizco(plat::window::TouchPhase phase, double delta) {
  if (phase == plat::window::TouchPhase::Moved && std::isfinite(delta)) return static_cast<float>(1 + delta);
  return 1.0f;
}

float valor_giro(plat::window::TouchPhase phase, float degrees) {
  if (phase == plat::window::TouchPhase::Moved && std::isfinite(degrees)) return degrees * 0.017453292f;
  return 0.0f;
}

void trazar_clic(const RenderCache& cache, float x, float y, bool rebuilt) {
  namespace hit = nivora_compositor::render::hit;
  nivora_hal::aviso::escribir("[click-diag] handle_left_press cursor=({},{}) cache={}", x, y,
                              rebuilt ? "frío→reconstruido" : "vigente");
  const Arbol arbol = arbol_de(cache);
  const auto target = hit::hit_test_pred(arbol.mounted, arbol.layout, x, y, hit::IsClickTarget{});
  if (!target) {
    nivora_hal::aviso::escribir("[click-diag] cursor=({},{}) sin hit", x, y);
  } else {
    const auto& node = arbol.mounted.nodes[*target];
    const auto rect = arbol.layout.get(node.layout_id);
    const std::string forma =
        rect ? fmt::format("Some(Rect {{ x: {}, y: {}, w: {}, h: {} }})", rect->x, rect->y, rect->w, rect->h) : "None";
    nivora_hal::aviso::escribir(
        "[click-diag] cursor=({},{}) GANA idx={} rect={} on_click={} on_click_screen={} over_layer={}", x, y, *target,
        forma, node.on_click.has_value(), node.rare.has_value() && static_cast<bool>(node.rare->on_click_screen),
        node.over_layer);
  }
  for (std::size_t i = 0; i < arbol.mounted.nodes.size(); ++i) {
    const auto& node = arbol.mounted.nodes[i];
    if (!node.over_layer) continue;
    const auto r = arbol.layout.get(node.layout_id);
    if (!r || !(x >= r->x && x < r->x + r->w && y >= r->y && y < r->y + r->h)) continue;
    nivora_hal::aviso::escribir("[click-diag]   over idx={} subtree_end={} rect=({},{},{},{}) → contiene el cursor", i,
                                node.subtree_end, r->x, r->y, r->w, r->h);
  }
}

}  // namespace nivora_ui::eventloop::input
