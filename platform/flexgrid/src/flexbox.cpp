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
  OptF set_main;              // the main size as set, not through the aspect ratio
  OptF cross_min, cross_max;  // the cross limits as set: a stretched size takes no ratio's
  resolve::Margins margin;
  Size<float> pb;
  OptF aspect;
  AlignItems align_self;
  float grow, shrink;
  OptF cross_known;  // definite cross size before line layout (style or stretched)
  OptF content_cross;  // the cross size its content is measured at: cross_known, else in a column its fitted width
  bool stretched = false;  // cross size stretched to its line: definite (section 9.4, step 11)
  bool main_definite = false;  // the flexed main size is definite: its content's percentages resolve

  float base = 0;            // flex base size (border box)
  bool base_from_content = false;  // no definite basis: the base is the content's size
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
  [[nodiscard]] float outer_cross(const Axis& a, float inner) const {
    return inner + a.cross_start(margin.px) + a.cross_end(margin.px);
  }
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
  if (free < 0.0f) {
    // Fallback alignments when the boxes overflow: space-between and stretch
    // fall back to flex-start, space-around and space-evenly to "safe
    // center", which is start on overflow.
    if (k == AlignContent::SpaceBetween || k == AlignContent::Stretch) k = AlignContent::FlexStart;
    if (k == AlignContent::SpaceAround || k == AlignContent::SpaceEvenly) k = AlignContent::Start;
  }
  if (k == AlignContent::Start) k = axis_reversed ? AlignContent::FlexEnd : AlignContent::FlexStart;
  if (k == AlignContent::End) k = axis_reversed ? AlignContent::FlexStart : AlignContent::FlexEnd;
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

// One run of the algorithm over one container: the container's facts every
// step reads, the items and lines the steps fill in, and one method per step,
// called in the order of section 9.
class FlexRun {
 public:
  FlexRun(Engine& engine, std::uint32_t slot, const LayoutInput& in, const OwnSizes& o)
      : engine_(engine),
        slot_(slot),
        in_(in),
        style_(engine.node(slot).style),
        o_(o),
        axis_{style_.flex_direction == FlexDirection::Row || style_.flex_direction == FlexDirection::RowReverse},
        main_reversed_(is_reversed(style_.flex_direction)),
        wrap_(style_.flex_wrap != FlexWrap::NoWrap),
        cross_reversed_(style_.flex_wrap == FlexWrap::WrapReverse),
        inner_main_known_(axis_.main(o.inner_known)),
        inner_cross_known_(axis_.cross(o.inner_known)),
        avail_main_(axis_.main(o.inner_available)),
        avail_cross_(axis_.cross(o.inner_available)),
        // column-gap runs between columns (the width axis). A percentage gap
        // of a height that is not definite is 0, in sizing and in layout alike.
        gap_main_(resolve::non_negative(axis_.main(style_.gap), axis_.main(o.percent_basis))),
        gap_cross_(resolve::non_negative(axis_.cross(style_.gap), axis_.cross(o.percent_basis))),
        // A flexed main size is definite where the container's main size is
        // (section 9.8); only heights can be otherwise.
        main_size_definite_(axis_.row || axis_.main(o.percent_basis).has_value()) {}

  Size<float> run() {
    collect_items();
    determine_base_sizes();
    inner_main_ = container_main_size();
    collect_lines();
    resolve_lines();
    hypothetical_cross_sizes();
    line_cross_sizes();
    inner_cross_ = container_cross_size();
    const Size<float> container{
        o_.known.width.value_or(axis_.row ? inner_main_ + o_.pb.width : inner_cross_ + o_.pb.width),
        o_.known.height.value_or(axis_.row ? inner_cross_ + o_.pb.height : inner_main_ + o_.pb.height)};
    if (in_.run == RunMode::ComputeSize) return container;
    const float lines_total = stretch_lines();
    used_cross_sizes();
    align_main();
    align_cross();
    position_lines(lines_total);
    place_items();
    engine_.layout_absolute_children(slot_, container, o_.box);
    return container;
  }

