#include <cmath>
#include <optional>

#include "nivora_compositor/render/montaje.hpp"
#include "nivora_text/typesetter.hpp"

namespace nivora_compositor::render::montaje {

nivora_layout::Size<float> measure_text_node(nivora_text::Typesetter& typesetter, const TextMeasure& m,
                                             KnownSize known, nivora_layout::Size<AvailableSpace> available) {
  // The engine's known width is rounded; one extra pixel keeps a text that
  // fitted exactly from wrapping when it is measured again at that width.
  std::optional<float> limit;
  if (!m.nowrap) {
    if (known.width)
      limit = *known.width + 1.0f;
    else if (available.width.kind == AvailableSpace::Kind::Definite)
      limit = available.width.value;
    else if (available.width.kind == AvailableSpace::Kind::MinContent)
      limit = 0.0f;
  }

  std::optional<std::string_view> family;
  if (m.family) family = *m.family;

  nivora_text::Layout layout;
  if (m.spans && !m.spans->empty()) {
    layout = typesetter.layout_spans(m.text, m.size, nivora_text::RunBrush{0, 0, 0, 1}, m.weight, m.line_height,
                                     m.italic, family, m.underline, m.strikethrough, *m.spans, limit, m.align);
  } else {
    layout = typesetter.layout_clamped(nivora_text::shape_key_of(m, limit), m.max_lines, m.ellipsis);
  }
  return {limit ? layout.width : layout.full_width, layout.height};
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
      case AvailableSpace::Kind::Definite: width = std::fmax(std::fmin(available.width.value, iw), 0.0f); break;
    }
  }
  float height = ih;
  if (known.height)
    height = *known.height;
  else if (iw > 0.0f && ih > 0.0f)
    height = ih * width / iw;
  return {width, height};
}

nivora_layout::Size<float> LeafMeasure::operator()(KnownSize known, nivora_layout::Size<AvailableSpace> available,
                                                   LayoutKey leaf) const {
  if (const TextMeasure* m = mounted_->text_measures.find(leaf)) return measure_text_node(*typesetter_, *m, known, available);
  if (const IntrinsicSize* s = mounted_->intrinsic_sizes.find(leaf)) return measure_intrinsic(*s, known, available);
  return {0.0f, 0.0f};
}

}  // namespace nivora_compositor::render::montaje
