// Laid-out texts kept by a mounted tree between frames, so that painting and
// measuring a label whose text did not change does not ask the typesetter
// again (its cache holds only so many layouts; a frame with more labels than
// that would otherwise shape every one of them every frame).
//
// Entries are found by layout key. Each keeps up to two layouts with what
// they were laid out from: the node's measure signature (render::medicion,
// which covers the text and every setting that shapes it except the
// decorations), underline, strikethrough, the wrap width (by its bits) and
// the typesetter's font epoch. One layout has no wrap width (the text's
// max-content form) and one has the last wrap width asked for (most often
// the min-content form, or the width a fixed box gives). A layout is reused
// only while all of them hold, so an entry found under a key it was not made
// for (nodes the mount did not create, such as memoised content, carry keys
// of their own) is either right or replaced. The one exception is proven
// exact: an unwrapped start-aligned layout that fits a wrap width is the
// layout at that width as well (see `unwrapped_fit_width`).
//
// The retained re-mount notes each plain text node's signature here once per
// frame; painting and measuring read it. A mount that starts the layout tree
// again hands the last tree's texts over by signature, so that a change of
// the tree's shape does not lay every label out anew. UI thread only.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "nivora_compositor/render/leaf_map.hpp"
#include "plat/base/invariant.hpp"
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
  // Start-aligned with no line limit: an unwrapped layout that fits a wrap
  // width serves it. The signature covers both settings.
  bool start_unclamped = false;

  [[nodiscard]] bool same_as(const Shaping& o) const noexcept {
    return same_text_as(o) && max_width.has_value() == o.max_width.has_value() &&
           (!max_width || plat::base::same_bits(*max_width, *o.max_width));
  }
  // The same text and settings, whatever the wrap width.
  [[nodiscard]] bool same_text_as(const Shaping& o) const noexcept {
    return sig == o.sig && underline == o.underline && strikethrough == o.strikethrough &&
           font_epoch == o.font_epoch && start_unclamped == o.start_unclamped;
  }
};

// The least wrap width at which `unwrapped`, laid out with none, is the
// layout at that width too; infinity when no width will do. The line
// breaker breaks only before a unit that would end past the wrap width, so
// lines no wider than it are not broken, and start-aligned left-to-right
// lines stay at 0 whatever the width. Right-to-left lines move with it. A
// quarter pixel of room covers the breaker summing the advances in another
// order than the line's width was.
[[nodiscard]] inline float unwrapped_fit_width(const plat::fonts::Layout& unwrapped) noexcept {
  for (const plat::fonts::Line& line : unwrapped.lines)
    if (line.rtl) return std::numeric_limits<float>::infinity();
  return unwrapped.width + 0.25f;
}

// What a plain text (a TextSpec or its measure record) with measure signature
// `sig` is laid out from at wrap width `limit`.
template <class Text>
[[nodiscard]] Shaping shaping_of(const Text& t, std::uint64_t sig, std::optional<float> limit,
                                 std::uint64_t font_epoch) noexcept {
  const bool start_unclamped = t.align == decltype(t.align)::Start && (!t.max_lines || *t.max_lines == 0);
  return {sig, t.underline, t.strikethrough, limit, font_epoch, start_unclamped};
}

class RetainedTexts {
 public:
  // Starts a frame: signatures noted before no longer count.
  void begin_frame() noexcept { ++frame_; }
  // The layout tree was cleared, so no key lives on: the entries leave their
  // keys and wait, found by the signature last noted for them, until `note`
  // hands them to a node of the new tree with that signature;
  // `drop_unclaimed` frees the rest, so the store never holds more than the
  // current tree's texts.
  void forget_keys() {
    previous_ = std::move(entries_);
    entries_ = LeafMap<Entry>{};
    by_sig_ = LeafMap<Claim>{};
    previous_.for_each([this](Key key, const Entry& e) {
      if (e.noted_frame == 0 || !(e.unwrapped.held || e.wrapped.held)) return;
      Claim& claim = by_sig_.slot(Key{e.noted_sig});
      if (!claim.open) claim = {key, true};
    });
    begin_frame();
  }
  // Frees what `forget_keys` kept that no node claimed.
  void drop_unclaimed() {
    previous_ = LeafMap<Entry>{};
    by_sig_ = LeafMap<Claim>{};
  }
  // This frame's measure signature of the plain text node under `key`.
  void note(Key key, std::uint64_t sig) {
    Entry& e = entries_.slot(key);
    if (e.noted_frame == 0 && !by_sig_.empty()) claim(e, sig);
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
    if (!shaping.max_width) return e.unwrapped.keep(shaping, std::forward<LayOut>(lay_out));
    if (shaping.start_unclamped && e.unwrapped.held && e.unwrapped.shaping.same_text_as(shaping) &&
        e.unwrapped.fit_width <= *shaping.max_width)
      return e.unwrapped.layout;
    return e.wrapped.keep(shaping, std::forward<LayOut>(lay_out));
  }

 private:
  struct Kept {
    bool held = false;
    Shaping shaping;
    plat::fonts::Layout layout;
    float fit_width = std::numeric_limits<float>::infinity();  // the least wrap width it serves

    template <class LayOut>
    const plat::fonts::Layout& keep(const Shaping& from, LayOut&& lay_out) {
      if (!(held && shaping.same_as(from))) {
        layout = std::forward<LayOut>(lay_out)();
        shaping = from;
        held = true;
        fit_width = from.max_width ? std::numeric_limits<float>::infinity() : unwrapped_fit_width(layout);
      }
      return layout;
    }
  };
  struct Entry {
    std::uint64_t noted_frame = 0;
    std::uint64_t noted_sig = 0;
    Kept unwrapped;  // laid out with no wrap width
    Kept wrapped;    // at the last wrap width the unwrapped one did not serve
  };
  // The last tree's entry for a signature, until a node claims it.
  struct Claim {
    Key key;
    bool open = false;
  };
  // A new entry takes the layouts the last tree kept for `sig`, if any.
  void claim(Entry& e, std::uint64_t sig) {
    Claim* claim = by_sig_.find(Key{sig});
    if (claim == nullptr || !claim->open) return;
    claim->open = false;
    Entry* old = previous_.find(claim->key);
    INVARIANT(old != nullptr, "a claim names an entry of the last tree");
    e.unwrapped = std::move(old->unwrapped);
    e.wrapped = std::move(old->wrapped);
  }

  LeafMap<Entry> entries_;
  LeafMap<Entry> previous_;  // the last tree's, while a new mount claims them
  LeafMap<Claim> by_sig_;
  std::uint64_t frame_ = 1;
};

}  // namespace nivora_compositor::render::texto