 private:
  // Flex items (section 9.1): in-flow children; hidden ones are laid out empty.
  void collect_items() {
    const AlignItems container_align = style_.align_items.value_or(AlignItems::Stretch);
    const std::vector<std::uint32_t>& children = engine_.node(slot_).children;
    items_.reserve(children.size());
    for (const std::uint32_t child : children) {
      const Style& cs = engine_.node(child).style;
      if (cs.display == Display::None) {
        if (in_.run == RunMode::PerformLayout) engine_.hide(child);
        continue;
      }
      if (cs.position == Position::Absolute) continue;
      items_.push_back(item_of(child, cs, container_align));
    }
  }

  [[nodiscard]] Item item_of(std::uint32_t child, const Style& cs, AlignItems container_align) const {
    const Axis& axis = axis_;
    Item it{};
    it.slot = child;
    it.aspect = resolve::aspect_ratio(cs);
    it.min_size = resolve::min_size(cs.min_size, o_.percent_basis);
    it.max_size = resolve::size(cs.max_size, o_.percent_basis);
    it.cross_min = axis.cross(it.min_size);
    it.cross_max = axis.cross(it.max_size);
    const OptF own_max_main = axis.main(it.max_size);
    it.pb = resolve::box(cs, o_.inner_known.width).sum();
    const Size<OptF> set = resolve::size(cs.size, o_.percent_basis);
    it.size = resolve::with_aspect(set, it.min_size, it.max_size, it.aspect, it.pb);
    it.set_main = axis.main(set);
    it.margin = resolve::margins(cs, o_.inner_known.width);
    it.used_margin = it.margin.px;
    it.align_self = normalize(cs.align_self.value_or(container_align), cross_reversed_);
    it.grow = resolve::grow(cs);
    it.shrink = resolve::shrink(cs);
    // A maximum the ratio carries over from the cross axis bounds the main
    // size the ratio gives, not a basis the style sets.
    it.max_main = cs.flex_basis.is_auto() ? axis.main(it.max_size) : own_max_main;
    // Only a cross size as set is known before the line is laid out: one the
    // ratio gives from the main size follows the flexed main size instead.
    if (OptF c = axis.cross(set) ? axis.cross(it.size) : std::nullopt) {
      it.cross_known = std::max(resolve::clamp(*c, axis.cross(it.min_size), axis.cross(it.max_size)), axis.cross(it.pb));
    } else if (!wrap_ && inner_cross_known_ && it.align_self == AlignItems::Stretch &&
               resolve::computes_to_auto(axis.cross(cs.size)) && !axis.cross_start(it.margin.is_auto) &&
               !axis.cross_end(it.margin.is_auto)) {
      // A single-line container of definite cross size makes its stretched
      // items' cross size definite (section 9.8).
      const float margins = axis.cross_start(it.margin.px) + axis.cross_end(it.margin.px);
      it.cross_known =
          std::max(resolve::clamp(*inner_cross_known_ - margins, it.cross_min, it.cross_max), axis.cross(it.pb));
    }
    it.content_cross = it.cross_known;
    if (!axis.row && !it.cross_known) {
      // Text wraps at a column item's width, found before its height: its
      // fit-content width within its own limits, percentages resolved.
      it.content_cross = engine_.compute(child, {RunMode::ComputeSize, SizingMode::InherentSize, {}, o_.percent_basis,
                                                 {child_available_cross(it), AvailableSpace::max_content()}})
                             .width;
    }
    return it;
  }

  [[nodiscard]] AvailableSpace child_available_cross(const Item& it) const {
    if (!avail_cross_.is_definite()) return avail_cross_;
    const float margins = axis_.cross_start(it.margin.px) + axis_.cross_end(it.margin.px);
    return AvailableSpace::definite(std::max(0.0f, avail_cross_.value - margins));
  }

