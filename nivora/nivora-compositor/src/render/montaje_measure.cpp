/*
 * Answers how large a leaf is under the layout engine's constraints. LeafMeasure looks the leaf up
 * among the text measures first, then among the intrinsic sizes, and reports zero by zero when
 * neither has it. A text gets a wrap width, is laid out and is reduced to a width and height. A
 * plain text with a noted signature goes through the layouts kept in the mounted tree.
 */
#include <cmath>
#include <optional>

#include "nivora_compositor/render/montaje.hpp"
#include "nivora_text/typesetter.hpp"

namespace nivora_compositor::render::montaje {

namespace {

// The wrap width of a text leaf under the engine's constraints.
std::optional<float> width_limit(const TextMeasure& m, KnownSize known, nivora_layout::Size<AvailableSpace> available) {
  // The engine's known width is rounded; one extra pixel keeps a text that
  // fitted exactly from wrapping when it is measured again at that width.
  std::optional<float> limit;
  // The limit stays empty for a nowrap text and for max-content, which leaves the text unwrapped.
  // A known width of 80 gives 81, while a definite 80 stays 80.
  if (!m.nowrap) {
    if (known.width)
      limit = *known.width + 1.0f;
    else if (available.width.kind == AvailableSpace::Kind::Definite)
      limit = available.width.value;
    else if (available.width.kind == AvailableSpace::Kind::MinContent)
      limit = 0.0f;
  }
  return limit;
}

bool is_rich(const TextMeasure& m) { return m.spans && !m.spans->empty(); }

nivora_text::Layout lay_out_plain(nivora_text::Typesetter& typesetter, const TextMeasure& m, std::optional<float> limit) {
  return typesetter.layout_clamped(nivora_text::shape_key_of(m, limit), m.max_lines,
                                   m.ellipsis);
}

// Must be given the limit the layout was made with, since that decides which of the two widths is
// reported.
nivora_layout::Size<float> size_of(const nivora_text::Layout& layout, std::optional<float> limit) {
  return {limit ? layout.width : layout.full_width, layout.height};
}

}  // namespace

nivora_layout::Size<float> measure_text_node(nivora_text::Typesetter& typesetter, const TextMeasure& m,
                                             KnownSize known, nivora_layout::Size<AvailableSpace> available) {
  const std::optional<float> limit = width_limit(m, known, available);
  if (!is_rich(m)) return size_of(lay_out_plain(typesetter, m, limit), limit);
  std::optional<std::string_view> family;
  if (m.family) family = *m.family;
  return size_of(typesetter.layout_spans(m.text, m.size, nivora_text::RunBrush{0, 0, 0, 1}, m.weight, m.line_height,
                                         m.italic, family, m.underline, m.strikethrough, *m.spans, limit, m.align),
                 limit);
}

nivora_layout::Size<float> measure_intrinsic(IntrinsicSize size, KnownSize known,
                                             nivora_layout::Size<AvailableSpace> available) noexcept {
  // fmax, not max: a NaN side counts as 0.
  const float iw = std::fmax(size.width, 0.0f);
  const float ih = std::fmax(size.height, 0.0f);
  float width = 0.0f;
  if (known.width) {
    width = *known.width;
  } else {
    switch (available.width.kind) {
      case AvailableSpace::Kind::MaxContent: width = iw; break;
      case AvailableSpace::Kind::MinContent: width = 0.0f; break;
      // Definite space can shrink the width but not stretch it: for an intrinsic width of 200, 300
      // available gives 200 and 50 gives 50. A negative space gives 0.
      case AvailableSpace::Kind::Definite: width = std::fmax(std::fmin(available.width.value, iw), 0.0f); break;
    }
  }
  // Unless the engine knows the height, it follows the chosen width by the intrinsic ratio: 200 by
  // 100 at width 50 is 25 high. With a zero side there is no ratio to divide by, and ih stands as
  // it is.
  float height = ih;
  if (known.height)
    height = *known.height;
  else if (iw > 0.0f && ih > 0.0f)
    height = ih * width / iw;
  return {width, height};
}

nivora_layout::Size<float> LeafMeasure::operator()(KnownSize known, nivora_layout::Size<AvailableSpace> available,
                                                   LayoutKey leaf) const {
  if (const TextMeasure* m = mounted_->text_measures.find(leaf)) {
    // A plain text whose signature the mount noted reuses the layout it was
    // last measured or painted with at this width.
    if (const std::optional<std::uint64_t> sig = mounted_->texts.noted(leaf); sig && !is_rich(*m)) {
      // The same limit goes into the shaping and into the callback, so the kept layout is matched
      // by the width it is laid out at.
      const std::optional<float> limit = width_limit(*m, known, available);
      const texto::Shaping shaping = texto::shaping_of(*m, *sig, limit, typesetter_->font_epoch());
      return size_of(mounted_->texts.laid(leaf, shaping, [&] { return lay_out_plain(*typesetter_, *m, limit); }),
                     limit);
    }
    return measure_text_node(*typesetter_, *m, known, available);
  }
  if (const IntrinsicSize* s = mounted_->intrinsic_sizes.find(leaf)) return measure_intrinsic(*s, known, available);
  return {0.0f, 0.0f};
}

}  // namespace nivora_compositor::render::montaje
