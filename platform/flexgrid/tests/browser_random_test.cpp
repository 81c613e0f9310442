// Differential test over random small trees: each tree is laid out by our
// engine and by headless Chromium (one process for every tree of the run),
// and every border box must agree within half a pixel. The trees draw every
// property the HTML builder writes, with valid values; what the README lists
// as laid out otherwise than a browser does is drawn only where it cannot
// show (see TreeMaker).
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

#include "browser.hpp"

namespace {
using namespace flexgrid_test;

// A small tree from one seed: flex and grid containers, fixed-size and
// percentage lengths, min/max sizes, aspect ratios, margins (auto too),
// padding, borders, gaps, flex factors and bases, grid tracks (implicit ones
// too), auto-flow and item placements by line (negative too), span and auto,
// absolutely positioned boxes (in flex and grid containers), relative
// offsets, overflow, hidden boxes, alignment, and text leaves: runs of boxes
// that wrap as inline boxes do (the measure the fixture table uses).
//
// With `names`, grid containers also draw template areas and names on their
// lines (several on a line, the same on several lines, area sides among
// them), and grid items placements by those names: an area's name, a side's
// name, a name with an index (negative too, and past the lines carrying it),
// a name no line carries and spans counted in lines of a name; and no
// aspect ratios. Without, the trees are those the generator drew before it
// knew names, draw for draw.
class TreeMaker {
 public:
  TreeMaker(std::uint32_t seed, bool names) : rng_(seed), names_(names) {}

  Fx tree(int nodes) {
    left_ = nodes;
    return make(true);
  }

  Size<float> space() { return {static_cast<float>(60 + below(341)), static_cast<float>(60 + below(341))}; }

 private:
  int below(int n) { return static_cast<int>(rng_() % static_cast<std::uint32_t>(n)); }
  bool one_in(int n) { return below(n) == 0; }

  Dimension length(int most, bool may_be_auto = true) {
    switch (below(5)) {
      case 0:
        if (may_be_auto) return auto_length;
        [[fallthrough]];
      case 1: return percent(static_cast<float>(5 * below(21)));
      default: return px(static_cast<float>(below(most + 1)));
    }
  }
  Dimension small(int most) { return one_in(4) ? percent(static_cast<float>(below(11))) : px(static_cast<float>(below(most + 1))); }

