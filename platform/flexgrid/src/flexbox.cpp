// The flex layout algorithm of CSS Flexible Box Layout, section 9, with the
// automatic minimum size of flex items (section 4.5).
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine.hpp"

namespace plat::flexgrid {

using resolve::OptF;

namespace {

struct Axis {
  bool row;
  template <class T>
  [[nodiscard]] T& main(Size<T>& s) const noexcept { return row ? s.width : s.height; }
  template <class T>
  [[nodiscard]] T& cross(Size<T>& s) const noexcept { return row ? s.height : s.width; }
  template <class T>
  [[nodiscard]] const T& main(const Size<T>& s) const noexcept { return row ? s.width : s.height; }
  template <class T>
  [[nodiscard]] const T& cross(const Size<T>& s) const noexcept { return row ? s.height : s.width; }
  template <class T>
  [[nodiscard]] Size<T> make(T main, T cross) const noexcept { return row ? Size<T>{main, cross} : Size<T>{cross, main}; }
  // Start and end edges of an Edges record along the main / cross axis.
  template <class T>
  [[nodiscard]] T main_start(const Edges<T>& e) const noexcept { return row ? e.left : e.top; }
  template <class T>
  [[nodiscard]] T main_end(const Edges<T>& e) const noexcept { return row ? e.right : e.bottom; }
  template <class T>
  [[nodiscard]] T cross_start(const Edges<T>& e) const noexcept { return row ? e.top : e.left; }
  template <class T>
  [[nodiscard]] T cross_end(const Edges<T>& e) const noexcept { return row ? e.bottom : e.right; }
};

struct Item {
  std::uint32_t slot;
  Size<OptF> size, min_size, max_size;
  resolve::Margins margin;
  Size<float> pb;
  OptF aspect;
  AlignItems align_self;
  float grow, shrink;
  OptF cross_known;  // definite cross size before line layout (style or stretched)
  bool stretched = false;  // cross size stretched to its line: definite (section 9.4, step 11)

  float base = 0;            // flex base size (border box)
  float min_main = 0;        // resolved minimum, automatic minimum included
  bool min_pending = false;  // automatic minimum not computed yet (see below)
  OptF max_main;
  float hypothetical_main = 0;
  float target_main = 0;
  bool frozen = false;
  float violation = 0;

  float hypothetical_cross = 0;
  float target_cross = 0;
  float offset_main = 0;   // outer edge from the line's flex-start
  float offset_cross = 0;  // outer edge from the line's cross-start
  Edges<float> used_margin{};

