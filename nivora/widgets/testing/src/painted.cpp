/*
 * Replays a scene's encoding and collects, in replay order, the draw commands whose geometry is a
 * path; other commands and other geometry are skipped.
 */
#include "nivora_widget_testing/painted.hpp"

#include <variant>

#include "plat/scene/replay.hpp"

namespace nivora_widget_testing {

std::vector<Drawn> drawn(const plat::scene::Scene& scene) {
  std::vector<Drawn> out;
  (void)plat::scene::replay(scene.encoding(), [&](const plat::scene::Command& command) {
    const auto* draw = std::get_if<plat::scene::DrawCommand>(&command);
    if (!draw) return;
    const auto* path = std::get_if<plat::scene::PathRef>(&draw->geometry);
    if (!path) return;
    Drawn d;
    // For a stroke, d.path is the line being stroked, not its outline, so d.bounds leaves out the
    // stroke's width.
    d.stroke = std::holds_alternative<plat::scene::Stroke>(draw->style);
    d.path = path->to_bez_path().transformed(draw->transform);
    // The path is already transformed here, and a control box covers control points too, so it can
    // exceed the curve.
    d.bounds = d.path.control_box();
    if (const auto* c = std::get_if<plat::scene::Color>(&draw->paint)) d.colour = *c;
    if (const auto* g = std::get_if<plat::scene::GradientRef>(&draw->paint))
      d.gradient = plat::scene::Gradient{g->kind, g->extend, {g->stops.begin(), g->stops.end()}};
    out.push_back(std::move(d));
  });
  return out;
}

}  // namespace nivora_widget_testing