  TrackBreadth breadth_px(int most) { return {TrackBreadth::Kind::Px, static_cast<float>(below(most + 1))}; }
  TrackBreadth breadth_percent() { return {TrackBreadth::Kind::Percent, static_cast<float>(5 * below(11))}; }
  TrackSize track() {
    using B = TrackBreadth::Kind;
    switch (below(10)) {
      case 0: return track_px(static_cast<float>(below(121)));
      case 1: return track_percent(static_cast<float>(5 * below(11)));
      case 2: return track_fr(static_cast<float>(1 + below(3)));
      case 3: return track_auto();
      case 4: return track_min_content();
      case 5: return track_max_content();
      case 6: return minmax(breadth_px(80), {B::Fr, 1});
      case 7: {
        // An automatic minimum under a fixed or content maximum.
        const TrackBreadth max = one_in(3) ? TrackBreadth{B::MaxContent, 0} : one_in(2) ? breadth_percent() : breadth_px(80);
        return minmax({B::Auto, 0}, max);
      }
      case 8: {
        const TrackBreadth min = one_in(3) ? TrackBreadth{B::MinContent, 0} : one_in(2) ? breadth_percent() : breadth_px(80);
        return minmax(min, {B::Fr, static_cast<float>(1 + below(2))});
      }
      default: return minmax(breadth_px(60), {B::MaxContent, 0});
    }
  }
  std::vector<TrackSize> tracks(int most, int least = 0) {
    std::vector<TrackSize> t(static_cast<std::size_t>(least + below(most - least + 1)));
    for (TrackSize& k : t) k = track();
    return t;
  }
  // A line from either end of the explicit grid, a span or auto; with names,
  // a line or a span by name as often.
  GridPlacement placement() {
    if (names_ && one_in(2)) return named_placement();
    switch (below(4)) {
      case 0: return {};
      case 1: return GridPlacement::span(static_cast<std::int16_t>(1 + below(3)));
      default: {
        const int line = 1 + below(4);
        return GridPlacement::line(static_cast<std::int16_t>(one_in(3) ? -line : line));
      }
    }
  }
  // Names of lines and areas, and one no grid gives a line ("q").
  std::string line_name() {
    static const char* const all[] = {"a", "b", "a-start", "a-end", "b-end", "c"};
    return all[below(6)];
  }
  GridPlacement named_placement() {
    static const char* const all[] = {"a", "b", "a-start", "a-end", "b-end", "c", "q"};
    std::string name = all[below(7)];
    const auto count = [&] { return static_cast<std::int16_t>(1 + below(3)); };
    switch (below(4)) {
      case 0: return GridPlacement::named(std::move(name));
      case 1: return GridPlacement::named_span(std::move(name), count());
      default: return GridPlacement::named(std::move(name), static_cast<std::int16_t>(one_in(3) ? -count() : count()));
    }
  }
  // Names on some lines of a track list.
  std::vector<std::vector<std::string>> line_names(std::size_t tracks) {
    std::vector<std::vector<std::string>> out(tracks == 0 ? 0 : tracks + 1);
    for (std::vector<std::string>& line : out)
      for (int k = one_in(2) ? 1 + below(2) : 0; k > 0; --k) line.push_back(line_name());
    return out;
  }
  // Up to two areas "a" and "b" that do not overlap, within three rows and
  // three columns.
  std::vector<GridTemplateArea> areas() {
    std::vector<GridTemplateArea> out;
    for (const char* name : {"a", "b"}) {
      if (!out.empty() && one_in(2)) break;
      GridTemplateArea a{name};
      a.row_start = static_cast<std::uint16_t>(1 + below(3));
      a.row_end = static_cast<std::uint16_t>(a.row_start + 1 + below(4 - a.row_start));
      a.column_start = static_cast<std::uint16_t>(1 + below(3));
      a.column_end = static_cast<std::uint16_t>(a.column_start + 1 + below(4 - a.column_start));
      const bool overlaps = std::any_of(out.begin(), out.end(), [&](const GridTemplateArea& b) {
        return a.row_start < b.row_end && b.row_start < a.row_end && a.column_start < b.column_end &&
               b.column_start < a.column_end;
      });
      if (!overlaps) out.push_back(a);
    }
    return out;
  }
  Overflow overflow() { return static_cast<Overflow>(below(4)); }
  float ratio() {
    static constexpr float all[] = {0.5f, 0.75f, 1.0f, 1.5f, 2.0f, 3.0f};
    return all[below(6)];
  }
  AlignItems align_items() {
    static constexpr AlignItems all[] = {AlignItems::Start,  AlignItems::End,     AlignItems::FlexStart,
                                         AlignItems::FlexEnd, AlignItems::Center, AlignItems::Stretch};
    return all[below(6)];
  }
  AlignContent align_content() { return static_cast<AlignContent>(below(9)); }

