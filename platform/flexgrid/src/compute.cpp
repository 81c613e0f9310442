// The node dispatcher with its cache, leaves, hidden subtrees and absolutely
// positioned children.
#include <algorithm>

#include "engine.hpp"

namespace plat::flexgrid {

using resolve::OptF;

OwnSizes own_sizes(const Style& style, const LayoutInput& in) {
  OwnSizes o;
  o.box = resolve::box(style, in.parent.width);
  o.pb = o.box.sum();
  // A content-size probe asks for the content alone: the caller applies the
  // node's own size constraints.
  if (in.sizing == SizingMode::InherentSize) {
    o.min = resolve::size(style.min_size, in.parent);
    o.max = resolve::size(style.max_size, in.parent);
  }
  Size<OptF> known = in.known;
  if (in.sizing == SizingMode::InherentSize) {
    Size<OptF> wanted = resolve::size(style.size, in.parent);
    if (known.width) wanted.width = known.width;
    if (known.height) wanted.height = known.height;
    const Size<OptF> sized = resolve::with_aspect(wanted, o.min, o.max, resolve::aspect_ratio(style), o.pb);
    if (!known.width) known.width = sized.width;
    if (!known.height) known.height = sized.height;
  }
  if (known.width) known.width = std::max(*known.width, o.pb.width);
  if (known.height) known.height = std::max(*known.height, o.pb.height);
  o.known = known;
  auto inner = [](OptF k, float pb, AvailableSpace a, OptF& known_out, AvailableSpace& available_out) {
    if (k) {
      known_out = *k - pb;
      available_out = AvailableSpace::definite(*k - pb);
    } else if (a.is_definite()) {
      available_out = AvailableSpace::definite(std::max(0.0f, a.value - pb));
    } else {
      available_out = a;
    }
  };
  inner(known.width, o.pb.width, in.available.width, o.inner_known.width, o.inner_available.width);
  inner(known.height, o.pb.height, in.available.height, o.inner_known.height, o.inner_available.height);
  // A height the parent found from the content is no base for percentages.
  o.percent_basis = o.inner_known;
  if (in.known.height && !in.height_definite) o.percent_basis.height = std::nullopt;
  return o;
}

Point<float> relative_offset(const Style& style, Size<OptF> cb) {
  if (style.position != Position::Relative) return {};
  Point<float> shift{};
  if (OptF left = resolve::inset(style.inset.left, cb.width)) shift.x = *left;
  else if (OptF right = resolve::inset(style.inset.right, cb.width)) shift.x = -*right;
  if (OptF top = resolve::inset(style.inset.top, cb.height)) shift.y = *top;
  else if (OptF bottom = resolve::inset(style.inset.bottom, cb.height)) shift.y = -*bottom;
  return shift;
}

Size<float> Engine::compute(std::uint32_t slot, const LayoutInput& given) {
  Tree::Node& n = nodes_[slot];
  const LayoutInput in = n.use.normalize(given);
  if (n.style.display == Display::None) {
    if (in.run == RunMode::PerformLayout) hide(slot);
    return {};
  }
  Tree::NodeCache& cache = caches_[slot];
  if (cache.final_layout.matches(in)) return cache.final_layout.result();
  if (in.run == RunMode::ComputeSize) {
    for (const CacheEntry& e : cache.measurements)
      if (e.matches(in)) return e.result();
  }
  // Past the depth limit the whole computation is abandoned: return at once
  // rather than probing the remaining siblings and ancestors again.
  if (!too_deep_.empty()) return {};
  if (depth_ >= Tree::max_depth) {
    too_deep_.push_back(slot);
    return {};
  }
  ++depth_;
  const Size<float> out = compute_node(slot, in);
  --depth_;
  n.dirty = false;
  if (in.run == RunMode::PerformLayout) {
    laid_out_ = true;
    cache.final_layout.store(in, out);
  } else {
    if (cache.measurements[cache.next].valid()) cache.replaced = true;
    cache.measurements[cache.next].store(in, out);
    cache.next = static_cast<std::uint8_t>((cache.next + 1) % cache.measurements.size());
  }
  return out;
}

Size<float> Engine::compute_node(std::uint32_t slot, const LayoutInput& in) {
  const Tree::Node& n = nodes_[slot];
  // A grid without items still has its explicit tracks.
  if (n.children.empty() && n.style.display != Display::Grid) return compute_leaf(slot, in);
  if (n.style.display == Display::Grid) return compute_grid(slot, in);
  return compute_flexbox(slot, in);
}

Size<float> Engine::fit_content(std::uint32_t slot, LayoutInput in) {
  Size<float> out = compute(slot, in);
  if (!in.known.width && !in.known.height) {
    in.known.width = out.width;
    out.height = compute(slot, in).height;
  }
  return out;
}

bool Engine::results_hold(std::uint32_t slot, std::uint32_t depth) {
  const Tree::Node& n = nodes_[slot];
  const Tree::NodeCache cache = caches_[slot];
  if (n.style.display == Display::None || cache.replaced) return false;
  // Without its last layout a container cannot place its children anew here.
  if (!n.children.empty() && !cache.final_layout.valid()) return false;
  // A cache holding nothing vouches for nothing (its results were dropped
  // since, by a style change): the chain is dropped as for any other change.
  bool any = false;
  depth_ = depth + 1;  // as compute counts it below this node
  auto holds = [&](const CacheEntry& e, RunMode run) {
    if (!e.valid()) return true;
    any = true;
    // To the bit: a zero of the other sign stands for the same size, but the
    // parent placed the old one, and a fresh layout would place the new.
    const Size<float> now = compute_node(slot, e.input(run));
    return plat::base::same_bits(now.width, e.result().width) && plat::base::same_bits(now.height, e.result().height);
  };
  bool held = true;
  for (const CacheEntry& e : cache.measurements) held = held && holds(e, RunMode::ComputeSize);
  // The layout last: it leaves the children placed.
  held = held && holds(cache.final_layout, RunMode::PerformLayout);
  depth_ = 0;
  return held && any;
}

void Engine::hide(std::uint32_t slot) {
  // Iterative: a hidden subtree may be as deep as the tree allows.
  std::vector<std::uint32_t> stack{slot};
  while (!stack.empty()) {
    const std::uint32_t s = stack.back();
    stack.pop_back();
    Tree::Node& n = nodes_[s];
    laid_out_ = true;
    n.unrounded = {};
    // The children's positions were just lost: a later layout must redo them.
    caches_[s].final_layout.invalidate();
    stack.insert(stack.end(), n.children.begin(), n.children.end());
  }
}

Size<float> Engine::compute_leaf(std::uint32_t slot, const LayoutInput& in) {
  const Style& style = nodes_[slot].style;
  const OwnSizes o = own_sizes(style, in);
  if (o.known.width && o.known.height) return {*o.known.width, *o.known.height};

  Size<float> content{};
  if (measure_) {
    const Size<AvailableSpace> available{
        o.max.width && o.inner_available.width.is_definite()
            ? AvailableSpace::definite(std::min(o.inner_available.width.value, std::max(0.0f, *o.max.width - o.pb.width)))
            : o.inner_available.width,
        o.inner_available.height};
    const MeasureResult m = measure_(o.inner_known, available, id(slot));
    content = {resolve::content(m.width), resolve::content(m.height)};
  }
  Size<float> out;
  out.width = o.known.width.value_or(
      std::max(resolve::clamp(content.width + o.pb.width, o.min.width, o.max.width), o.pb.width));
  if (o.known.height) {
    out.height = *o.known.height;
  } else if (const OptF ratio = resolve::aspect_ratio(style); ratio && in.sizing == SizingMode::InherentSize) {
    out.height = std::max(resolve::clamp(out.width / *ratio, o.min.height, o.max.height), o.pb.height);
  } else {
    out.height = std::max(resolve::clamp(content.height + o.pb.height, o.min.height, o.max.height), o.pb.height);
  }
  return out;
}

void Engine::layout_absolute_children(std::uint32_t slot, Size<float> container, const resolve::Box& box) {
  const std::size_t count = nodes_[slot].children.size();
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t child = nodes_[slot].children[i];
    const Style& s = nodes_[child].style;
    if (s.display == Display::None || s.position != Position::Absolute) continue;
    place_absolute(slot, child, container, box, padding_box(container, box));
  }
}