  // The content-based minimum size of an item (section 4.5).
  float automatic_minimum(const Item& it) {
    const Axis& axis = axis_;
    Size<OptF> known{};
    axis.cross(known) = it.content_cross;
    const Size<float> measured =
        engine_.compute(it.slot, {RunMode::ComputeSize, SizingMode::ContentSize, known, o_.percent_basis,
                                  axis.make(AvailableSpace::min_content(), child_available_cross(it))});
    float content = axis.main(measured);
    if (it.aspect) {
      // A definite cross size through the ratio is the box's min-content
      // size, unless its content needs more; the cross limits through the
      // ratio bound it either way.
      auto through_ratio = [&](OptF cross) -> OptF {
        if (!cross) return std::nullopt;
        return axis.row ? *cross * *it.aspect : *cross / *it.aspect;
      };
      if (it.cross_known) content = std::max(content, *through_ratio(it.cross_known));
      content = resolve::clamp(content, through_ratio(axis.cross(it.min_size)), through_ratio(axis.cross(it.max_size)));
    }
    if (it.set_main) content = std::min(content, *it.set_main);
    if (it.max_main) content = std::min(content, *it.max_main);
    return content;
  }

  // An automatic minimum put off by determine_base_sizes, computed now.
  void settle_minimum(Item& it) {
    if (!it.min_pending) return;
    it.min_pending = false;
    it.min_main = std::max({automatic_minimum(it), axis_.main(it.min_size).value_or(0.0f), axis_.main(it.pb)});
  }

  // Flex base size and hypothetical main size (section 9.2, step 3).
  void determine_base_sizes() {
    const Axis& axis = axis_;
    const AvailableSpace content_probe = avail_main_.kind == AvailableSpace::Kind::MinContent
                                             ? AvailableSpace::min_content()
                                             : AvailableSpace::max_content();
    for (Item& it : items_) {
      const Style& cs = engine_.node(it.slot).style;
      OptF basis = resolve::size(cs.flex_basis, axis.main(o_.percent_basis));
      // auto (and an invalid basis, which acts as auto) takes the main size; a
      // percentage of an indefinite container is content-sized.
      const bool basis_auto =
          cs.flex_basis.is_auto() || !std::isfinite(cs.flex_basis.value) || cs.flex_basis.value < 0.0f;
      // The main size as set, before the item's limits.
      const OptF own_main = it.set_main;
      // As browsers do, in a container of indefinite height the flexed height
      // is definite where the basis is a definite length or, for an auto
      // basis, where the item's own height is: the basis wins over the height.
      it.main_definite = main_size_definite_ || (basis_auto ? own_main.has_value() : basis.has_value());
      // An auto basis takes that size; the limits clamp only the hypothetical
      // size, so shrinking scales by the size as set.
      if (!basis && basis_auto) basis = own_main ? own_main : axis.main(it.size);
      if (!basis && it.aspect && it.cross_known)
        basis = axis.row ? *it.cross_known * *it.aspect : *it.cross_known / *it.aspect;
      if (basis) {
        it.base = std::max(*basis, axis.main(it.pb));
      } else {
        it.base_from_content = true;
        Size<OptF> known{};
        axis.cross(known) = it.content_cross;
        const Size<float> measured =
            engine_.compute(it.slot, {RunMode::ComputeSize, SizingMode::ContentSize, known, o_.percent_basis,
                                      axis.make(content_probe, child_available_cross(it))});
        it.base = axis.main(measured);
      }

      // Minimum main size: the specified one, else the automatic minimum (a
      // minimum the ratio transfers from the cross axis floors it). When the
      // base size is the item's own definite size, the automatic minimum
      // (never above that size) cannot change the hypothetical size: it only
      // matters if the line shrinks, so it is computed then, if ever.
      const float given_min = axis.main(it.min_size).value_or(0.0f);
      if (!resolve::computes_to_auto(axis.main(cs.min_size)) || resolve::scrolls(cs, axis.row)) {
        it.min_main = given_min;
      } else if (basis_auto && own_main && it.base == std::max(*own_main, axis.main(it.pb))) {
        it.min_pending = true;
        it.min_main = given_min;
      } else {
        it.min_main = std::max(automatic_minimum(it), given_min);
      }
      it.min_main = std::max(it.min_main, axis.main(it.pb));
      it.hypothetical_main = resolve::clamp(it.base, it.min_main, it.max_main);
    }
  }