  S style(bool root, bool leaf, bool in_grid) {
    S s;
    if (!leaf && one_in(names_ ? 2 : 3)) {
      s.grid().columns(tracks(3)).rows(tracks(2));
      if (one_in(3)) s.auto_columns(tracks(2, 1));
      if (one_in(3)) s.auto_rows(tracks(2, 1));
      if (one_in(3)) s.flow(static_cast<GridAutoFlow>(below(4)));
      if (names_) {
        if (one_in(3)) s.areas(areas());
        s.column_names(line_names(s.s.grid->grid_template_columns.size()));
        s.row_names(line_names(s.s.grid->grid_template_rows.size()));
      }
    }
    if (in_grid && one_in(3)) s.col(placement(), placement());
    if (in_grid && one_in(3)) s.row(placement(), placement());
    if (!root && one_in(12)) s.none();
    if (!root && one_in(6)) {
      // One inset per axis, or two percentages that leave some space
      // between them (see the README on boxes squeezed between insets and
      // on static positions).
      auto insets = [&](Dimension& start, Dimension& end) {
        switch (below(4)) {
          case 0: start = length(80); break;
          case 1: end = length(80); break;
          case 2: {
            const int first = below(11);
            start = percent(static_cast<float>(5 * first));
            end = percent(static_cast<float>(5 * below(21 - first)));
            break;
          }
          default: start = px(0); break;
        }
      };
      s.absolute();
      insets(s.s.inset.left, s.s.inset.right);
      insets(s.s.inset.top, s.s.inset.bottom);
      // A drawn inset may be auto: an axis left with none gets a start inset.
      if (s.s.inset.left.is_auto() && s.s.inset.right.is_auto()) s.s.inset.left = px(0);
      if (s.s.inset.top.is_auto() && s.s.inset.bottom.is_auto()) s.s.inset.top = px(0);
    }
    if (!root && s.s.position != Position::Absolute && one_in(6)) {
      Dimension* sides[] = {&s.s.inset.left, &s.s.inset.right, &s.s.inset.top, &s.s.inset.bottom};
      for (Dimension* side : sides)
        if (one_in(3))
          *side = one_in(4)   ? auto_length
                  : one_in(3) ? percent(static_cast<float>(5 * below(11) - 20))
                              : px(static_cast<float>(below(41) - 20));
    }
    if (one_in(2)) s.w(length(200));
    if (one_in(2)) s.h(length(200));
    // Trees placed by names draw no aspect ratios: the causes listed in the
    // README for ratio boxes would hide what the names do.
    if (!names_ && leaf && one_in(4)) s.ratio(ratio());
    if (one_in(6)) s.overflow(overflow(), overflow());
    if (one_in(6)) s.min_w(length(150, false));
    if (one_in(6)) s.min_h(length(150, false));
    if (one_in(6)) s.max_w(length(200, false));
    if (one_in(6)) s.max_h(length(200, false));
    if (one_in(4)) {
      auto m = [&] { return one_in(5) ? auto_length : one_in(4) ? percent(static_cast<float>(below(11))) : px(static_cast<float>(below(31) - 5)); };
      s.margin(m(), m(), m(), m());
    }
    if (one_in(4)) s.pad({small(20), small(20), small(20), small(20)});
    if (one_in(5)) s.border(static_cast<float>(below(8)), static_cast<float>(below(8)), static_cast<float>(below(8)), static_cast<float>(below(8)));
    if (one_in(4)) s.gap(small(15), small(15));
    if (one_in(2)) s.dir(static_cast<FlexDirection>(below(4)));
    if (one_in(3)) s.wrap(static_cast<FlexWrap>(below(3)));
    if (one_in(3)) s.grow(static_cast<float>(below(4)));
    if (one_in(3)) s.shrink(static_cast<float>(below(4)));
    if (one_in(3)) s.basis(length(150));
    if (one_in(4)) s.items(align_items());
    if (one_in(4)) s.self(align_items());
    if (one_in(4)) s.justify(align_content());
    if (one_in(4)) s.content(align_content());
    if (one_in(6)) s.justify_items(align_items());
    if (one_in(6)) s.justify_self(align_items());
    // Wrapping columns only of a set width, and no self alignment between two
    // insets (see the README).
    if ((s.s.flex_direction == FlexDirection::Column || s.s.flex_direction == FlexDirection::ColumnReverse) &&
        s.s.size.width.is_auto())
      s.s.flex_wrap = FlexWrap::NoWrap;
    if (s.s.position == Position::Absolute && !s.s.inset.left.is_auto() && !s.s.inset.right.is_auto())
      s.s.justify_self.reset();
    if (s.s.position == Position::Absolute && !s.s.inset.top.is_auto() && !s.s.inset.bottom.is_auto())
      s.s.align_self.reset();
    return s;
  }