  [[nodiscard]] float outer_main(const Axis& a, float inner) const { return inner + a.main_start(used_margin) + a.main_end(used_margin); }
};

struct Line {
  std::size_t begin, end;
  float cross = 0;
  float offset = 0;
};

bool is_reversed(FlexDirection d) { return d == FlexDirection::RowReverse || d == FlexDirection::ColumnReverse; }

AlignItems normalize(AlignItems a, bool cross_reversed) {
  // Start/End are physical; flex-start/flex-end follow the wrap direction.
  switch (a) {
    case AlignItems::Start: return cross_reversed ? AlignItems::FlexEnd : AlignItems::FlexStart;
    case AlignItems::End: return cross_reversed ? AlignItems::FlexStart : AlignItems::FlexEnd;
    case AlignItems::Baseline: return AlignItems::FlexStart;
    default: return a;
  }
}

// Leading space and spacing between boxes for a content-distribution keyword,
// in flex-relative terms (from flex-start).
void distribute(AlignContent keyword, bool axis_reversed, float free, std::size_t count, float& leading, float& between) {
  leading = 0.0f;
  between = 0.0f;
  AlignContent k = keyword;
  if (k == AlignContent::Start) k = axis_reversed ? AlignContent::FlexEnd : AlignContent::FlexStart;
  if (k == AlignContent::End) k = axis_reversed ? AlignContent::FlexStart : AlignContent::FlexEnd;
  if (free < 0.0f) {
    // Fallback alignments when the boxes overflow: the distributed forms fall
    // back to flex-start (space-around and space-evenly to "safe center",
    // which is flex-start on overflow).
    if (k == AlignContent::SpaceBetween || k == AlignContent::Stretch || k == AlignContent::SpaceAround ||
        k == AlignContent::SpaceEvenly)
      k = AlignContent::FlexStart;
  }
  const float n = static_cast<float>(count);
  switch (k) {
    case AlignContent::FlexEnd: leading = free; break;
    case AlignContent::Center: leading = free / 2.0f; break;
    case AlignContent::SpaceBetween:
      if (count > 1) between = free / (n - 1.0f);
      break;
    case AlignContent::SpaceAround:
      if (count > 0) {
        between = free / n;
        leading = between / 2.0f;
      }
      break;
    case AlignContent::SpaceEvenly:
      if (count > 0) {
        between = free / (n + 1.0f);
        leading = between;
      }
      break;
    default: break;
  }
}

// Resolving the flexible lengths of one line (section 9.7).
void resolve_flexible_lengths(std::vector<Item>& items, const Line& line, float inner_main, float gap, const Axis& axis) {
  const std::size_t n = line.end - line.begin;
  float hypothetical_sum = gap * static_cast<float>(n > 0 ? n - 1 : 0);
  for (std::size_t i = line.begin; i < line.end; ++i) hypothetical_sum += items[i].outer_main(axis, items[i].hypothetical_main);
  const bool growing = hypothetical_sum < inner_main;

  auto margins_of = [&](const Item& it) { return axis.main_start(it.used_margin) + axis.main_end(it.used_margin); };
  for (std::size_t i = line.begin; i < line.end; ++i) {
    Item& it = items[i];
    it.target_main = it.hypothetical_main;
    const float factor = growing ? it.grow : it.shrink;
    it.frozen = factor == 0.0f || (growing && it.base > it.hypothetical_main) ||
                (!growing && it.base < it.hypothetical_main);
  }
  auto free_space = [&] {
    float used = gap * static_cast<float>(n > 0 ? n - 1 : 0);
    for (std::size_t i = line.begin; i < line.end; ++i) {
      const Item& it = items[i];
      used += (it.frozen ? it.target_main : it.base) + margins_of(it);
    }
    return inner_main - used;
  };
  const float initial_free = free_space();

  for (;;) {
    bool all_frozen = true;
    float factor_sum = 0.0f, scaled_sum = 0.0f;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      const Item& it = items[i];
      if (it.frozen) continue;
      all_frozen = false;
      factor_sum += growing ? it.grow : it.shrink;
      scaled_sum += it.shrink * (it.base - axis.main(it.pb));
    }
    if (all_frozen) break;
    float remaining = free_space();
    if (factor_sum < 1.0f) {
      const float scaled = initial_free * factor_sum;
      if (std::fabs(scaled) < std::fabs(remaining)) remaining = scaled;
    }
    for (std::size_t i = line.begin; i < line.end; ++i) {
      Item& it = items[i];
      if (it.frozen) continue;
      if (growing) {
        it.target_main = factor_sum > 0.0f ? it.base + remaining * (it.grow / factor_sum) : it.base;
      } else {
        const float scaled = it.shrink * (it.base - axis.main(it.pb));
        it.target_main = scaled_sum > 0.0f ? it.base + remaining * (scaled / scaled_sum) : it.base;
      }
    }
    float total_violation = 0.0f;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      Item& it = items[i];
      if (it.frozen) continue;
      const float clamped = std::max(resolve::clamp(it.target_main, it.min_main, it.max_main), axis.main(it.pb));
      it.violation = clamped - it.target_main;
      it.target_main = clamped;
      total_violation += it.violation;
    }
    for (std::size_t i = line.begin; i < line.end; ++i) {
      Item& it = items[i];
      if (it.frozen) continue;
      if (total_violation == 0.0f || (total_violation > 0.0f && it.violation > 0.0f) ||
          (total_violation < 0.0f && it.violation < 0.0f))
        it.frozen = true;
    }
  }
}

}  // namespace