  // An item's min-content contribution is its min-content size within its
  // own minimum and maximum; a flex item's automatic minimum plays no part
  // (a clipped item still contributes its content).
  float min_content_contribution(Item& it) {
    const Axis& axis = axis_;
    const float pb = axis.main(it.pb);
    const OptF min_specified = axis.main(it.min_size);
    if (OptF specified = axis.main(it.size))
      return std::max(resolve::clamp(*specified, min_specified, it.max_main), pb);
    const Style& cs = engine_.node(it.slot).style;
    if (!min_specified && !resolve::scrolls(cs, axis.row)) {
      settle_minimum(it);
      return it.min_main;  // the automatic minimum is that size
    }
    return std::max(resolve::clamp(automatic_minimum(it), min_specified, it.max_main), pb);
  }

  // An item's max-content contribution: its own size, else its max-content
  // size, within its minimum and maximum.
  float max_content_contribution(const Item& it) {
    const Axis& axis = axis_;
    const float pb = axis.main(it.pb);
    const OptF min_specified = axis.main(it.min_size);
    if (OptF specified = axis.main(it.size))
      return std::max(resolve::clamp(*specified, min_specified, it.max_main), pb);
    Size<OptF> known{};
    axis.cross(known) = it.content_cross;
    const Size<float> measured =
        engine_.compute(it.slot, {RunMode::ComputeSize, SizingMode::ContentSize, known, o_.percent_basis,
                                  axis.make(AvailableSpace::max_content(), child_available_cross(it))});
    return std::max(resolve::clamp(axis.main(measured), min_specified, it.max_main), pb);
  }

  // The items' summed contributions on one line, as browsers take them: an
  // item of definite basis that cannot grow contributes no more than its base
  // size, one that cannot shrink no less, each within its minimum and maximum.
  template <class Contribution>
  float line_of_contributions(Contribution&& contribution) {
    float total = 0.0f;
    for (std::size_t i = 0; i < items_.size(); ++i) {
      Item& it = items_[i];
      float size = contribution(it);
      if (it.grow == 0.0f && !it.base_from_content) size = std::min(size, it.base);
      if (it.shrink == 0.0f && !it.base_from_content) size = std::max(size, it.base);
      settle_minimum(it);
      total += (i > 0 ? gap_main_ : 0.0f) + it.outer_main(axis_, resolve::clamp(size, it.min_main, it.max_main));
    }
    return total;
  }

  // Main size of the container (section 9.2, step 4). A width comes from the
  // items' contributions bounded by their bases: their max-content ones, not
  // below their min-content ones (the widest one when wrapping) unless the
  // space is narrower. A height is the content's: the lines as laid out.
  float container_main_size() {
    if (inner_main_known_) return *inner_main_known_;
    const Axis& axis = axis_;
    float inner_main = 0.0f;
    if (!axis.row) {
      // Lines wrap at the maximum height, if any: the height is the longest.
      const OptF limit = wrap_ && axis.main(o_.max) ? OptF(*axis.main(o_.max) - axis.main(o_.pb)) : std::nullopt;
      float line = 0.0f;
      for (std::size_t i = 0; i < items_.size(); ++i) {
        const float outer = items_[i].outer_main(axis, items_[i].hypothetical_main);
        if (i > 0 && limit && line + gap_main_ + outer > *limit + 1e-3f) {
          inner_main = std::max(inner_main, line);
          line = outer;
        } else {
          line += (i > 0 ? gap_main_ : 0.0f) + outer;
        }
      }
      inner_main = std::max(inner_main, line);
    } else {
      float max_content = 0.0f, min_content = 0.0f;
      if (avail_main_.kind != AvailableSpace::Kind::MinContent)
        max_content = line_of_contributions([&](Item& it) { return max_content_contribution(it); });
      if (avail_main_.kind != AvailableSpace::Kind::MaxContent) {
        if (wrap_) {
          for (Item& it : items_) min_content = std::max(min_content, it.outer_main(axis, min_content_contribution(it)));
        } else {
          min_content = line_of_contributions([&](Item& it) { return min_content_contribution(it); });
        }
      }
      switch (avail_main_.kind) {
        case AvailableSpace::Kind::MinContent: inner_main = min_content; break;
        case AvailableSpace::Kind::MaxContent: inner_main = max_content; break;
        default: inner_main = std::min(std::max(max_content, min_content), std::max(min_content, avail_main_.value)); break;
      }
    }
    const float pb_main = axis.main(o_.pb);
    const OptF min_main = axis.main(o_.min), max_main = axis.main(o_.max);
    return std::max(0.0f, resolve::clamp(inner_main + pb_main, min_main, max_main) - pb_main);
  }