  Fx make(bool root, bool in_grid = false) {
    --left_;
    const int kids = left_ > 0 ? below(std::min(left_, 4) + 1) : 0;
    const bool leaf = kids == 0;
    Fx fx = node(style(root, leaf, in_grid));
    if (leaf && one_in(2))
      fx.chunks = Chunks{1 + below(6), static_cast<float>(5 + below(36)), static_cast<float>(5 + below(16))};
    // Aspect ratios only on empty boxes: one whose content sizes it is laid
    // out otherwise (see the README).
    if (fx.chunks) fx.style.aspect_ratio.reset();
    // Nor percentage sizes on a grid item's ratio box (see the README).
    if (in_grid && fx.style.aspect_ratio) {
      for (Dimension* side : {&fx.style.size.width, &fx.style.size.height})
        if (side->unit == Dimension::Unit::Percent) *side = auto_length;
    }
    const bool grid = fx.style.display == Display::Grid;
    for (int i = 0; i < kids && left_ > 0; ++i) fx.children.push_back(make(false, grid));
    return fx;
  }

  std::mt19937 rng_;
  bool names_;
  int left_ = 0;
};

constexpr int usual_trees = 400;
constexpr int most_nodes = 6;
constexpr float tolerance = 0.5f;

// FLEXGRID_BROWSER_TREES=n compares n trees (seeds 1 to n) instead: a long
// run; FLEXGRID_BROWSER_SEEDS="a b c" the trees of those seeds alone.
std::vector<std::uint32_t> tree_seeds() {
  std::vector<std::uint32_t> seeds;
  if (const char* listed = std::getenv("FLEXGRID_BROWSER_SEEDS")) {
    std::istringstream in(listed);
    for (std::uint32_t seed = 0; in >> seed;) seeds.push_back(seed);
    if (!seeds.empty()) return seeds;
  }
  int n = usual_trees;
  if (const char* text = std::getenv("FLEXGRID_BROWSER_TREES")) {
    int asked = 0;
    const auto [end, error] = std::from_chars(text, text + std::strlen(text), asked);
    if (error == std::errc{} && *end == '\0' && asked > 0) n = asked;
  }
  for (int i = 1; i <= n; ++i) seeds.push_back(static_cast<std::uint32_t>(i));
  return seeds;
}

struct Sample {
  std::uint32_t seed;
  Fx fx;
  Size<float> space;
};

// The tree as indented HTML styles, with both boxes of every node, for the
// failure message.
void describe(std::ostringstream& o, const Fx& fx, const std::vector<Box>& ours, const Rects& reference, int fixture,
              int& index, int depth) {
  const auto it = reference.find({fixture, index});
  const Box& b = ours[static_cast<std::size_t>(index)];
  o << std::string(static_cast<std::size_t>(2 * depth), ' ') << "n" << index << " ours (" << b.x << ", " << b.y
    << ", " << b.w << ", " << b.h << ")";
  if (it != reference.end())
    o << " chromium (" << it->second[0] << ", " << it->second[1] << ", " << it->second[2] << ", " << it->second[3]
      << ")";
  o << (fx.chunks ? " text " + std::to_string(fx.chunks->count) + " × " + css_number(fx.chunks->w) + " × " +
                        css_number(fx.chunks->h)
                  : std::string())
    << "\n" << std::string(static_cast<std::size_t>(2 * depth + 4), ' ') << style_attribute(fx.style, depth == 0)
    << "\n";
  ++index;
  for (const Fx& c : fx.children) describe(o, c, ours, reference, fixture, index, depth + 1);
}

// The declarations of a style that differ from a default style's.
std::string changed_declarations(const Style& style, bool root) {
  auto split = [](const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string d; std::getline(in, d, ';');) out.push_back(d);
    return out;
  };
  const std::vector<std::string> usual = split(style_attribute(Style{}, root));
  std::string out;
  for (const std::string& d : split(style_attribute(style, root)))
    if (std::find(usual.begin(), usual.end(), d) == usual.end()) out += d + ';';
  return out;
}