ContainingBlock padding_box(Size<float> container, const resolve::Box& box) {
  return {{box.border.left, box.border.top},
          {std::max(0.0f, container.width - box.border.left - box.border.right),
           std::max(0.0f, container.height - box.border.top - box.border.bottom)}};
}

namespace {

// Offset of a box of `size` in `space` for one alignment keyword; `reversed`
// when the axis's flex-start is the physical end.
float align_offset(std::optional<AlignContent> keyword, float free, bool reversed) {
  const AlignContent k = keyword.value_or(AlignContent::FlexStart);
  switch (k) {
    case AlignContent::Start: return 0.0f;
    case AlignContent::End: return free;
    case AlignContent::Center:
    case AlignContent::SpaceAround:
    case AlignContent::SpaceEvenly: return free / 2.0f;
    case AlignContent::FlexEnd: return reversed ? 0.0f : free;
    default: return reversed ? free : 0.0f;  // flex-start, stretch, space-between
  }
}

std::optional<AlignContent> as_content(AlignItems a) {
  switch (a) {
    case AlignItems::Start: return AlignContent::Start;
    case AlignItems::End: return AlignContent::End;
    case AlignItems::FlexEnd: return AlignContent::FlexEnd;
    case AlignItems::Center: return AlignContent::Center;
    default: return AlignContent::FlexStart;
  }
}

}  // namespace