  // Flex lines (section 9.3, step 5).
  void collect_lines() {
    if (!wrap_ || items_.empty()) {
      lines_.push_back({0, items_.size()});
      return;
    }
    std::size_t begin = 0;
    float used = 0.0f;
    for (std::size_t i = 0; i < items_.size(); ++i) {
      const float outer = items_[i].outer_main(axis_, items_[i].hypothetical_main);
      if (i > begin && used + gap_main_ + outer > inner_main_ + 1e-3f) {
        lines_.push_back({begin, i});
        begin = i;
        used = outer;
      } else {
        used += (i > begin ? gap_main_ : 0.0f) + outer;
      }
    }
    lines_.push_back({begin, items_.size()});
  }

  // Flexible lengths (section 9.7), line by line.
  void resolve_lines() {
    for (const Line& line : lines_) {
      const std::size_t n = line.end - line.begin;
      float hypothetical_sum = gap_main_ * static_cast<float>(n > 0 ? n - 1 : 0);
      for (std::size_t i = line.begin; i < line.end; ++i)
        hypothetical_sum += items_[i].outer_main(axis_, items_[i].hypothetical_main);
      if (hypothetical_sum > inner_main_)
        for (std::size_t i = line.begin; i < line.end; ++i) settle_minimum(items_[i]);
      resolve_flexible_lengths(items_, line, inner_main_, gap_main_, axis_);
    }
  }

  // Hypothetical cross sizes (section 9.4, step 7).
  void hypothetical_cross_sizes() {
    const Axis& axis = axis_;
    for (Item& it : items_) {
      if (it.cross_known) {
        it.hypothetical_cross = *it.cross_known;
        continue;
      }
      Size<OptF> known{};
      axis.main(known) = it.target_main;
      const Size<float> measured =
          engine_.compute(it.slot, {RunMode::ComputeSize, SizingMode::InherentSize, known, o_.percent_basis,
                                    axis.make(AvailableSpace::definite(it.target_main), child_available_cross(it)),
                                    it.main_definite});
      it.hypothetical_cross = std::max(
          resolve::clamp(axis.cross(measured), axis.cross(it.min_size), axis.cross(it.max_size)), axis.cross(it.pb));
    }
  }

  // Cross size of each line (section 9.4, step 8).
  void line_cross_sizes() {
    if (!wrap_ && inner_cross_known_) {
      lines_[0].cross = *inner_cross_known_;
      return;
    }
    for (Line& line : lines_) {
      line.cross = 0.0f;
      for (std::size_t i = line.begin; i < line.end; ++i)
        line.cross = std::max(line.cross, items_[i].outer_cross(axis_, items_[i].hypothetical_cross));
    }
    if (!wrap_) {
      const float pb_cross = axis_.cross(o_.pb);
      lines_[0].cross = std::max(
          0.0f, resolve::clamp(lines_[0].cross + pb_cross, axis_.cross(o_.min), axis_.cross(o_.max)) - pb_cross);
    }
  }

  [[nodiscard]] float cross_gaps() const { return gap_cross_ * static_cast<float>(lines_.size() - 1); }

  // Cross size of the container (section 9.4, step 15).
  [[nodiscard]] float container_cross_size() const {
    if (inner_cross_known_) return *inner_cross_known_;
    float inner_cross = cross_gaps();
    for (const Line& line : lines_) inner_cross += line.cross;
    const float pb_cross = axis_.cross(o_.pb);
    return std::max(0.0f, resolve::clamp(inner_cross + pb_cross, axis_.cross(o_.min), axis_.cross(o_.max)) - pb_cross);
  }