void outline(std::ostringstream& o, const Fx& fx, int depth) {
  o << std::string(static_cast<std::size_t>(2 * depth), ' ') << changed_declarations(fx.style, depth == 0);
  if (fx.chunks) o << " text " << fx.chunks->count << " × " << fx.chunks->w << " × " << fx.chunks->h;
  o << "\n";
  for (const Fx& c : fx.children) outline(o, c, depth + 1);
}

// Simpler forms of a tree: one node left out, one property back to its
// initial value, a text shortened.
std::vector<Fx> simpler(const Fx& fx, bool root) {
  std::vector<Fx> out;
  for (std::size_t i = 0; i < fx.children.size(); ++i) {
    Fx without = fx;
    without.children.erase(without.children.begin() + static_cast<std::ptrdiff_t>(i));
    out.push_back(std::move(without));
  }
  const Style initial;
  const std::vector<void (*)(Style&, const Style&)> resets = {
      [](Style& s, const Style&) { s.display = s.display == Display::None ? Display::Flex : s.display; },
      [](Style& s, const Style&) {
        if (s.display == Display::Grid) s.display = Display::Flex;
      },
      [](Style& s, const Style& i) {
        s.position = i.position;
        s.inset = i.inset;
      },
      [](Style& s, const Style& i) { s.inset.left = i.inset.left; },
      [](Style& s, const Style& i) { s.inset.right = i.inset.right; },
      [](Style& s, const Style& i) { s.inset.top = i.inset.top; },
      [](Style& s, const Style& i) { s.inset.bottom = i.inset.bottom; },
      [](Style& s, const Style& i) { s.size.width = i.size.width; },
      [](Style& s, const Style& i) { s.size.height = i.size.height; },
      [](Style& s, const Style& i) { s.min_size.width = i.min_size.width; },
      [](Style& s, const Style& i) { s.min_size.height = i.min_size.height; },
      [](Style& s, const Style& i) { s.max_size.width = i.max_size.width; },
      [](Style& s, const Style& i) { s.max_size.height = i.max_size.height; },
      [](Style& s, const Style& i) { s.aspect_ratio = i.aspect_ratio; },
      [](Style& s, const Style& i) { s.margin = i.margin; },
      [](Style& s, const Style& i) { s.margin.left = i.margin.left; },
      [](Style& s, const Style& i) { s.margin.right = i.margin.right; },
      [](Style& s, const Style& i) { s.margin.top = i.margin.top; },
      [](Style& s, const Style& i) { s.margin.bottom = i.margin.bottom; },
      [](Style& s, const Style& i) { s.padding = i.padding; },
      [](Style& s, const Style& i) { s.padding.left = i.padding.left; },
      [](Style& s, const Style& i) { s.padding.right = i.padding.right; },
      [](Style& s, const Style& i) { s.padding.top = i.padding.top; },
      [](Style& s, const Style& i) { s.padding.bottom = i.padding.bottom; },
      [](Style& s, const Style& i) { s.border = i.border; },
      [](Style& s, const Style& i) { s.gap.width = i.gap.width; },
      [](Style& s, const Style& i) { s.gap.height = i.gap.height; },
      [](Style& s, const Style& i) { s.flex_grow = i.flex_grow; },
      [](Style& s, const Style& i) { s.flex_shrink = i.flex_shrink; },
      [](Style& s, const Style& i) { s.flex_basis = i.flex_basis; },
      [](Style& s, const Style& i) { s.flex_direction = i.flex_direction; },
      [](Style& s, const Style& i) { s.flex_wrap = i.flex_wrap; },
      [](Style& s, const Style& i) { s.align_items = i.align_items; },
      [](Style& s, const Style& i) { s.align_self = i.align_self; },
      [](Style& s, const Style& i) { s.justify_content = i.justify_content; },
      [](Style& s, const Style& i) { s.align_content = i.align_content; },
      [](Style& s, const Style& i) { s.justify_items = i.justify_items; },
      [](Style& s, const Style& i) { s.justify_self = i.justify_self; },
      [](Style& s, const Style& i) { s.overflow = i.overflow; },
      [](Style& s, const Style& i) { s.grid_auto_flow = i.grid_auto_flow; },
      [](Style& s, const Style&) {
        if (!s.grid->grid_auto_columns.empty()) s.grid.make().grid_auto_columns.clear();
      },
      [](Style& s, const Style&) {
        if (!s.grid->grid_auto_rows.empty()) s.grid.make().grid_auto_rows.clear();
      },
      [](Style& s, const Style&) {
        if (!(s.grid->grid_column == GridLine{})) s.grid.make().grid_column = {};
      },
      [](Style& s, const Style&) {
        if (!(s.grid->grid_row == GridLine{})) s.grid.make().grid_row = {};
      },
      [](Style& s, const Style&) {
        if (!(s.grid->grid_column.start == GridPlacement{})) s.grid.make().grid_column.start = {};
      },
      [](Style& s, const Style&) {
        if (!(s.grid->grid_column.end == GridPlacement{})) s.grid.make().grid_column.end = {};
      },
      [](Style& s, const Style&) {
        if (!(s.grid->grid_row.start == GridPlacement{})) s.grid.make().grid_row.start = {};
      },
      [](Style& s, const Style&) {
        if (!(s.grid->grid_row.end == GridPlacement{})) s.grid.make().grid_row.end = {};
      },
      [](Style& s, const Style&) {
        if (!s.grid->grid_template_columns.empty()) s.grid.make().grid_template_columns.pop_back();
      },
      [](Style& s, const Style&) {
        if (!s.grid->grid_template_rows.empty()) s.grid.make().grid_template_rows.pop_back();
      },
      [](Style& s, const Style&) {
        if (!s.grid->grid_template_areas.empty()) s.grid.make().grid_template_areas.pop_back();
      },
      [](Style& s, const Style&) {
        if (!s.grid->grid_template_column_names.empty()) s.grid.make().grid_template_column_names.clear();
      },
      [](Style& s, const Style&) {
        if (!s.grid->grid_template_row_names.empty()) s.grid.make().grid_template_row_names.clear();
      },
  };
  for (auto reset : resets) {
    Fx changed = fx;
    reset(changed.style, initial);
    if (!(changed.style == fx.style)) out.push_back(std::move(changed));
  }
  if (fx.chunks && fx.chunks->count > 1) {
    Fx shorter = fx;
    shorter.chunks->count = 1;
    out.push_back(std::move(shorter));
  }
  if (fx.chunks) {
    Fx empty = fx;
    empty.chunks.reset();
    out.push_back(std::move(empty));
  }
  for (std::size_t i = 0; i < fx.children.size(); ++i)
    for (Fx& c : simpler(fx.children[i], false)) {
      Fx changed = fx;
      changed.children[i] = std::move(c);
      out.push_back(std::move(changed));
    }
  (void)root;
  return out;
}