void Engine::place_absolute(std::uint32_t parent, std::uint32_t child, Size<float> container, const resolve::Box& box,
                            const ContainingBlock& block) {
  const Style& ps = nodes_[parent].style;
  const Style& s = nodes_[child].style;
  const Size<float> cb = block.size;
  const Size<OptF> cb_opt{cb.width, cb.height};
  const resolve::Margins m = resolve::margins(s, cb.width);
  const OptF left = resolve::inset(s.inset.left, cb.width), right = resolve::inset(s.inset.right, cb.width);
  const OptF top = resolve::inset(s.inset.top, cb.height), bottom = resolve::inset(s.inset.bottom, cb.height);
  Size<OptF> min = resolve::size(s.min_size, cb_opt), max = resolve::size(s.max_size, cb_opt);
  const Size<float> pb = resolve::box(s, cb.width).sum();

  // Between two insets the box lies in what they leave (never below zero:
  // the far edge then meets the near one). There a box of auto size fills
  // that space, unless its own alignment says otherwise (justify-self across,
  // align-self down; the container's alignment of its items plays no part
  // here); then it takes its content's size, aligned in that space, or at
  // its start when it overflows that space.
  const OptF span_x = left && right ? OptF(std::max(0.0f, cb.width - *left - *right)) : std::nullopt;
  const OptF span_y = top && bottom ? OptF(std::max(0.0f, cb.height - *top - *bottom)) : std::nullopt;
  const std::optional<AlignItems> align_x = s.justify_self, align_y = s.align_self;
  auto fills = [](std::optional<AlignItems> a) { return !a || *a == AlignItems::Stretch; };
  // An aspect ratio sizes an axis from a definite other one before the insets do.
  Size<OptF> size = resolve::size(s.size, cb_opt);
  const auto ratio = resolve::aspect_ratio(s);
  if (!size.width && span_x && fills(align_x) && !(ratio && size.height)) size.width = *span_x - m.horizontal();
  if (!size.height && span_y && fills(align_y) && !(ratio && size.width)) size.height = *span_y - m.vertical();
  size = resolve::with_aspect(size, min, max, ratio, pb);
  if (size.width) size.width = std::max(*size.width, pb.width);
  if (size.height) size.height = std::max(*size.height, pb.height);
  const bool height_definite = size.height.has_value();
  if (!size.width || !size.height) {
    const Size<AvailableSpace> available{
        AvailableSpace::definite(std::max(0.0f, cb.width - left.value_or(0.0f) - right.value_or(0.0f) - m.horizontal())),
        AvailableSpace::definite(std::max(0.0f, cb.height - top.value_or(0.0f) - bottom.value_or(0.0f) - m.vertical()))};
    const Size<float> measured =
        fit_content(child, {RunMode::ComputeSize, SizingMode::InherentSize, size, cb_opt, available});
    if (!size.width) size.width = measured.width;
    if (!size.height) size.height = measured.height;
  }
  const Size<float> used{*size.width, *size.height};
  compute(child, {RunMode::PerformLayout, SizingMode::InherentSize, {used.width, used.height}, cb_opt,
                  {AvailableSpace::definite(used.width), AvailableSpace::definite(used.height)}, height_definite});

  // Static position: where the child would sit as the container's only item.
  const float content_x = box.border.left + box.padding.left, content_y = box.border.top + box.padding.top;
  const float free_x = container.width - box.horizontal() - used.width - m.horizontal();
  const float free_y = container.height - box.vertical() - used.height - m.vertical();
  float static_x = content_x, static_y = content_y;
  if (ps.display == Display::Flex) {
    const bool row = ps.flex_direction == FlexDirection::Row || ps.flex_direction == FlexDirection::RowReverse;
    const bool main_reversed =
        ps.flex_direction == FlexDirection::RowReverse || ps.flex_direction == FlexDirection::ColumnReverse;
    const bool cross_reversed = ps.flex_wrap == FlexWrap::WrapReverse;
    const float main_offset = align_offset(ps.justify_content, row ? free_x : free_y, main_reversed);
    const float cross_offset =
        align_offset(as_content(s.align_self.value_or(ps.align_items.value_or(AlignItems::Stretch))),
                     row ? free_y : free_x, cross_reversed);
    static_x += row ? main_offset : cross_offset;
    static_y += row ? cross_offset : main_offset;
  } else {
    // In a grid the box aligns itself in its containing block, as an item
    // in an area of that size.
    auto offset = [](std::optional<AlignItems> self, std::optional<AlignItems> items, float free) {
      const std::optional<AlignItems> a = self ? self : items;
      return a ? align_offset(as_content(*a), free, false) : 0.0f;
    };
    static_x = block.origin.x + offset(s.justify_self, ps.justify_items, cb.width - used.width - m.horizontal());
    static_y = block.origin.y + offset(s.align_self, ps.align_items, cb.height - used.height - m.vertical());
  }
  // Auto margins of a box held by both insets take the space the insets
  // leave: shared when both are auto (horizontally never below zero: the
  // right margin takes an overflow), all of it when one is. Without auto
  // margins the box aligns itself there.
  float margin_left = m.px.left, margin_top = m.px.top;
  if (span_x) {
    const float free = *span_x - used.width - m.px.left - m.px.right;
    if (m.is_auto.left && m.is_auto.right) margin_left = std::max(free, 0.0f) / 2.0f;
    else if (m.is_auto.left) margin_left = free;
    else if (!m.is_auto.right && !fills(align_x) && free > 0.0f)
      margin_left += align_offset(as_content(*align_x), free, false);
  }
  if (span_y) {
    const float free = *span_y - used.height - m.px.top - m.px.bottom;
    if (m.is_auto.top && m.is_auto.bottom) margin_top = free / 2.0f;
    else if (m.is_auto.top) margin_top = free;
    else if (!m.is_auto.bottom && !fills(align_y) && free > 0.0f)
      margin_top += align_offset(as_content(*align_y), free, false);
  }
  Point<float> location;
  if (left)
    location.x = block.origin.x + *left + margin_left;
  else if (right)
    location.x = block.origin.x + cb.width - *right - m.px.right - used.width;
  else
    location.x = static_x + m.px.left;
  if (top)
    location.y = block.origin.y + *top + margin_top;
  else if (bottom)
    location.y = block.origin.y + cb.height - *bottom - m.px.bottom - used.height;
  else
    location.y = static_y + m.px.top;
  nodes_[child].unrounded = {location, used};
}

}  // namespace plat::flexgrid