  // align-content: stretch (section 9.4, step 9) grows the lines of a
  // multi-line container. Returns the lines' cross extent, gaps included.
  float stretch_lines() {
    float lines_total = cross_gaps();
    for (const Line& line : lines_) lines_total += line.cross;
    if (wrap_ && align_content() == AlignContent::Stretch && inner_cross_ > lines_total) {
      const float extra = (inner_cross_ - lines_total) / static_cast<float>(lines_.size());
      for (Line& line : lines_) line.cross += extra;
      lines_total = inner_cross_;
    }
    return lines_total;
  }

  [[nodiscard]] AlignContent align_content() const { return style_.align_content.value_or(AlignContent::Stretch); }

  // Used cross sizes (section 9.4, step 11): stretched items fill their line.
  void used_cross_sizes() {
    const Axis& axis = axis_;
    for (const Line& line : lines_) {
      for (std::size_t i = line.begin; i < line.end; ++i) {
        Item& it = items_[i];
        const Style& cs = engine_.node(it.slot).style;
        const bool stretch = it.align_self == AlignItems::Stretch && resolve::computes_to_auto(axis.cross(cs.size)) &&
                             !axis.cross_start(it.margin.is_auto) && !axis.cross_end(it.margin.is_auto);
        it.stretched = stretch;
        if (stretch) {
          it.target_cross = std::max(
              resolve::clamp(line.cross - it.outer_cross(axis, 0.0f), it.cross_min, it.cross_max), axis.cross(it.pb));
        } else if (!axis.row && wrap_ && !it.cross_known) {
          // An item of a wrapping column fits its content to its line's
          // width, which the widest item sets, not to the container's.
          const float margins = it.outer_cross(axis, 0.0f);
          const Size<float> measured = engine_.compute(
              it.slot, {RunMode::ComputeSize, SizingMode::InherentSize, {std::nullopt, it.target_main}, o_.percent_basis,
                        {AvailableSpace::definite(std::max(0.0f, line.cross - margins)),
                         AvailableSpace::definite(it.target_main)},
                        it.main_definite});
          it.target_cross = std::max(resolve::clamp(measured.width, it.cross_min, it.cross_max), it.pb.width);
        } else {
          it.target_cross = it.hypothetical_cross;
        }
      }
    }
  }

  // Main-axis alignment (section 9.5): auto margins first, then justify-content.
  void align_main() {
    const Axis& axis = axis_;
    const AlignContent justify = style_.justify_content.value_or(AlignContent::FlexStart);
    for (const Line& line : lines_) {
      const std::size_t n = line.end - line.begin;
      float free = inner_main_ - gap_main_ * static_cast<float>(n > 0 ? n - 1 : 0);
      std::size_t auto_margins = 0;
      for (std::size_t i = line.begin; i < line.end; ++i) {
        free -= items_[i].outer_main(axis, items_[i].target_main);
        auto_margins +=
            (axis.main_start(items_[i].margin.is_auto) ? 1 : 0) + (axis.main_end(items_[i].margin.is_auto) ? 1 : 0);
      }
      float leading = 0.0f, between = 0.0f;
      // Auto margins take only positive free space; with none they stay 0
      // and justify-content places the line as if they were not auto.
      if (auto_margins > 0 && free > 0.0f) {
        const float each = free / static_cast<float>(auto_margins);
        for (std::size_t i = line.begin; i < line.end; ++i) {
          Item& it = items_[i];
          // Margins here are kept in flex-relative order: start = flex-start.
          if (axis.main_start(it.margin.is_auto)) (axis.row ? it.used_margin.left : it.used_margin.top) = each;
          if (axis.main_end(it.margin.is_auto)) (axis.row ? it.used_margin.right : it.used_margin.bottom) = each;
        }
      } else {
        distribute(justify, main_reversed_, free, n, leading, between);
      }
      float cursor = leading;
      for (std::size_t i = line.begin; i < line.end; ++i) {
        Item& it = items_[i];
        it.offset_main = cursor;
        cursor += it.outer_main(axis, it.target_main) + gap_main_ + between;
      }
    }
  }