// Shrinks each differing tree while it still differs, a round of browser
// layouts at a time, and prints what is left.
void minimise(std::vector<Sample> samples, const std::string& chromium) {
  for (int round = 0; round < 200; ++round) {
    std::vector<Sample> candidates;
    std::vector<std::size_t> owner;
    for (std::size_t k = 0; k < samples.size(); ++k)
      for (Fx& c : simpler(samples[k].fx, true)) {
        candidates.push_back({samples[k].seed, std::move(c), samples[k].space});
        owner.push_back(k);
      }
    if (candidates.empty()) break;
    std::vector<Sheet> sheets;
    for (const Sample& s : candidates) sheets.push_back({&s.fx, s.space});
    const Rects reference = browser_rects(sheets, chromium);
    std::vector<bool> taken(samples.size(), false);
    bool any = false;
    for (std::size_t f = 0; f < candidates.size(); ++f) {
      if (taken[owner[f]]) continue;
      const Sample& s = candidates[f];
      if (!first_browser_difference(s.fx, run(s.fx, s.space.width, s.space.height), reference, static_cast<int>(f),
                                    tolerance))
        continue;
      taken[owner[f]] = true;
      samples[owner[f]].fx = s.fx;
      any = true;
    }
    if (!any) break;
  }
  std::vector<Sheet> sheets;
  for (const Sample& s : samples) sheets.push_back({&s.fx, s.space});
  const Rects reference = browser_rects(sheets, chromium);
  for (std::size_t f = 0; f < samples.size(); ++f) {
    std::ostringstream o;
    int index = 0;
    const std::vector<Box> ours = run(samples[f].fx, samples[f].space.width, samples[f].space.height);
    describe(o, samples[f].fx, ours, reference, static_cast<int>(f), index, 0);
    std::ostringstream brief;
    outline(brief, samples[f].fx, 0);
    std::printf("seed %u in %g × %g:\n%s%s\n", samples[f].seed, static_cast<double>(samples[f].space.width),
                static_cast<double>(samples[f].space.height), brief.str().c_str(), o.str().c_str());
  }
}

