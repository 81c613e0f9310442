// A widget's view as the window would show it: mounted, laid out for a window
// of a given size with the fonts held in the program, hit-tested with the
// compositor's hit walks following the runtime's pointer rules, and painted
// offscreen through the compositor's painter and the platform rasteriser.
//
// For tests and benchmarks only; UI thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "nivora_compositor/render/montaje.hpp"
#include "nivora_compositor/render/retenido.hpp"
#include "nivora_compositor/view/view.hpp"
#include "nivora_layout/computed_layout.hpp"
#include "plat/raster/rasterizer.hpp"

namespace nivora_text {
class Typesetter;
}

namespace nivora_widget_testing {

using nivora_compositor::render::montaje::Mounted;
using nivora_compositor::render::montaje::MountedNode;
using nivora_compositor::view::AnyMsg;
using nivora_compositor::view::SemanticRole;
using nivora_layout::Rect;

// This thread's typesetter over the three embedded faces only, so layouts
// and renders do not depend on the fonts a machine has installed. Test
// binaries that also measure with nivora_text::text_width hide the machine's
// fonts (plat::testing::use_no_system_fonts) so that both agree.
[[nodiscard]] nivora_text::Typesetter& typesetter();

class Montaje {
 public:
  Montaje(nivora_compositor::view::NodePtr view, float width, float height);
  template <class Msg>
  Montaje(nivora_compositor::view::View<Msg> view, float width, float height)
      : Montaje(std::move(view).into_node(), width, height) {}

  [[nodiscard]] const Mounted& mounted() const noexcept { return mounted_; }
  [[nodiscard]] const nivora_layout::ComputedLayout& layout() const noexcept { return layout_; }
  [[nodiscard]] std::size_t size() const noexcept { return mounted_.nodes.size(); }
  [[nodiscard]] const MountedNode& node(std::size_t i) const;
  // The node's absolute rectangle (a program fault when it has none).
  [[nodiscard]] Rect rect(std::size_t i) const;

  // Indices, in pre-order, of the nodes for which `pred` holds.
  [[nodiscard]] std::vector<std::size_t> find(const std::function<bool(const MountedNode&)>& pred) const;
  [[nodiscard]] std::vector<std::size_t> with_role(SemanticRole role) const;
  // The node whose accessible label is `label` (the first one).
  [[nodiscard]] std::optional<std::size_t> with_label(std::string_view label) const;
  [[nodiscard]] static std::string label_of(const MountedNode& node);
  // Index of the parent of node i (none for the root).
  [[nodiscard]] std::optional<std::size_t> parent(std::size_t i) const;
  // The direct children of node i.
  [[nodiscard]] std::vector<std::size_t> children(std::size_t i) const;

  // What a primary press and release at (x, y) yields, by the runtime's rules:
  // the topmost click target; its on_click_screen (given its rectangle), else
  // its on_click_at (given the point relative to it and its size), else its
  // on_click message. None when nothing is hit or the handler yields nothing.
  [[nodiscard]] std::optional<AnyMsg> click(float x, float y) const;
  // The index of the click target at (x, y).
  [[nodiscard]] std::optional<std::size_t> click_target(float x, float y) const;
  // A secondary press: on_right_click_screen (given the point and the node's
  // size), else on_right_click_at, else on_right_click.
  [[nodiscard]] std::optional<AnyMsg> right_click(float x, float y) const;
  // The double tap of the topmost double-tap target; whether that node is
  // exclusive comes with it.
  [[nodiscard]] std::optional<AnyMsg> double_tap(float x, float y, bool* exclusive = nullptr) const;
  // The node that takes hover at (x, y) and its pointer-enter and -leave messages.
  [[nodiscard]] std::optional<std::size_t> hover_target(float x, float y) const;
  [[nodiscard]] std::optional<AnyMsg> pointer_enter(float x, float y) const;
  [[nodiscard]] std::optional<AnyMsg> pointer_leave(float x, float y) const;
  // The payload a drag started at (x, y) carries, and what its start yields.
  [[nodiscard]] std::optional<std::uint64_t> drag_payload(float x, float y) const;
  [[nodiscard]] std::optional<AnyMsg> drag_start(float x, float y) const;
  // The topmost drop target at (x, y) and what it yields for `payload`.
  [[nodiscard]] std::optional<std::size_t> drop_target(float x, float y) const;
  [[nodiscard]] std::optional<AnyMsg> drop(float x, float y, std::uint64_t payload) const;

  // The scene the tree paints, the node `hover` with its hover colour, then
  // the over-layer painters.
  [[nodiscard]] plat::scene::Scene scene(std::optional<std::size_t> hover = std::nullopt) const;
  // That scene drawn over `base` (straight RGBA); straight (not
  // premultiplied) RGBA8.
  [[nodiscard]] plat::raster::RgbaImage render(std::uint32_t width, std::uint32_t height, plat::scene::Color base,
                                               std::optional<std::size_t> hover = std::nullopt) const;

 private:
  nivora_layout::LayoutTree tree_;
  Mounted mounted_;
  nivora_layout::ComputedLayout layout_;
};

// Frames of one window as the runtime makes them: each view is re-mounted onto
// the previous frame's layout nodes when its shape is unchanged and laid out
// into the recycled result, so a steady frame costs what it costs there.
class Marcos {
 public:
  Marcos(float width, float height) : width_(width), height_(height) {}
  // Mounts and lays out one frame; returns the number of nodes.
  std::size_t frame(nivora_compositor::view::NodePtr view);
  template <class Msg>
  std::size_t frame(nivora_compositor::view::View<Msg> view) {
    return frame(std::move(view).into_node());
  }

 private:
  float width_;
  float height_;
  nivora_layout::LayoutTree tree_;
  std::optional<nivora_compositor::render::retenido::RetainedLayout> retained_;
  std::optional<Mounted> mounted_;
  std::optional<nivora_layout::ComputedLayout> layout_;
};

}  // namespace nivora_widget_testing
