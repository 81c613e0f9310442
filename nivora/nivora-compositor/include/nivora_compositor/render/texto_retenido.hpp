// Laid-out texts kept by a mounted tree between frames, so that painting and
// measuring a label whose text did not change does not ask the typesetter
// again (its cache holds only so many layouts; a frame with more labels than
// that would otherwise shape every one of them every frame).
//
// Entries are found by layout key. Each keeps the layout with what it was laid
// out from: the node's measure signature (render::medicion, which covers the
// text and every setting that shapes it except the decorations), underline,
// strikethrough, the wrap width (by its bits) and the typesetter's font
// epoch. A layout is reused only while all of them hold, so an entry found
// under a key it was not made for (nodes the mount did not create, such as
// memoised content, carry keys of their own) is either right or replaced.
//
// The retained re-mount notes each plain text node's signature here once per
// frame; painting and measuring read it. UI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "nivora_compositor/render/leaf_map.hpp"
#include "plat/base/numeric.hpp"
#include "plat/fonts/layout.hpp"

namespace nivora_compositor::render::texto {

using Key = plat::flexgrid::NodeId;

// What a kept layout was laid out from, besides its key.
struct Shaping {
  std::uint64_t sig = 0;
  bool underline = false;
  bool strikethrough = false;
  std::optional<float> max_width;
  std::uint64_t font_epoch = 0;

  [[nodiscard]] bool same_as(const Shaping& o) const noexcept {
    return sig == o.sig && underline == o.underline && strikethrough == o.strikethrough &&
           max_width.has_value() == o.max_width.has_value() &&
           (!max_width || plat::base::same_bits(*max_width, *o.max_width)) && font_epoch == o.font_epoch;
  }
};

class RetainedTexts {
 public:
  // Starts a frame: signatures noted before no longer count.
  void begin_frame() noexcept { ++frame_; }
  // Drops every entry: the layout tree was cleared, so no key lives on, and
  // the store never holds more than the current tree's texts.
  void forget_keys() {
    entries_ = LeafMap<Entry>{};
    begin_frame();
  }
  // This frame's measure signature of the plain text node under `key`.
  void note(Key key, std::uint64_t sig) {
    Entry& e = entries_.slot(key);
    e.noted_frame = frame_;
    e.noted_sig = sig;
  }
  // The signature noted for `key` this frame, if any.
  [[nodiscard]] std::optional<std::uint64_t> noted(Key key) const noexcept {
    const Entry* e = entries_.find(key);
    if (e == nullptr || e->noted_frame != frame_) return std::nullopt;
    return e->noted_sig;
  }

  // The layout kept under `key` when it was laid out from `shaping`;
  // otherwise `lay_out()`'s, kept in its place. The reference lives until the
  // next call.
  template <class LayOut>
  const plat::fonts::Layout& laid(Key key, const Shaping& shaping, LayOut&& lay_out) {
    Entry& e = entries_.slot(key);
    if (!(e.has_layout && e.shaping.same_as(shaping))) {
      e.layout = std::forward<LayOut>(lay_out)();
      e.shaping = shaping;
      e.has_layout = true;
    }
    return e.layout;
  }

 private:
  struct Entry {
    std::uint64_t noted_frame = 0;
    std::uint64_t noted_sig = 0;
    bool has_layout = false;
    Shaping shaping;
    plat::fonts::Layout layout;
  };
  LeafMap<Entry> entries_;
  std::uint64_t frame_ = 1;
};

}  // namespace nivora_compositor::render::texto