// Lays out the trees of the seeds to run (with names or without) in ours and
// in Chromium, and fails for every tree whose boxes differ.
void compare_random_trees(bool names) {
  const std::string chromium = chromium_binary();
  REQUIRE_OR_SKIP(!chromium.empty(), "chromium is not installed: the browser reference layouts cannot be made");
  const std::vector<std::uint32_t> seeds_to_run = tree_seeds();
  const int count = static_cast<int>(seeds_to_run.size());
  // One browser for a page of trees; a long run takes several pages.
  constexpr int per_page = 2000;
  int differing = 0, reported = 0;
  std::string seeds;
  std::vector<Sample> to_minimise;
  const char* minimise_text = std::getenv("FLEXGRID_BROWSER_MINIMISE");
  const std::size_t minimise_count = minimise_text ? static_cast<std::size_t>(std::atoi(minimise_text)) : 0;
  for (int first = 0; first < count; first += per_page) {
    std::vector<Sample> samples;
    for (int i = first; i < std::min(count, first + per_page); ++i) {
      const std::uint32_t seed = seeds_to_run[static_cast<std::size_t>(i)];
      TreeMaker maker(seed, names);
      Fx fx = maker.tree(1 + static_cast<int>(seed % most_nodes));
      samples.push_back({seed, std::move(fx), maker.space()});
    }
    std::vector<Sheet> sheets;
    for (const Sample& s : samples) sheets.push_back({&s.fx, s.space});
    const Rects reference = browser_rects(sheets, chromium);
    ASSERT_FALSE(reference.empty()) << "chromium reported no layout";
    for (std::size_t f = 0; f < samples.size(); ++f) {
      const Sample& s = samples[f];
      const std::vector<Box> ours = run(s.fx, s.space.width, s.space.height);
      const auto differs = first_browser_difference(s.fx, ours, reference, static_cast<int>(f), tolerance);
      if (!differs) continue;
      ++differing;
      seeds += ' ' + std::to_string(s.seed);
      if (to_minimise.size() < minimise_count) to_minimise.push_back(s);
      if (++reported > 12) continue;
      std::ostringstream o;
      int index = 0;
      describe(o, s.fx, ours, reference, static_cast<int>(f), index, 0);
      ADD_FAILURE() << "seed " << s.seed << ", in " << s.space.width << " × " << s.space.height << ": node "
                    << *differs << " differs\n"
                    << o.str();
    }
  }
  if (!to_minimise.empty()) minimise(std::move(to_minimise), chromium);
  EXPECT_EQ(differing, 0) << "of " << count << " random trees; seeds:" << seeds;
}

TEST(FlexgridBrowserRandom, RandomTreesMatchChromium) { compare_random_trees(false); }

TEST(FlexgridBrowserRandom, RandomTreesPlacedByNamesMatchChromium) { compare_random_trees(true); }

}  // namespace