  // Cross-axis alignment of items in their line (section 9.6).
  void align_cross() {
    const Axis& axis = axis_;
    for (const Line& line : lines_) {
      for (std::size_t i = line.begin; i < line.end; ++i) {
        Item& it = items_[i];
        const bool auto_start = axis.cross_start(it.margin.is_auto), auto_end = axis.cross_end(it.margin.is_auto);
        // Flex-relative: "start" is the line's flex cross-start.
        const bool flip = cross_reversed_;
        const float free = line.cross - it.outer_cross(axis, it.target_cross);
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
  }

  // Position the lines (align-content, section 9.4 step 9 / 9.6 step 16).
  void position_lines(float lines_total) {
    float leading = 0.0f, between = 0.0f;
    if (wrap_)
      distribute(align_content(), cross_reversed_, inner_cross_ - lines_total, lines_.size(), leading, between);
    float cursor = leading;
    for (Line& line : lines_) {
      line.offset = cursor;
      cursor += line.cross + gap_cross_ + between;
    }
  }

  // Final layout of every item, then physical positions.
  void place_items() {
    const Axis& axis = axis_;
    const float content_main_start = axis.main_start(o_.box.padding) + axis.main_start(o_.box.border);
    const float content_cross_start = axis.cross_start(o_.box.padding) + axis.cross_start(o_.box.border);
    // The children's percentage basis: the final content box, but for a height
    // that is not definite.
    Size<OptF> inner_size{axis.row ? inner_main_ : inner_cross_, axis.row ? inner_cross_ : inner_main_};
    if (!o_.percent_basis.height) inner_size.height = std::nullopt;
    for (const Line& line : lines_) {
      for (std::size_t i = line.begin; i < line.end; ++i) {
        Item& it = items_[i];
        const Size<float> size = axis.make(it.target_main, it.target_cross);
        const bool height_definite = axis.row ? it.stretched || it.cross_known.has_value() : it.main_definite;
        engine_.compute(it.slot, {RunMode::PerformLayout,
                                  SizingMode::InherentSize,
                                  {size.width, size.height},
                                  inner_size,
                                  {AvailableSpace::definite(size.width), AvailableSpace::definite(size.height)},
                                  height_definite});
        const float outer_main = it.outer_main(axis, it.target_main);
        const float main_outer_start = main_reversed_ ? inner_main_ - it.offset_main - outer_main : it.offset_main;
        const float cross_outer = it.outer_cross(axis, it.target_cross);
        const float cross_from_start = line.offset + it.offset_cross;
        const float cross_outer_start =
            cross_reversed_ ? inner_cross_ - cross_from_start - cross_outer : cross_from_start;
        const float main_pos = content_main_start + main_outer_start + axis.main_start(it.used_margin);
        const float cross_pos = content_cross_start + cross_outer_start + axis.cross_start(it.margin.px);
        Point<float> location = axis.row ? Point<float>{main_pos, cross_pos} : Point<float>{cross_pos, main_pos};
        const Point<float> shift = relative_offset(engine_.node(it.slot).style, inner_size);
        location.x += shift.x;
        location.y += shift.y;
        engine_.node(it.slot).unrounded = {location, size};
      }
    }
  }

  Engine& engine_;
  const std::uint32_t slot_;
  const LayoutInput& in_;
  const Style& style_;
  const OwnSizes& o_;
  const Axis axis_;
  const bool main_reversed_, wrap_, cross_reversed_;
  const OptF inner_main_known_, inner_cross_known_;
  const AvailableSpace avail_main_, avail_cross_;
  const float gap_main_, gap_cross_;
  const bool main_size_definite_;
  std::vector<Item> items_;
  std::vector<Line> lines_;
  float inner_main_ = 0.0f;
  float inner_cross_ = 0.0f;
};

}  // namespace

Size<float> Engine::compute_flexbox(std::uint32_t slot, const LayoutInput& in) {
  const OwnSizes o = own_sizes(nodes_[slot].style, in);
  if (in.run == RunMode::ComputeSize && o.known.width && o.known.height) return {*o.known.width, *o.known.height};
  return FlexRun(*this, slot, in, o).run();
}

}  // namespace plat::flexgrid
