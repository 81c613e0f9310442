// Implicit animations and exit ghosts.
//
// Nodes carrying an AnimSpec are identified across frames by its key. When a
// node's transform, opacity, corner radius or background differ from what was
// last seen, the registry animates from the value on screen to the new one
// and writes the in-between values into the mounted node before it is
// painted. It also gives nodes entry animations (`appear`, `enter`) and exit
// animations: while a node that can exit (an AnimSpec with an `exit_token` or
// `exit_on_removal`) is alive, the frame stores a painted snapshot of its
// subtree; when the node disappears, or its exit token changes, the snapshot
// lives on as a ghost that fades out and moves towards the `exit` transform.
//
// Per frame, with one instant for the whole frame: reconcile (after layout),
// prepare_underlays, then after painting store_live_exit for each entry of
// live_exit_nodes, then replay_ghosts. reconcile's result says whether to
// draw another frame (running ghosts included).
//
// Values are compared by bit pattern, so an unchanged NaN target is unchanged
// and an idle window stops redrawing. Keys are meant to be unique per frame;
// duplicates share one entry and never keep a vanished key's state alive. A
// key is forgotten in the first frame no node carries it. Nodes without an
// AnimSpec are never touched. Nothing fails. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "nivora_compositor/anim/timing.hpp"
#include "nivora_compositor/render/montaje.hpp"
#include "nivora_compositor/view/types.hpp"
#include "plat/geom/affine.hpp"
#include "plat/scene/recording.hpp"

namespace nivora_compositor::anim {

using view::Affine;
using view::AnimSpec;
using view::Color;

// The four animated properties of a node, typed as the node's fields.
struct AnimProps {
  std::optional<Affine> transform;  // absent = identity
  std::optional<float> alpha;       // absent = 1
  double radius = 0;
  std::optional<Color> background;

  // Every property read from the node.
  [[nodiscard]] static AnimProps of(const render::montaje::MountedNode& node);
  // Bitwise equality: presence and the bits of every number.
  [[nodiscard]] bool same_as(const AnimProps& other) const noexcept;
};

// One key's animation: from `from` at `start` to `to` over `duration`.
struct AnimEntry {
  AnimProps from;
  AnimProps to;
  Instant start{};
  Duration duration{};
  Easing easing = nullptr;

  // Property by property at eased progress p: transforms and opacities blend
  // with identity / 1 standing in for an absent side; the radius blends; a
  // background blends only when both sides have one, else it is `to`'s.
  [[nodiscard]] AnimProps value(Instant now) const;
  [[nodiscard]] bool done(Instant now) const noexcept { return span_done(start, duration, now); }
};

// The last snapshot of a node that can exit, painted in window coordinates.
struct LiveExit {
  std::optional<Affine> exit;
  plat::scene::Scene scene;
  Duration duration{};
  Easing easing = nullptr;
  float centre_x = 0;  // of the node's rectangle when painted, or 0
  float centre_y = 0;
  bool ghost_under = false;
  bool ghost_hold = false;
};

// A snapshot left behind by a node that disappeared or switched content.
struct Ghost {
  std::optional<Affine> exit;
  plat::scene::Scene scene;
  Instant start{};
  Duration duration{};
  Easing easing = nullptr;
  float centre_x = 0;
  float centre_y = 0;
  bool ghost_under = false;
  bool ghost_hold = false;

  // identity + (exit − identity)·p about the centre; absent without `exit`.
  [[nodiscard]] std::optional<Affine> xf(Instant now) const;
  // With ghost_hold: 1 until done, then 0. Otherwise 1 − p.
  [[nodiscard]] float alpha(Instant now) const noexcept;
  [[nodiscard]] bool done(Instant now) const noexcept { return span_done(start, duration, now); }
};

// A node that can exit, as the frame paints its snapshot: the range
// [index, subtree_end) of the mounted tree.
struct LiveExitNode {
  std::size_t index = 0;
  std::size_t subtree_end = 0;
  std::uint64_t key = 0;
  friend bool operator==(const LiveExitNode&, const LiveExitNode&) = default;
};

class AnimRegistry {
 public:
  AnimRegistry() = default;

  // Advances every animated node to `now`, writing its transform, alpha,
  // radius and background. True while some entry runs or some ghost remains.
  [[nodiscard]] bool reconcile(render::montaje::Mounted& mounted, Instant now);

  // Sets the underlay of each node whose switched-out content is drawn
  // beneath it (`ghost_under`), and remembers those keys for replay_ghosts.
  void prepare_underlays(render::montaje::Mounted& mounted, Instant now);

  // The nodes that can exit, in tree order.
  [[nodiscard]] static std::vector<LiveExitNode> live_exit_nodes(const render::montaje::Mounted& mounted);

  // Stores (replacing) the snapshot of `key`, painted this frame.
  void store_live_exit(std::uint64_t key, plat::scene::Scene scene, float centre_x, float centre_y,
                       const AnimSpec& spec);

  // Draws every ghost not drawn as an underlay, each in a layer clipped to the
  // viewport, older ghosts first. True when some ghost exists.
  bool replay_ghosts(plat::scene::Scene& target, Instant now, float viewport_width, float viewport_height) const;

  // Inspection, for tests and diagnostics.
  [[nodiscard]] const AnimEntry* entry(std::uint64_t key) const;
  [[nodiscard]] const Ghost* ghost(std::uint64_t key) const;
  [[nodiscard]] bool has_live_exit(std::uint64_t key) const { return live_exits_.contains(key); }
  [[nodiscard]] std::size_t entry_count() const noexcept { return entries_.size(); }
  [[nodiscard]] std::size_t ghost_count() const noexcept { return ghosts_.size(); }
  [[nodiscard]] std::size_t live_exit_count() const noexcept { return live_exits_.size(); }
  [[nodiscard]] const std::vector<std::uint64_t>& underlay_keys() const noexcept { return underlay_keys_; }

 private:
  // One key's state: its animation, its last exit token, and the frame in
  // which it was last seen and last seen able to exit.
  struct Slot {
    AnimEntry entry;
    std::optional<std::uint64_t> exit_token;
    std::uint64_t seen_frame = 0;
    std::uint64_t exiting_frame = 0;
  };

  void make_ghost(std::uint64_t key, LiveExit&& live, Instant now);

  KeyMap<Slot> entries_;
  KeyMap<LiveExit> live_exits_;
  KeyMap<Ghost> ghosts_;
  std::vector<std::uint64_t> underlay_keys_;
  std::vector<std::uint64_t> cancelling_;  // scratch of reconcile
  std::uint64_t frame_ = 0;                // reconcile calls so far
};

}  // namespace nivora_compositor::anim
