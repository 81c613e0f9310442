// The repaint cache: a subtree whose root carries a `repaint_boundary` key is
// recorded into a scene of its own (with the boundary's origin at (0, 0)) and
// appended again in later frames, without repainting, as long as the content
// hash of the subtree is unchanged. Moving a whole boundary keeps its
// recording: it is appended at the new origin.
//
// A boundary is cached only when no ancestor opens a layer, transform or clip
// (those would not carry over into a separate recording), no node of it
// carries a live attribute (custom or GPU painters, masks, animations, ripples,
// hero tags) and neither hover nor drop hover lies inside it; otherwise it is
// painted directly and its recording is dropped at the end of the frame.
// Recordings not used in a frame are dropped with it.
//
// One RepaintCache per window, used on the UI thread. The boundary hash is
// deterministic across frames and processes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "nivora_compositor/render/montaje.hpp"
#include "nivora_layout/computed_layout.hpp"
#include "nivora_text/typesetter.hpp"
#include "plat/base/hash.hpp"
#include "plat/scene/recording.hpp"

namespace nivora_compositor::render::cache {

// The boundary hash is the code base's stable hasher: fixed seed, floats by
// their bit patterns (0.0 and −0.0 differ).
using BoundaryHasher = plat::base::Stable64;

// Feeds red, green, blue, alpha as f32 bit patterns, in that order.
void hash_color(const view::Color& colour, BoundaryHasher& hasher) noexcept;

// Content hash of nodes [start, end): the node count, then per node its
// rectangle relative to (ox, oy) and every attribute the range painter reads
// except the hover and drop-hover colours (a hovered boundary is painted
// directly); a text as the `paint` column of TextSpec's field table. An index
// at or past `count` is a program fault.
[[nodiscard]] std::uint64_t boundary_hash(std::span<const montaje::MountedNode> nodes, std::size_t count,
                                          const nivora_layout::ComputedLayout& layout, std::size_t start,
                                          std::size_t end, float ox, float oy);

// Whether `before` and `now` feed the boundary hash the same bits, their
// rectangles and subtree shapes aside. False where unsure (text runs or
// spans), so that a true answer always means an equal hash contribution.
[[nodiscard]] bool same_painted_attributes(const view::NodeAttributes& before, const view::NodeAttributes& now);

// Attributes that open a layer, transform or clip for the node's subtree: a
// boundary below such a node is not cached.
[[nodiscard]] bool has_layering_attribute(const montaje::MountedNode& node) noexcept;
// Attributes whose drawing can change with no hashed attribute changing.
[[nodiscard]] bool has_live_attribute(const montaje::MountedNode& node) noexcept;

class RepaintCache {
 public:
  RepaintCache() = default;

  // Starts a frame: no key used yet.
  void begin_frame() { seen_.clear(); }
  // Drops every recording whose key was not used in this frame.
  void gc();
  // Drops every recording; the counters keep their values.
  void clear();

  [[nodiscard]] std::uint64_t hits() const noexcept { return hits_; }
  [[nodiscard]] std::uint64_t misses() const noexcept { return misses_; }
  [[nodiscard]] std::size_t size() const noexcept { return scenes_.size(); }
  [[nodiscard]] bool contains(std::uint64_t key) const { return scenes_.contains(key); }

 private:
  friend void paint_cached(plat::scene::Scene&, const montaje::Mounted&, const nivora_layout::ComputedLayout&,
                           nivora_text::Typesetter&, std::optional<std::size_t>, std::optional<std::size_t>,
                           RepaintCache&);

  struct Candidate {
    std::size_t start = 0;
    std::size_t end = 0;
    std::uint64_t key = 0;
  };
  // A boundary's recording and the hash it was recorded with, and what that
  // hash was last taken or confirmed over: the mount, the node range and the
  // layout. A re-mount of that mount that changed none of the range's nodes,
  // laid out to the same layout, has the same hash without taking it again.
  struct Recording {
    plat::scene::Scene scene;
    std::uint64_t hash = 0;
    std::uint64_t mount = 0;
    std::size_t start = 0;
    std::size_t end = 0;
    std::optional<nivora_layout::ComputedLayout::Stamp> layout;
  };

  std::unordered_map<std::uint64_t, Recording> scenes_;
  // A flat set: a frame inserts each key once or a few times, and emptying
  // it every frame must not free and allocate a node per key.
  std::vector<std::uint64_t> seen_;
  std::uint64_t hits_ = 0;
  std::uint64_t misses_ = 0;
  // Scratch of paint_cached, kept for its storage.
  std::vector<Candidate> candidates_;
  std::vector<std::size_t> layering_;
  std::vector<std::uint32_t> live_before_;
};

// Paints the whole tree into `scene` as the range painter would, appending
// unchanged boundaries from `cache` and recording changed ones.
void paint_cached(plat::scene::Scene& scene, const montaje::Mounted& mounted, const nivora_layout::ComputedLayout& layout,
                  nivora_text::Typesetter& typesetter, std::optional<std::size_t> hover,
                  std::optional<std::size_t> drop_hover, RepaintCache& cache);

}  // namespace nivora_compositor::render::cache