Size<float> Engine::compute_flexbox(std::uint32_t slot, const LayoutInput& in) {
  const Style& style = nodes_[slot].style;
  const OwnSizes o = own_sizes(style, in);
  if (in.run == RunMode::ComputeSize && o.known.width && o.known.height) return {*o.known.width, *o.known.height};

  const Axis axis{style.flex_direction == FlexDirection::Row || style.flex_direction == FlexDirection::RowReverse};
  const bool main_reversed = is_reversed(style.flex_direction);
  const bool wrap = style.flex_wrap != FlexWrap::NoWrap;
  const bool cross_reversed = style.flex_wrap == FlexWrap::WrapReverse;
  const OptF inner_main_known = axis.main(o.inner_known);
  const OptF inner_cross_known = axis.cross(o.inner_known);
  const AvailableSpace avail_main = axis.main(o.inner_available);
  const AvailableSpace avail_cross = axis.cross(o.inner_available);
  // column-gap runs between columns (the width axis).
  const float gap_main = resolve::non_negative(axis.main(style.gap), inner_main_known);
  const float gap_cross = resolve::non_negative(axis.cross(style.gap), inner_cross_known);
  const AlignItems container_align = style.align_items.value_or(AlignItems::Stretch);

  // Flex items (section 9.1): in-flow children; hidden ones are laid out empty.
  std::vector<Item> items;
  items.reserve(nodes_[slot].children.size());
  for (const std::uint32_t child : nodes_[slot].children) {
    const Style& cs = nodes_[child].style;
    if (cs.display == Display::None) {
      if (in.run == RunMode::PerformLayout) hide(child);
      continue;
    }
    if (cs.position == Position::Absolute) continue;
    Item it{};
    it.slot = child;
    it.aspect = resolve::aspect_ratio(cs);
    it.size = resolve::with_aspect(resolve::size(cs.size, o.percent_basis), it.aspect);
    it.min_size = resolve::size(cs.min_size, o.percent_basis);
    it.max_size = resolve::size(cs.max_size, o.percent_basis);
    it.margin = resolve::margins(cs, o.inner_known.width);
    it.used_margin = it.margin.px;
    it.pb = resolve::box(cs, o.inner_known.width).sum();
    it.align_self = normalize(cs.align_self.value_or(container_align), cross_reversed);
    it.grow = resolve::grow(cs);
    it.shrink = resolve::shrink(cs);
    it.max_main = axis.main(it.max_size);
    if (OptF c = axis.cross(it.size)) {
      it.cross_known = std::max(resolve::clamp(*c, axis.cross(it.min_size), axis.cross(it.max_size)), axis.cross(it.pb));
    } else if (!wrap && inner_cross_known && it.align_self == AlignItems::Stretch && resolve::computes_to_auto(axis.cross(cs.size)) &&
               !axis.cross_start(it.margin.is_auto) && !axis.cross_end(it.margin.is_auto)) {
      // A single-line container of definite cross size makes its stretched
      // items' cross size definite (section 9.8).
      const float margins = axis.cross_start(it.margin.px) + axis.cross_end(it.margin.px);
      it.cross_known = std::max(
          resolve::clamp(*inner_cross_known - margins, axis.cross(it.min_size), axis.cross(it.max_size)),
          axis.cross(it.pb));
    }
    items.push_back(it);
  }

  auto child_available_cross = [&](const Item& it) {
    if (!avail_cross.is_definite()) return avail_cross;
    const float margins = axis.cross_start(it.margin.px) + axis.cross_end(it.margin.px);
    return AvailableSpace::definite(std::max(0.0f, avail_cross.value - margins));
  };

  // The content-based minimum size of an item (section 4.5).
  auto automatic_minimum = [&](const Item& it) {
    Size<OptF> known{};
    axis.cross(known) = it.cross_known;
    const Size<float> measured =
        compute(it.slot, {RunMode::ComputeSize, SizingMode::ContentSize, known, o.percent_basis,
                          axis.make(AvailableSpace::min_content(), child_available_cross(it))});
    float content = axis.main(measured);
    if (it.aspect && it.cross_known) {
      // Transferred size suggestion: the cross size through the ratio.
      const float transferred = axis.row ? *it.cross_known * *it.aspect : *it.cross_known / *it.aspect;
      content = std::min(content, transferred);
    }
    if (OptF specified = axis.main(it.size)) content = std::min(content, *specified);
    if (it.max_main) content = std::min(content, *it.max_main);
    return content;
  };

  // Flex base size and hypothetical main size (section 9.2, step 3).
  const AvailableSpace content_probe =
      avail_main.kind == AvailableSpace::Kind::MinContent ? AvailableSpace::min_content() : AvailableSpace::max_content();
  for (Item& it : items) {
    const Style& cs = nodes_[it.slot].style;
    OptF basis = resolve::size(cs.flex_basis, inner_main_known);
    // auto (and an invalid basis, which acts as auto) takes the main size; a
    // percentage of an indefinite container is content-sized.
    const bool basis_auto = cs.flex_basis.is_auto() || !std::isfinite(cs.flex_basis.value) || cs.flex_basis.value < 0.0f;
    if (!basis && basis_auto) basis = axis.main(it.size);
    if (!basis && it.aspect && it.cross_known) basis = axis.row ? *it.cross_known * *it.aspect : *it.cross_known / *it.aspect;
    if (basis) {
      it.base = std::max(*basis, axis.main(it.pb));
    } else {
      Size<OptF> known{};
      axis.cross(known) = it.cross_known;
      const Size<float> measured =
          compute(it.slot, {RunMode::ComputeSize, SizingMode::ContentSize, known, o.percent_basis,
                            axis.make(content_probe, child_available_cross(it))});
      it.base = axis.main(measured);
    }

    // Minimum main size: the specified one, else the automatic minimum. When
    // the base size is the item's own definite size, the automatic minimum
    // (never above that size) cannot change the hypothetical size: it only
    // matters if the line shrinks, so it is computed then, if ever.
    if (OptF m = axis.main(it.min_size)) {
      it.min_main = *m;
    } else {
      const Overflow overflow = axis.row ? cs.overflow.x : cs.overflow.y;
      const bool scroll_container = overflow == Overflow::Hidden || overflow == Overflow::Scroll;
      const OptF specified = axis.main(it.size);
      if (scroll_container) {
        it.min_main = 0.0f;
      } else if (basis_auto && specified && it.base == std::max(*specified, axis.main(it.pb))) {
        it.min_pending = true;
        it.min_main = 0.0f;
      } else {
        it.min_main = automatic_minimum(it);
      }
    }
    it.min_main = std::max(it.min_main, axis.main(it.pb));
    it.hypothetical_main = resolve::clamp(it.base, it.min_main, it.max_main);
  }
  auto settle_minimum = [&](Item& it) {
    if (!it.min_pending) return;
    it.min_pending = false;
    it.min_main = std::max(automatic_minimum(it), axis.main(it.pb));
  };

  // Main size of the container (section 9.2, step 4).
  float inner_main;
  if (inner_main_known) {
    inner_main = *inner_main_known;
  } else {
    // An item's min-content contribution is its min-content size within its
    // own minimum and maximum; a flex item's automatic minimum plays no part
    // (a clipped item still contributes its content).
    auto min_content_contribution = [&](Item& it) {
      const float pb = axis.main(it.pb);
      const OptF min_specified = axis.main(it.min_size);
      if (OptF specified = axis.main(it.size)) return std::max(resolve::clamp(*specified, min_specified, it.max_main), pb);
      const Style& cs = nodes_[it.slot].style;
      const Overflow overflow = axis.row ? cs.overflow.x : cs.overflow.y;
      const bool scroll_container = overflow == Overflow::Hidden || overflow == Overflow::Scroll;
      if (!min_specified && !scroll_container) return it.min_main;  // the automatic minimum is that size
      return std::max(resolve::clamp(automatic_minimum(it), min_specified, it.max_main), pb);
    };
    const bool needs_min_content = axis.row && avail_main.kind != AvailableSpace::Kind::MaxContent;
    float max_content = 0.0f, min_content = 0.0f, widest_min = 0.0f;
    for (std::size_t i = 0; i < items.size(); ++i) {
      Item& it = items[i];
      const float gap = i > 0 ? gap_main : 0.0f;
      max_content += gap + it.outer_main(axis, it.hypothetical_main);
      if (!needs_min_content) continue;
      settle_minimum(it);
      const float least =
          it.shrink == 0.0f ? it.hypothetical_main : std::min(it.hypothetical_main, min_content_contribution(it));
      min_content += gap + it.outer_main(axis, least);
      widest_min = std::max(widest_min, it.outer_main(axis, least));
    }
    if (wrap) min_content = widest_min;
    // Fit-content belongs to the inline axis: an auto height is the content's,
    // whatever height is available (the box overflows a shorter space).
    if (!axis.row) {
      inner_main = max_content;
    } else {
      switch (avail_main.kind) {
        case AvailableSpace::Kind::MinContent: inner_main = min_content; break;
        case AvailableSpace::Kind::MaxContent: inner_main = max_content; break;
        default: inner_main = std::min(max_content, std::max(min_content, avail_main.value)); break;
      }
    }
    const float pb_main = axis.main(o.pb);
    const OptF min_main = axis.main(o.min), max_main = axis.main(o.max);
    inner_main = std::max(0.0f, resolve::clamp(inner_main + pb_main, min_main, max_main) - pb_main);
  }

  // Flex lines (section 9.3, step 5).
  std::vector<Line> lines;
  if (!wrap || items.empty()) {
    lines.push_back({0, items.size()});
  } else {
    std::size_t begin = 0;
    float used = 0.0f;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const float outer = items[i].outer_main(axis, items[i].hypothetical_main);
      if (i > begin && used + gap_main + outer > inner_main + 1e-3f) {
        lines.push_back({begin, i});
        begin = i;
        used = outer;
      } else {
        used += (i > begin ? gap_main : 0.0f) + outer;
      }
    }
    lines.push_back({begin, items.size()});
  }

  // Flexible lengths (section 9.7), then main-axis auto margins.
  for (const Line& line : lines) {
    const std::size_t n = line.end - line.begin;
    float hypothetical_sum = gap_main * static_cast<float>(n > 0 ? n - 1 : 0);
    for (std::size_t i = line.begin; i < line.end; ++i)
      hypothetical_sum += items[i].outer_main(axis, items[i].hypothetical_main);
    if (hypothetical_sum > inner_main)
      for (std::size_t i = line.begin; i < line.end; ++i) settle_minimum(items[i]);
    resolve_flexible_lengths(items, line, inner_main, gap_main, axis);
  }

  // A flexed main size is definite where the container's main size is
  // (section 9.8); only heights can be otherwise.
  const bool main_size_definite = axis.row || axis.main(o.percent_basis).has_value();

  // Hypothetical cross sizes (section 9.4, step 7).
  for (Item& it : items) {
    if (it.cross_known) {
      it.hypothetical_cross = *it.cross_known;
      continue;
    }
    Size<OptF> known{};
    axis.main(known) = it.target_main;
    const Size<float> measured =
        compute(it.slot, {RunMode::ComputeSize, SizingMode::InherentSize, known, o.percent_basis,
                          axis.make(AvailableSpace::definite(it.target_main), child_available_cross(it)),
                          main_size_definite});
    it.hypothetical_cross = std::max(
        resolve::clamp(axis.cross(measured), axis.cross(it.min_size), axis.cross(it.max_size)), axis.cross(it.pb));
  }

  // Cross size of each line (step 8) and of the container (step 15).
  auto outer_cross = [&](const Item& it, float inner) {
    return inner + axis.cross_start(it.margin.px) + axis.cross_end(it.margin.px);
  };
  if (!wrap && inner_cross_known) {
    lines[0].cross = *inner_cross_known;
  } else {
    for (Line& line : lines) {
      line.cross = 0.0f;
      for (std::size_t i = line.begin; i < line.end; ++i)
        line.cross = std::max(line.cross, outer_cross(items[i], items[i].hypothetical_cross));
    }
    if (!wrap) {
      const float pb_cross = axis.cross(o.pb);
      lines[0].cross = std::max(
          0.0f, resolve::clamp(lines[0].cross + pb_cross, axis.cross(o.min), axis.cross(o.max)) - pb_cross);
    }
  }
  float inner_cross;
  const float cross_gaps = gap_cross * static_cast<float>(lines.size() - 1);
  if (inner_cross_known) {
    inner_cross = *inner_cross_known;
  } else {
    inner_cross = cross_gaps;
    for (const Line& line : lines) inner_cross += line.cross;
    const float pb_cross = axis.cross(o.pb);
    inner_cross = std::max(0.0f, resolve::clamp(inner_cross + pb_cross, axis.cross(o.min), axis.cross(o.max)) - pb_cross);
  }
  const Size<float> container{
      o.known.width.value_or(axis.row ? inner_main + o.pb.width : inner_cross + o.pb.width),
      o.known.height.value_or(axis.row ? inner_cross + o.pb.height : inner_main + o.pb.height)};
  if (in.run == RunMode::ComputeSize) return container;

  // align-content: stretch (step 9) grows the lines of a multi-line container.
  const AlignContent align_content = style.align_content.value_or(AlignContent::Stretch);
  float lines_total = cross_gaps;
  for (const Line& line : lines) lines_total += line.cross;
  if (wrap && align_content == AlignContent::Stretch && inner_cross > lines_total) {
    const float extra = (inner_cross - lines_total) / static_cast<float>(lines.size());
    for (Line& line : lines) line.cross += extra;
    lines_total = inner_cross;
  }

  // Used cross sizes (step 11): stretched items fill their line.
  for (const Line& line : lines) {
    for (std::size_t i = line.begin; i < line.end; ++i) {
      Item& it = items[i];
      const Style& cs = nodes_[it.slot].style;
      const bool stretch = it.align_self == AlignItems::Stretch && resolve::computes_to_auto(axis.cross(cs.size)) &&
                           !axis.cross_start(it.margin.is_auto) && !axis.cross_end(it.margin.is_auto);
      it.stretched = stretch;
      if (stretch) {
        it.target_cross = std::max(resolve::clamp(line.cross - outer_cross(it, 0.0f), axis.cross(it.min_size),
                                                  axis.cross(it.max_size)),
                                   axis.cross(it.pb));
      } else {
        it.target_cross = it.hypothetical_cross;
      }
    }
  }

  // Main-axis alignment (section 9.5): auto margins first, then justify-content.
  const AlignContent justify = style.justify_content.value_or(AlignContent::FlexStart);
  for (const Line& line : lines) {
    const std::size_t n = line.end - line.begin;
    float free = inner_main - gap_main * static_cast<float>(n > 0 ? n - 1 : 0);
    std::size_t auto_margins = 0;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      free -= items[i].outer_main(axis, items[i].target_main);
      auto_margins += (axis.main_start(items[i].margin.is_auto) ? 1 : 0) + (axis.main_end(items[i].margin.is_auto) ? 1 : 0);
    }
    float leading = 0.0f, between = 0.0f;
    if (auto_margins > 0) {
      const float each = std::max(free, 0.0f) / static_cast<float>(auto_margins);
      for (std::size_t i = line.begin; i < line.end; ++i) {
        Item& it = items[i];
        // Margins here are kept in flex-relative order: start = flex-start.
        if (axis.main_start(it.margin.is_auto)) (axis.row ? it.used_margin.left : it.used_margin.top) = each;
        if (axis.main_end(it.margin.is_auto)) (axis.row ? it.used_margin.right : it.used_margin.bottom) = each;
      }
    } else {
      distribute(justify, main_reversed, free, n, leading, between);
    }
    float cursor = leading;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      Item& it = items[i];
      it.offset_main = cursor;
      cursor += it.outer_main(axis, it.target_main) + gap_main + between;
    }
  }

  // Cross-axis alignment of items in their line (section 9.6).
  for (const Line& line : lines) {
    for (std::size_t i = line.begin; i < line.end; ++i) {
      Item& it = items[i];
      const bool auto_start = axis.cross_start(it.margin.is_auto), auto_end = axis.cross_end(it.margin.is_auto);
      // Flex-relative: "start" is the line's flex cross-start.
      const bool flip = cross_reversed;
      const float free = line.cross - outer_cross(it, it.target_cross);
      float offset = 0.0f;
      if ((auto_start || auto_end) && free > 0.0f) {
        const bool lead = flip ? auto_end : auto_start;
        const bool trail = flip ? auto_start : auto_end;
        const float share = free / static_cast<float>((lead ? 1 : 0) + (trail ? 1 : 0));
        offset = lead ? share : 0.0f;
      } else if (!(auto_start || auto_end)) {
        switch (it.align_self) {
          case AlignItems::FlexEnd: offset = free; break;
          case AlignItems::Center: offset = free / 2.0f; break;
          default: break;
        }
      }
      it.offset_cross = offset;
    }
  }

  // Position the lines (align-content, section 9.4 step 9 / 9.6 step 16).
  {
    float leading = 0.0f, between = 0.0f;
    if (wrap) distribute(align_content, cross_reversed, inner_cross - lines_total, lines.size(), leading, between);
    float cursor = leading;
    for (Line& line : lines) {
      line.offset = cursor;
      cursor += line.cross + gap_cross + between;
    }
  }

  // Final layout of every item, then physical positions.
  const float content_main_start = axis.main_start(o.box.padding) + axis.main_start(o.box.border);
  const float content_cross_start = axis.cross_start(o.box.padding) + axis.cross_start(o.box.border);
  // The children's percentage basis: the final content box, but for a height
  // that is not definite.
  Size<OptF> inner_size{axis.row ? inner_main : inner_cross, axis.row ? inner_cross : inner_main};
  if (!o.percent_basis.height) inner_size.height = std::nullopt;
  for (const Line& line : lines) {
    for (std::size_t i = line.begin; i < line.end; ++i) {
      Item& it = items[i];
      const Size<float> size = axis.make(it.target_main, it.target_cross);
      const bool height_definite = axis.row ? it.stretched || it.cross_known.has_value() : main_size_definite;
      compute(it.slot, {RunMode::PerformLayout, SizingMode::InherentSize, {size.width, size.height}, inner_size,
                        {AvailableSpace::definite(size.width), AvailableSpace::definite(size.height)},
                        height_definite});
      const float outer_main = it.outer_main(axis, it.target_main);
      const float main_outer_start = main_reversed ? inner_main - it.offset_main - outer_main : it.offset_main;
      const float cross_outer = outer_cross(it, it.target_cross);
      const float cross_from_start = line.offset + it.offset_cross;
      const float cross_outer_start = cross_reversed ? inner_cross - cross_from_start - cross_outer : cross_from_start;
      const float main_pos = content_main_start + main_outer_start + axis.main_start(it.used_margin);
      const float cross_pos = content_cross_start + cross_outer_start + axis.cross_start(it.margin.px);
      Point<float> location = axis.row ? Point<float>{main_pos, cross_pos} : Point<float>{cross_pos, main_pos};
      const Point<float> shift = relative_offset(nodes_[it.slot].style, inner_size);
      location.x += shift.x;
      location.y += shift.y;
      nodes_[it.slot].unrounded = {location, size};
    }
  }

  layout_absolute_children(slot, container, o.box);
  return container;
}

}  // namespace plat::flexgrid
