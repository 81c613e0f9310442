// The grid layout algorithm of CSS Grid Layout: placement with explicit lines,
// spans, names and row- or column-major auto placement (section 8), implicit
// tracks on both sides of the explicit grid, the track sizing algorithm for
// px, %, fr, auto, min-content, max-content and minmax tracks (section 11),
// with content and item alignment, and absolutely positioned children in
// their grid areas.
//
// Simplification: baseline alignment is start alignment.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "engine.hpp"
#include "placement.hpp"

namespace plat::flexgrid {

using resolve::OptF;

namespace {

constexpr float infinity = std::numeric_limits<float>::infinity();

// The most tracks one axis of a grid holds, the implicit ones counted.
// Items auto-placed one after another, each spanning tens of thousands of
// tracks, would otherwise make the grid without bound (memory and time);
// an item placed past the limit is held to the grid's last tracks, as CSS
// lets an implementation clamp its implicit grid.
constexpr int max_tracks = 1'000'000;

struct Span {
  int start = 0;  // 0-based track index
  int count = 1;
};

struct GridItem {
  std::uint32_t slot;
  Span column, row;
  resolve::Margins margin;
};

struct Area {
  int major_start, major_end, minor_start, minor_end;
};

// A placed area the area would overlap, if any. A search that meets one
// moves past its end at once: every place short of that end overlaps it too,
// and an item may span thousands of tracks.
const Area* overlapped(const std::vector<Area>& placed, const Area& a) {
  for (const Area& p : placed)
    if (a.major_start < p.major_end && p.major_start < a.major_end && a.minor_start < p.minor_end &&
        p.minor_start < a.minor_end)
      return &p;
  return nullptr;
}

struct Track {
  TrackSize sizing;
  float base = 0;
  float growth = 0;
  float offset = 0;
  bool infinitely_growable = false;  // while sizing for spanning items
  [[nodiscard]] bool flexible() const { return sizing.max.kind == TrackBreadth::Kind::Fr; }
  [[nodiscard]] float flex() const { return flexible() && std::isfinite(sizing.max.value) && sizing.max.value > 0 ? sizing.max.value : 0.0f; }
};

bool intrinsic(TrackBreadth b) {
  return b.kind == TrackBreadth::Kind::Auto || b.kind == TrackBreadth::Kind::MinContent ||
         b.kind == TrackBreadth::Kind::MaxContent;
}

// A breadth in pixels, or none when it is intrinsic, flexible, invalid or a
// percentage of an indefinite size.
OptF fixed(TrackBreadth b, OptF basis) {
  if (!std::isfinite(b.value) || b.value < 0) return std::nullopt;
  if (b.kind == TrackBreadth::Kind::Px) return b.value;
  if (b.kind == TrackBreadth::Kind::Percent && basis) return b.value / 100.0f * *basis;
  return std::nullopt;
}

// Normalises a track's sizing function: invalid or unresolvable breadths act
// as auto, as CSS treats them.
TrackSize normalize(TrackSize t, OptF basis) {
  auto fix = [&](TrackBreadth& b, bool is_min) {
    if (b.kind == TrackBreadth::Kind::Fr) {
      if (is_min || !std::isfinite(b.value) || b.value < 0) b = {TrackBreadth::Kind::Auto, 0};
      return;
    }
    if ((b.kind == TrackBreadth::Kind::Px || b.kind == TrackBreadth::Kind::Percent) && !fixed(b, basis))
      b = {TrackBreadth::Kind::Auto, 0};
  };
  fix(t.min, true);
  fix(t.max, false);
  return t;
}

struct Contributions {
  float min_content, max_content, minimum;
};

// The items' spans and contributions along one axis, index by index.
struct AxisItems {
  std::vector<Span> spans;
  std::vector<Contributions> contributions;
};

// Initial base sizes and growth limits.
void initialize_tracks(std::vector<Track>& tracks, OptF inner) {
  for (Track& t : tracks) {
    t.sizing = normalize(t.sizing, inner);
    t.base = fixed(t.sizing.min, inner).value_or(0.0f);
    t.growth = t.flexible() ? t.base : fixed(t.sizing.max, inner).value_or(infinity);
    t.growth = std::max(t.growth, t.base);
  }
}

bool crosses_flexible(const std::vector<Track>& tracks, Span s) {
  for (int i = s.start; i < s.start + s.count; ++i)
    if (tracks[static_cast<std::size_t>(i)].flexible()) return true;
  return false;
}

// What an item's automatic minimum depends on among the tracks it spans.
struct SpannedTracks {
  bool flexible_span = false;  // several tracks, one of them flexible
  OptF fixed_max;  // the sum of their maximums and gutters, when every maximum is fixed
};

SpannedTracks spanned_tracks(const std::vector<Track>& tracks, Span s, OptF inner, float gap) {
  SpannedTracks out;
  out.flexible_span = s.count > 1 && crosses_flexible(tracks, s);
  float sum = gap * static_cast<float>(s.count - 1);
  for (int i = s.start; i < s.start + s.count; ++i) {
    const OptF max = fixed(tracks[static_cast<std::size_t>(i)].sizing.max, inner);
    if (!max) return out;
    sum += *max;
  }
  out.fixed_max = sum;
  return out;
}

// An item in one track sizes that track by its contributions.
void size_by_single_item(Track& t, const Contributions& c) {
  switch (t.sizing.min.kind) {
    case TrackBreadth::Kind::MinContent: t.base = std::max(t.base, c.min_content); break;
    case TrackBreadth::Kind::MaxContent: t.base = std::max(t.base, c.max_content); break;
    case TrackBreadth::Kind::Auto: t.base = std::max(t.base, c.minimum); break;
    default: break;
  }
  const float grown = t.growth == infinity ? 0.0f : t.growth;
  if (t.sizing.max.kind == TrackBreadth::Kind::MinContent)
    t.growth = std::max(grown, c.min_content);
  else if (intrinsic(t.sizing.max))
    t.growth = std::max(grown, c.max_content);
  if (t.growth < t.base) t.growth = t.base;
}

// One step of sizing tracks for the items that span several (section
// 11.5): which contribution of the items it accommodates, whether it grows
// growth limits or base sizes, the tracks it grows, and those among them
// that grow past their limits first.
struct SpanStep {
  float Contributions::*contribution;
  bool growth;
  bool (*affects)(const Track&);
  bool (*beyond)(const Track&);
};

bool content_min(const Track& t) {
  return t.sizing.min.kind == TrackBreadth::Kind::MinContent || t.sizing.min.kind == TrackBreadth::Kind::MaxContent;
}
// An auto maximum is a max-content one.
bool max_content_max(const Track& t) {
  return t.sizing.max.kind == TrackBreadth::Kind::MaxContent || t.sizing.max.kind == TrackBreadth::Kind::Auto;
}
bool intrinsic_min(const Track& t) { return intrinsic(t.sizing.min); }
bool intrinsic_max(const Track& t) { return intrinsic(t.sizing.max); }
bool any_track(const Track&) { return true; }

// In order: intrinsic minimums, content-based minimums, max-content
// minimums, intrinsic maximums, max-content maximums.
constexpr SpanStep base_steps[] = {
    {&Contributions::minimum, false, intrinsic_min, intrinsic_max},
    {&Contributions::min_content, false, content_min, intrinsic_max},
    {&Contributions::max_content, false,
     [](const Track& t) { return t.sizing.min.kind == TrackBreadth::Kind::MaxContent; }, max_content_max},
};
constexpr SpanStep growth_steps[] = {
    {&Contributions::min_content, true, intrinsic_max, any_track},
    {&Contributions::max_content, true, max_content_max, any_track},
};

// Gives out `space` over the tracks `targets` by their weights, each at
// most up to its room when `room` is given; what could not be given out is
// returned.
float share_out(float space, const std::vector<std::size_t>& targets, const std::vector<float>& weights,
                std::vector<float>& increase, const std::vector<float>* room) {
  std::vector<bool> frozen(targets.size(), false);
  for (std::size_t round = 0; round <= targets.size() && space > 0; ++round) {
    float weight_sum = 0;
    for (std::size_t k = 0; k < targets.size(); ++k)
      if (!frozen[k]) weight_sum += weights[k];
    if (weight_sum <= 0) break;
    const float per_weight = space / weight_sum;
    for (std::size_t k = 0; k < targets.size(); ++k) {
      if (frozen[k]) continue;
      float given = per_weight * weights[k];
      if (room) {
        const float left = (*room)[targets[k]] - increase[targets[k]];
        if (given >= left) {
          given = std::max(0.0f, left);
          frozen[k] = true;
        }
      }
      increase[targets[k]] += given;
      space -= given;
    }
  }
  return std::max(0.0f, space);
}

// One step for a group of items (section 11.5.1): what each item needs
// beyond the tracks it spans goes to the tracks the step affects, evenly
// (by flex factor among flexible tracks), first up to their limits, then
// past them; each track grows by the most any item of the group gives it.
void distribute(std::vector<Track>& tracks, const AxisItems& items, const std::vector<std::size_t>& group,
                const SpanStep& step, bool flexible_only, float gap) {
  auto size_of = [&](const Track& t) { return step.growth && t.growth != infinity ? t.growth : t.base; };
  auto limit_of = [&](const Track& t) {
    if (step.growth) return t.infinitely_growable ? infinity : t.growth;
    return t.growth;
  };
  std::vector<float> planned(tracks.size(), 0.0f), increase(tracks.size(), 0.0f), room(tracks.size(), 0.0f);
  std::vector<bool> affected_by_group(tracks.size(), false);
  for (std::size_t k = 0; k < tracks.size(); ++k) room[k] = limit_of(tracks[k]) - size_of(tracks[k]);
  for (const std::size_t i : group) {
    const Span s = items.spans[i];
    std::vector<std::size_t> affected;
    float spanned = gap * static_cast<float>(s.count - 1), flex_sum = 0;
    for (int k = s.start; k < s.start + s.count; ++k) {
      const Track& t = tracks[static_cast<std::size_t>(k)];
      spanned += size_of(t);
      if (!step.affects(t) || (flexible_only && !t.flexible())) continue;
      affected.push_back(static_cast<std::size_t>(k));
      affected_by_group[static_cast<std::size_t>(k)] = true;
      flex_sum += t.flex();
    }
    const float space = items.contributions[i].*step.contribution - spanned;
    if (affected.empty() || !(space > 0)) continue;
    std::vector<float> weights(affected.size(), 1.0f);
    if (flexible_only && flex_sum >= 1)
      for (std::size_t k = 0; k < affected.size(); ++k) weights[k] = tracks[affected[k]].flex();
    for (const std::size_t k : affected) increase[k] = 0;
    const float left = share_out(space, affected, weights, increase, &room);
    if (left > 0) {
      std::vector<std::size_t> past;
      std::vector<float> past_weights;
      for (std::size_t k = 0; k < affected.size(); ++k)
        if (step.beyond(tracks[affected[k]])) {
          past.push_back(affected[k]);
          past_weights.push_back(weights[k]);
        }
      if (past.empty()) {
        past = affected;
        past_weights = weights;
      }
      share_out(left, past, past_weights, increase, nullptr);
    }
    for (const std::size_t k : affected) planned[k] = std::max(planned[k], increase[k]);
  }
  for (std::size_t k = 0; k < tracks.size(); ++k) {
    if (!affected_by_group[k]) continue;
    Track& t = tracks[k];
    if (step.growth)
      t.growth = size_of(t) + planned[k];
    else
      t.base += planned[k];
  }
}

// All the steps for one group of items.
void size_for_group(std::vector<Track>& tracks, const AxisItems& items, const std::vector<std::size_t>& group,
                    bool flexible_only, float gap) {
  for (const SpanStep& step : base_steps) distribute(tracks, items, group, step, flexible_only, gap);
  for (Track& t : tracks) t.growth = std::max(t.growth, t.base);
  std::vector<bool> was_infinite(tracks.size());
  for (std::size_t k = 0; k < tracks.size(); ++k) was_infinite[k] = tracks[k].growth == infinity;
  distribute(tracks, items, group, growth_steps[0], flexible_only, gap);
  // A growth limit the first step made finite still grows as if it were not
  // in the second.
  for (std::size_t k = 0; k < tracks.size(); ++k)
    tracks[k].infinitely_growable = was_infinite[k] && tracks[k].growth != infinity;
  distribute(tracks, items, group, growth_steps[1], flexible_only, gap);
  for (Track& t : tracks) t.infinitely_growable = false;
}

// Intrinsic sizes: items spanning one track first, then those spanning
// more, a group per span count; items crossing a flexible track last, all
// in one group, growing only the flexible tracks. Growth limits no item set
// end at the base size.
void size_intrinsic_tracks(std::vector<Track>& tracks, const AxisItems& items, float gap) {
  std::vector<std::vector<std::size_t>> by_span;
  std::vector<std::size_t> crossing_flexible;
  for (std::size_t i = 0; i < items.spans.size(); ++i) {
    const Span s = items.spans[i];
    if (crosses_flexible(tracks, s)) {
      crossing_flexible.push_back(i);
    } else if (s.count == 1) {
      size_by_single_item(tracks[static_cast<std::size_t>(s.start)], items.contributions[i]);
    } else {
      if (by_span.size() < static_cast<std::size_t>(s.count - 1)) by_span.resize(static_cast<std::size_t>(s.count - 1));
      by_span[static_cast<std::size_t>(s.count - 2)].push_back(i);
    }
  }
  for (const std::vector<std::size_t>& group : by_span)
    if (!group.empty()) size_for_group(tracks, items, group, false, gap);
  if (!crossing_flexible.empty()) size_for_group(tracks, items, crossing_flexible, true, gap);
  for (Track& t : tracks) {
    if (t.growth == infinity) t.growth = t.base;
    t.growth = std::max(t.growth, t.base);
  }
}

float used_space(const std::vector<Track>& tracks, float gap) {
  float total = gap * static_cast<float>(tracks.empty() ? 0 : tracks.size() - 1);
  for (const Track& t : tracks) total += t.base;
  return total;
}

// Maximise tracks: free space raises base sizes towards growth limits.
void maximize_tracks(std::vector<Track>& tracks, OptF inner, AvailableSpace available, OptF space, float gap) {
  if (available.kind == AvailableSpace::Kind::MaxContent && !inner) {
    for (Track& t : tracks) t.base = t.growth;
  } else if (space) {
    float free = *space - used_space(tracks, gap);
    for (int round = 0; round < 8 && free > 1e-4f; ++round) {
      std::size_t growable = 0;
      for (const Track& t : tracks) growable += t.growth > t.base ? 1 : 0;
      if (growable == 0) break;
      const float share = free / static_cast<float>(growable);
      for (Track& t : tracks) {
        if (t.growth <= t.base) continue;
        const float step = std::min(share, t.growth - t.base);
        t.base += step;
        free -= step;
      }
    }
  }
}

// The size of an fr in a definite space, leaving out flexible tracks whose
// base size already exceeds their share.
float fr_in_space(const std::vector<Track>& tracks, float space, float gap) {
  float fr = 0;
  std::vector<bool> inflexible(tracks.size(), false);
  for (;;) {
    float leftover = space - gap * static_cast<float>(tracks.size() - 1);
    float flex_sum = 0;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
      if (tracks[i].flex() > 0 && !inflexible[i])
        flex_sum += tracks[i].flex();
      else
        leftover -= tracks[i].base;
    }
    fr = leftover / std::max(flex_sum, 1.0f);
    bool changed = false;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
      if (tracks[i].flex() > 0 && !inflexible[i] && tracks[i].base > fr * tracks[i].flex()) {
        inflexible[i] = true;
        changed = true;
      }
    }
    if (!changed) break;
  }
  return std::max(fr, 0.0f);
}

// The size of an fr sized by content: the largest share any flexible track
// or item crossing one asks for.
float fr_from_content(const std::vector<Track>& tracks, const AxisItems& items, float gap) {
  float fr = 0;
  for (const Track& t : tracks)
    if (t.flex() > 0) fr = std::max(fr, t.flex() > 1 ? t.base / t.flex() : t.base);
  for (std::size_t i = 0; i < items.spans.size(); ++i) {
    const Span s = items.spans[i];
    if (!crosses_flexible(tracks, s)) continue;
    float fixed_part = gap * static_cast<float>(s.count - 1), flex_sum = 0;
    for (int k = s.start; k < s.start + s.count; ++k) {
      const Track& t = tracks[static_cast<std::size_t>(k)];
      if (t.flex() > 0)
        flex_sum += t.flex();
      else
        fixed_part += t.base;
    }
    fr = std::max(fr, (items.contributions[i].max_content - fixed_part) / std::max(flex_sum, 1.0f));
  }
  return fr;
}

// Flexible tracks take their share of an fr.
void expand_flexible_tracks(std::vector<Track>& tracks, const AxisItems& items, OptF inner, AvailableSpace available,
                            OptF space, float gap) {
  float flex_total = 0;
  for (const Track& t : tracks) flex_total += t.flex();
  if (flex_total <= 0) return;
  float fr = 0;
  if (space && !(available.kind == AvailableSpace::Kind::MaxContent && !inner))
    fr = fr_in_space(tracks, *space, gap);
  else if (available.kind != AvailableSpace::Kind::MinContent || inner)
    fr = fr_from_content(tracks, items, gap);
  for (Track& t : tracks)
    if (t.flex() > 0) t.base = std::max(t.base, fr * t.flex());
}

// Stretch auto tracks into what is left.
void stretch_auto_tracks(std::vector<Track>& tracks, float space, float gap) {
  const float free = space - used_space(tracks, gap);
  std::size_t autos = 0;
  for (const Track& t : tracks) autos += t.sizing.max.kind == TrackBreadth::Kind::Auto ? 1 : 0;
  if (free > 0 && autos > 0)
    for (Track& t : tracks)
      if (t.sizing.max.kind == TrackBreadth::Kind::Auto) t.base += free / static_cast<float>(autos);
}

// The track sizing algorithm for one axis (section 11), step by step.
template <class Contribute>
void size_tracks(std::vector<Track>& tracks, const std::vector<GridItem>& items, bool columns, OptF inner,
                 AvailableSpace available, float gap, bool stretch_auto, OptF least, Contribute&& contribute) {
  initialize_tracks(tracks, inner);
  AxisItems axis_items;
  axis_items.spans.reserve(items.size());
  axis_items.contributions.reserve(items.size());
  for (const GridItem& it : items) axis_items.spans.push_back(columns ? it.column : it.row);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Span s = axis_items.spans[i];
    axis_items.contributions.push_back(contribute(items[i], spanned_tracks(tracks, s, inner, gap)));
  }
  size_intrinsic_tracks(tracks, axis_items, gap);
  const OptF space = inner ? inner : available.as_definite();
  maximize_tracks(tracks, inner, available, space, gap);
  expand_flexible_tracks(tracks, axis_items, inner, available, space, gap);
  // Auto tracks stretch into the free space; where it is indefinite, into
  // the grid's minimum size.
  if (stretch_auto && (space || least)) stretch_auto_tracks(tracks, space ? *space : *least, gap);
}

// Places the tracks of one axis in the content box (justify-content or
// align-content; distributed space widens the gutters).
// Returns where the tracks start (with none, where the lone line lies).
float position_tracks(std::vector<Track>& tracks, float inner, float gap, std::optional<AlignContent> alignment) {
  float total = gap * static_cast<float>(tracks.empty() ? 0 : tracks.size() - 1);
  for (const Track& t : tracks) total += t.base;
  const float free = inner - total;
  const std::size_t n = tracks.size();
  float leading = 0, between = 0;
  AlignContent k = alignment.value_or(AlignContent::Start);
  if (free < 0 && (k == AlignContent::SpaceBetween || k == AlignContent::SpaceAround || k == AlignContent::SpaceEvenly))
    k = AlignContent::Start;
  // Nothing to spread apart: space-around and space-evenly centre.
  if (n == 0 && (k == AlignContent::SpaceAround || k == AlignContent::SpaceEvenly)) k = AlignContent::Center;
  switch (k) {
    case AlignContent::End:
    case AlignContent::FlexEnd: leading = free; break;
    case AlignContent::Center: leading = free / 2; break;
    case AlignContent::SpaceBetween:
      if (n > 1) between = free / static_cast<float>(n - 1);
      break;
    case AlignContent::SpaceAround:
      if (n > 0) {
        between = free / static_cast<float>(n);
        leading = between / 2;
      }
      break;
    case AlignContent::SpaceEvenly:
      if (n > 0) {
        between = free / static_cast<float>(n + 1);
        leading = between;
      }
      break;
    default: break;
  }
  float cursor = leading;
  for (Track& t : tracks) {
    t.offset = cursor;
    cursor += t.base + gap + between;
  }
  return leading;
}

// Start, end, centre or stretch of a box in its grid area along one axis.
enum class Fit { Start, End, Center, Stretch };
Fit fit_of(std::optional<AlignItems> self, std::optional<AlignItems> items, bool has_ratio) {
  const std::optional<AlignItems> a = self ? self : items;
  if (!a) return has_ratio ? Fit::Start : Fit::Stretch;  // "normal"
  switch (*a) {
    case AlignItems::End:
    case AlignItems::FlexEnd: return Fit::End;
    case AlignItems::Center: return Fit::Center;
    case AlignItems::Stretch: return Fit::Stretch;
    default: return Fit::Start;
  }
}

// Tracks of one axis: `before` implicit ones, the explicit ones, then
// implicit ones again. The auto tracks size the implicit ones, forwards
// after the explicit grid and backwards before it.
std::vector<Track> make_tracks(const std::vector<TrackSize>& templ, const std::vector<TrackSize>& autos, int before,
                               int count) {
  std::vector<Track> tracks(static_cast<std::size_t>(count));
  const int n = static_cast<int>(autos.size());
  for (int i = 0; i < count; ++i) {
    Track& t = tracks[static_cast<std::size_t>(i)];
    const int k = i - before;  // from the explicit grid's first track
    if (k >= 0 && k < static_cast<int>(templ.size()))
      t.sizing = templ[static_cast<std::size_t>(k)];
    else if (n == 0)
      t.sizing = track_auto();
    else if (k < 0)
      t.sizing = autos[static_cast<std::size_t>((n - (-k) % n) % n)];
    else
      t.sizing = autos[static_cast<std::size_t>((k - static_cast<int>(templ.size())) % n)];
  }
  return tracks;
}

float total(const std::vector<Track>& tracks, float gap) {
  float t = gap * static_cast<float>(tracks.empty() ? 0 : tracks.size() - 1);
  for (const Track& k : tracks) t += k.base;
  return t;
}

// Where a box goes in the free space of its area along one axis.
float place_axis(float free, Fit fit, bool auto_start, bool auto_end) {
  if (auto_start || auto_end) {
    if (free <= 0) return 0.0f;
    if (auto_start && auto_end) return free / 2;
    return auto_start ? free : 0.0f;
  }
  switch (fit) {
    case Fit::End: return free;
    case Fit::Center: return free / 2;
    default: return 0.0f;
  }
}

int explicit_count(const std::vector<TrackSize>& templ, const std::vector<GridTemplateArea>& areas, bool rows) {
  int count = static_cast<int>(templ.size());
  for (const GridTemplateArea& a : areas) count = std::max(count, (rows ? a.row_end : a.column_end) - 1);
  return count;
}

// Where an absolutely positioned box's grid area starts and ends along one
// axis, from the content box's start; none for a side at the padding edge.
struct AreaSides {
  OptF start, end;
};
AreaSides area_sides(const GridLine& line, const std::vector<Track>& tracks, float origin,
                     const placement::LineNames& names, int before) {
  const placement::AxisPlacement p = placement::resolve(line, names);
  if (!p.start) return {};  // auto or spans alone
  const int count = static_cast<int>(tracks.size());
  auto track = [&](int i) -> const Track& { return tracks[static_cast<std::size_t>(i)]; };
  // A line between two tracks starts an area at the second and ends one at
  // the first (gutters lie outside).
  auto start_at = [&](int i) -> OptF {
    if (i < 0 || i > count) return std::nullopt;
    if (i < count) return track(i).offset;
    return count == 0 ? origin : track(count - 1).offset + track(count - 1).base;
  };
  auto end_at = [&](int i) -> OptF {
    if (i < 0 || i > count) return std::nullopt;
    if (i > 0) return track(i - 1).offset + track(i - 1).base;
    return count == 0 ? origin : track(0).offset;
  };
  const int first = *p.start + before;
  AreaSides sides;
  if (!p.start_auto) sides.start = start_at(first);
  if (!p.end_auto) sides.end = end_at(first + p.count);
  return sides;
}

// One run of the algorithm over one container: the container's facts, the
// items as they are placed and the tracks as they are sized, and one method
// per step.
class GridRun {
 public:
  GridRun(Engine& engine, std::uint32_t slot, const LayoutInput& in, const OwnSizes& o)
      : engine_(engine),
        slot_(slot),
        in_(in),
        style_(engine.node(slot).style),
        grid_(*style_.grid),
        o_(o),
        explicit_columns_(explicit_count(grid_.grid_template_columns, grid_.grid_template_areas, false)),
        explicit_rows_(explicit_count(grid_.grid_template_rows, grid_.grid_template_areas, true)),
        column_names_(grid_.grid_template_column_names, grid_.grid_template_areas, false, explicit_columns_),
        row_names_(grid_.grid_template_row_names, grid_.grid_template_areas, true, explicit_rows_),
        column_flow_(style_.grid_auto_flow == GridAutoFlow::Column ||
                     style_.grid_auto_flow == GridAutoFlow::ColumnDense),
        dense_(style_.grid_auto_flow == GridAutoFlow::RowDense || style_.grid_auto_flow == GridAutoFlow::ColumnDense),
        column_gap_(resolve::non_negative(style_.gap.width, o.inner_known.width)),
        row_gap_(resolve::non_negative(style_.gap.height, o.inner_known.height)) {}

  Size<float> run() {
    collect_pending();
    place_definite();
    place_on_definite_major_lines();
    place_automatically();
    make_items_and_tracks();
    size_columns_and_rows();
    const Size<float> container{
        settle(o_.known.width, total(columns_, column_gap_), o_.pb.width, o_.min.width, o_.max.width),
        settle(o_.known.height, total(rows_, row_gap_), o_.pb.height, o_.min.height, o_.max.height)};
    if (in_.run == RunMode::ComputeSize) return container;

    const float inner_width = container.width - o_.pb.width, inner_height = container.height - o_.pb.height;
    columns_origin_ = position_tracks(columns_, inner_width, column_gap_, style_.justify_content);
    rows_origin_ = position_tracks(rows_, inner_height, row_gap_, style_.align_content);
    for (const GridItem& it : items_) lay_out_item(it);
    const std::size_t children = engine_.node(slot_).children.size();
    for (std::size_t i = 0; i < children; ++i) {
      const std::uint32_t child = engine_.node(slot_).children[i];
      const Style& cs = engine_.node(child).style;
      if (cs.display == Display::None || cs.position != Position::Absolute) continue;
      engine_.place_absolute(slot_, child, container, o_.box, absolute_block(cs, container));
    }
    return container;
  }

 private:
  // Placement (section 8.5) works in major/minor terms: with row flow the
  // cursor walks rows (major) and fills columns (minor).
  struct Pending {
    std::uint32_t slot;
    placement::AxisPlacement major, minor;
    Area area{};
  };

  // In-flow children with their placements resolved; hidden ones are laid
  // out empty.
  void collect_pending() {
    for (const std::uint32_t child : engine_.node(slot_).children) {
      const Style& cs = engine_.node(child).style;
      if (cs.display == Display::None) {
        if (in_.run == RunMode::PerformLayout) engine_.hide(child);
        continue;
      }
      if (cs.position == Position::Absolute) continue;
      const placement::AxisPlacement row = placement::resolve(cs.grid->grid_row, row_names_);
      const placement::AxisPlacement column = placement::resolve(cs.grid->grid_column, column_names_);
      pending_.push_back({child, column_flow_ ? column : row, column_flow_ ? row : column});
    }
    // Lines before the explicit grid's first add implicit tracks there:
    // track indices count from the first of them.
    int major_before = 0, minor_before = 0;
    for (const Pending& p : pending_) {
      if (p.major.start) major_before = std::max(major_before, -*p.major.start);
      if (p.minor.start) minor_before = std::max(minor_before, -*p.minor.start);
    }
    for (Pending& p : pending_) {
      if (p.major.start) *p.major.start += major_before;
      if (p.minor.start) *p.minor.start += minor_before;
    }
    (column_flow_ ? columns_before_ : rows_before_) = major_before;
    (column_flow_ ? rows_before_ : columns_before_) = minor_before;
    minor_count_ = minor_before + (column_flow_ ? explicit_rows_ : explicit_columns_);
    for (const Pending& p : pending_) {
      minor_count_ = std::max(minor_count_, p.minor.start ? *p.minor.start + p.minor.count : p.minor.count);
    }
    placed_.reserve(pending_.size());
    done_.assign(pending_.size(), false);
  }

  void place(std::size_t i, int major, int minor) {
    Pending& p = pending_[i];
    const auto held = [](int start, int count) {
      return std::pair{std::min(start, max_tracks - 1), std::min(start + count, max_tracks)};
    };
    const auto [major_start, major_end] = held(major, p.major.count);
    const auto [minor_start, minor_end] = held(minor, p.minor.count);
    p.area = {major_start, major_end, minor_start, minor_end};
    placed_.push_back(p.area);
    minor_count_ = std::max(minor_count_, p.area.minor_end);
    done_[i] = true;
  }

  // Whether a search may go on: an item that would start past the grid's
  // last track is placed in it, over whatever holds it.
  static bool within_limit(int start) { return start < max_tracks; }

  // The next major line worth trying after no place on `major`, from its
  // first minor line on, held an item of `count` major tracks: the first end
  // among the items in its way there. Short of it every one of them still
  // stands in the way.
  int next_major(int major, int count) const {
    int next = std::numeric_limits<int>::max();
    for (const Area& a : placed_)
      if (a.major_start < major + count && major < a.major_end) next = std::min(next, a.major_end);
    return next == std::numeric_limits<int>::max() ? major + 1 : next;
  }

  // Items definite on both axes.
  void place_definite() {
    for (std::size_t i = 0; i < pending_.size(); ++i)
      if (pending_[i].major.start && pending_[i].minor.start)
        place(i, *pending_[i].major.start, *pending_[i].minor.start);
  }

  // Items definite on the major axis only.
  void place_on_definite_major_lines() {
    std::vector<int> row_cursor;  // sparse: past the items this step placed in each major line
    for (std::size_t i = 0; i < pending_.size(); ++i) {
      if (done_[i] || !pending_[i].major.start) continue;
      const int major = *pending_[i].major.start;
      if (row_cursor.size() <= static_cast<std::size_t>(major))
        row_cursor.resize(static_cast<std::size_t>(major) + 1, 0);
      int minor = dense_ ? 0 : row_cursor[static_cast<std::size_t>(major)];
      while (const Area* in_the_way =
                 within_limit(minor)
                     ? overlapped(placed_, {major, major + pending_[i].major.count, minor, minor + pending_[i].minor.count})
                     : nullptr)
        minor = in_the_way->minor_end;
      place(i, major, minor);
      row_cursor[static_cast<std::size_t>(major)] = minor + pending_[i].minor.count;
    }
  }

  // The rest, by the auto-placement cursor.
  void place_automatically() {
    int cursor_major = 0, cursor_minor = 0;
    for (std::size_t i = 0; i < pending_.size(); ++i) {
      if (done_[i]) continue;
      Pending& p = pending_[i];
      if (dense_) cursor_major = cursor_minor = 0;
      if (p.minor.start) {
        if (!dense_ && *p.minor.start < cursor_minor) ++cursor_major;
        cursor_minor = *p.minor.start;
        while (const Area* in_the_way =
                   within_limit(cursor_major)
                       ? overlapped(placed_, {cursor_major, cursor_major + p.major.count, cursor_minor,
                                              cursor_minor + p.minor.count})
                       : nullptr)
          cursor_major = in_the_way->major_end;
      } else {
        // A line searched from its start may be left for the next line
        // where an item in the way ends; one searched from the cursor on
        // only for the next line.
        for (bool whole_line = cursor_minor == 0;;) {
          if (!within_limit(cursor_major)) break;
          if (cursor_minor + p.minor.count > minor_count_) {
            cursor_major = whole_line ? next_major(cursor_major, p.major.count) : cursor_major + 1;
            cursor_minor = 0;
            whole_line = true;
            continue;
          }
          const Area* in_the_way =
              overlapped(placed_, {cursor_major, cursor_major + p.major.count, cursor_minor, cursor_minor + p.minor.count});
          if (!in_the_way) break;
          cursor_minor = in_the_way->minor_end;
        }
      }
      place(i, cursor_major, cursor_minor);
      cursor_minor += p.minor.count;
    }
  }

  // The placed items in column/row terms, and the tracks they span.
  // An axis without explicit tracks holds only the tracks its items reach:
  // its lone line does not stretch the grid back to it from items before it
  // (as a browser lays it out).
  void make_items_and_tracks() {
    auto reach = [](int before, int explicit_tracks) { return explicit_tracks > 0 ? before + explicit_tracks : 0; };
    int column_count = reach(columns_before_, explicit_columns_), row_count = reach(rows_before_, explicit_rows_);
    items_.reserve(pending_.size());
    for (const Pending& p : pending_) {
      const Span major{p.area.major_start, p.area.major_end - p.area.major_start};
      const Span minor{p.area.minor_start, p.area.minor_end - p.area.minor_start};
      items_.push_back({p.slot, column_flow_ ? major : minor, column_flow_ ? minor : major, {}});
      column_count = std::max(column_count, items_.back().column.start + items_.back().column.count);
      row_count = std::max(row_count, items_.back().row.start + items_.back().row.count);
    }
    columns_ = make_tracks(grid_.grid_template_columns, grid_.grid_auto_columns, columns_before_, column_count);
    rows_ = make_tracks(grid_.grid_template_rows, grid_.grid_auto_rows, rows_before_, row_count);
  }

  // Which side of its area a box with an aspect ratio and no set size
  // fills, the other following through the ratio. Of `normal` alignment it
  // is sized as a block box: it fills the width or, aligned in the inline
  // axis alone, the height, within the limits the ratio carries over too.
  // Stretched in one axis it fills that side within its own limits, and
  // stretched in both axes both (the ratio then plays no part).
  enum class RatioFill { None, Width, Height, Both };
  struct Filling {
    RatioFill side = RatioFill::None;
    bool normal = false;  // by `normal` alignment
    // Stretched in the block axis alone, of `normal` alignment in the
    // other: its row is sized by the height the filled width gives.
    bool row_by_width = false;
    // Of `normal` or stretch alignment in the block axis, filling one side:
    // its column is sized by the width its area's height gives.
    bool column_by_height = false;
    friend bool operator==(Filling f, RatioFill side) { return f.side == side; }
  };
  [[nodiscard]] Filling ratio_fill(const GridItem& it) const {
    const Style& cs = engine_.node(it.slot).style;
    if (!resolve::aspect_ratio(cs) || !resolve::computes_to_auto(cs.size.width) ||
        !resolve::computes_to_auto(cs.size.height))
      return {};
    const std::optional<AlignItems> x = cs.justify_self ? cs.justify_self : style_.justify_items;
    const std::optional<AlignItems> y = cs.align_self ? cs.align_self : style_.align_items;
    const bool free_x = !it.margin.is_auto.left && !it.margin.is_auto.right;
    const bool free_y = !it.margin.is_auto.top && !it.margin.is_auto.bottom;
    const bool stretch_x = free_x && x == AlignItems::Stretch;
    const bool column_by_height = free_y && (!y || y == AlignItems::Stretch);
    if (free_y && y == AlignItems::Stretch)
      return {stretch_x ? RatioFill::Both : RatioFill::Height, false, free_x && !x, !stretch_x};
    if (stretch_x) return {RatioFill::Width, false, false, column_by_height};
    if (free_x && !x) return {RatioFill::Width, true, false, column_by_height};
    if (free_y && !y) return {RatioFill::Height, true, false, true};
    return {};
  }

  // The size of the side a ratio box fills, from the space it fills (see
  // ratio_fill).
  [[nodiscard]] static float ratio_filled(float space, bool width, Filling fill, const Style& cs, Size<OptF> area) {
    Size<OptF> min = resolve::size(cs.min_size, area), max = resolve::size(cs.max_size, area);
    const Size<float> pb = resolve::box(cs, area.width).sum();
    if (fill.normal) (void)resolve::with_aspect(Size<OptF>{}, min, max, resolve::aspect_ratio(cs), pb);
    const float v = resolve::clamp(std::max(0.0f, space), width ? min.width : min.height, width ? max.width : max.height);
    return std::max(v, width ? pb.width : pb.height);
  }

  // An item's size contributions along one axis, in an area whose other
  // axis may be known, over the tracks it spans there.
  Contributions contributions(const GridItem& it, bool horizontal, Size<OptF> area, SpannedTracks spanned) {
    const Style& cs = engine_.node(it.slot).style;
    const float margins = horizontal ? it.margin.horizontal() : it.margin.vertical();
    Size<OptF> known{};
    Size<AvailableSpace> probe{};
    if (horizontal) {
      probe.height = area.height ? AvailableSpace::definite(*area.height) : AvailableSpace::max_content();
      // A ratio box whose column its area's height sizes (see ratio_fill).
      if (const Filling fill = ratio_fill(it); area.height && fill.column_by_height)
        known.height = ratio_filled(*area.height - it.margin.vertical(), false,
                                    fill == RatioFill::Height ? fill : Filling{RatioFill::Height, true}, cs, area);
    } else if (!area.width) {
      // Rows estimated before the columns are known: the items at their
      // max-content widths.
      probe.width = AvailableSpace::max_content();
    } else {
      const float w = *area.width - it.margin.horizontal();
      probe.width = AvailableSpace::definite(std::max(0.0f, w));
      if (cs.size.width.is_auto()) {
        const bool has_ratio = resolve::aspect_ratio(cs).has_value();
        const Filling fill = ratio_fill(it);
        const bool stretched = has_ratio ? fill == RatioFill::Width || fill.row_by_width
                                         : fit_of(cs.justify_self, style_.justify_items, false) == Fit::Stretch &&
                                               !it.margin.is_auto.left && !it.margin.is_auto.right;
        if (stretched && has_ratio)
          known.width = ratio_filled(w, true, fill == RatioFill::Width ? fill : Filling{RatioFill::Width, true}, cs, area);
        else if (stretched)
          // Stretched as it will be laid out: within its own limits.
          known.width = resolve::clamp(std::max(0.0f, w), resolve::size(cs.min_size, area).width,
                                       resolve::size(cs.max_size, area).width);
        else if (!has_ratio)
          // Aligned in its area: as wide as its content there, found first as
          // the layout finds it, so that the percentages inside it resolve
          // against that width while the rows are sized.
          known.width = engine_.compute(it.slot, {RunMode::ComputeSize, SizingMode::InherentSize, {}, area,
                                                  {probe.width, AvailableSpace::max_content()}})
                            .width;
      }
    }
    auto measure = [&](AvailableSpace a) {
      Size<AvailableSpace> av = probe;
      (horizontal ? av.width : av.height) = a;
      const Size<float> s = engine_.compute(it.slot, {RunMode::ComputeSize, SizingMode::InherentSize, known, area, av});
      return (horizontal ? s.width : s.height) + margins;
    };
    Contributions c;
    c.min_content = measure(AvailableSpace::min_content());
    c.max_content = measure(AvailableSpace::max_content());
    const Size<OptF> min = resolve::min_size(cs.min_size, area);
    const Size<float> pb = resolve::box(cs, area.width).sum();
    const float own_pb = horizontal ? pb.width : pb.height;
    // A minimum size the style sets stands for the content's in an item of
    // auto size (or of a percentage of an area not sized yet, which acts as
    // auto), a percentage minimum of such an area as 0; the border box never
    // comes out smaller than its padding and border.
    const Size<OptF> preferred = resolve::size(cs.size, area);
    if (!(horizontal ? preferred.width : preferred.height) &&
        !resolve::computes_to_auto(horizontal ? cs.min_size.width : cs.min_size.height)) {
      c.minimum = std::max((horizontal ? min.width : min.height).value_or(0.0f), own_pb) + margins;
    } else if (!(horizontal ? preferred.width : preferred.height) &&
               (resolve::scrolls(cs, horizontal) || spanned.flexible_span)) {
      // No automatic minimum from the content: a scroll container's of auto
      // size, or an item's of auto size across several tracks one of which
      // is flexible.
      c.minimum = own_pb + margins;
    } else if (!(horizontal ? preferred.width : preferred.height) && spanned.fixed_max) {
      // An automatic minimum from the content never asks for more than the
      // fixed tracks it spans can hold (the border box no less than its
      // padding and border).
      c.minimum = std::min(c.min_content, std::max(*spanned.fixed_max, own_pb + margins));
    } else {
      c.minimum = c.min_content;
    }
    return c;
  }

  void set_margins(OptF area_width) {
    for (GridItem& it : items_) it.margin = resolve::margins(engine_.node(it.slot).style, area_width);
  }

  // The content box's minimum size along one axis, where the style sets one.
  static OptF least_inner(Dimension min, OptF basis, float pb) {
    const OptF m = resolve::size(min, basis);
    return m ? OptF(std::max(0.0f, *m - pb)) : std::nullopt;
  }

  // Columns from the items' widths, then rows from their heights in the
  // columns found.
  void size_columns_and_rows() {
    auto stretches = [](std::optional<AlignContent> a) { return !a || *a == AlignContent::Stretch; };
    set_margins(std::nullopt);
    // Rows of a grid whose height is not known are sized to their content:
    // the available height is no free space to fill. Its min-content height
    // is that height too (a height comes from laying the content out), so
    // flexible rows take their content's share of an fr then as well.
    const AvailableSpace row_space = o_.inner_known.height ? o_.inner_available.height : AvailableSpace::max_content();
    auto size_rows = [&](std::vector<Track>& rows, auto&& area_width) {
      size_tracks(rows, items_, false, o_.inner_known.height, row_space, row_gap_, stretches(style_.align_content),
                  least_inner(style_.min_size.height, in_.parent.height, o_.pb.height),
                  [&](const GridItem& it, SpannedTracks spanned) {
                    return contributions(it, false, {area_width(it), std::nullopt}, spanned);
                  });
    };
    // A ratio box of `normal` or stretch alignment in the block axis is as
    // wide as its area's height makes it: the columns take it from the rows
    // as they come out before the columns are known (with the items at
    // their max-content widths).
    std::vector<OptF> estimated_height(items_.size());
    if (std::any_of(items_.begin(), items_.end(), [&](const GridItem& it) { return ratio_fill(it).column_by_height; })) {
      std::vector<Track> rows = rows_;
      size_rows(rows, [](const GridItem&) { return OptF(); });
      for (std::size_t i = 0; i < items_.size(); ++i) {
        if (!ratio_fill(items_[i]).column_by_height) continue;
        const Span s = items_[i].row;
        float h = row_gap_ * static_cast<float>(s.count - 1);
        for (int k = s.start; k < s.start + s.count; ++k) h += rows[static_cast<std::size_t>(k)].base;
        estimated_height[i] = h;
      }
    }
    auto size_columns = [&](AvailableSpace space) {
      size_tracks(columns_, items_, true, o_.inner_known.width, space, column_gap_, stretches(style_.justify_content),
                  least_inner(style_.min_size.width, in_.parent.width, o_.pb.width),
                  [&](const GridItem& it, SpannedTracks spanned) {
                    return contributions(it, true, {std::nullopt, estimated_height[static_cast<std::size_t>(&it - items_.data())]},
                                         spanned);
                  });
    };
    // An auto width shrinks to fit the space: the max-content width where it
    // fits, the min-content one where even that overflows, else the space.
    const AvailableSpace column_space = o_.inner_available.width;
    if (!o_.inner_known.width && column_space.is_definite()) {
      size_columns(AvailableSpace::max_content());
      if (total(columns_, column_gap_) > column_space.value) {
        size_columns(AvailableSpace::min_content());
        if (total(columns_, column_gap_) < column_space.value) size_columns(column_space);
      }
    } else {
      size_columns(column_space);
    }
    // The areas as the columns will be laid out: in a grid of known width,
    // with the gutters its content distribution widens.
    position_tracks(columns_, o_.inner_known.width.value_or(total(columns_, column_gap_)), column_gap_,
                    style_.justify_content);
    auto area_width = [&](const GridItem& it) {
      const Track& first = columns_[static_cast<std::size_t>(it.column.start)];
      const Track& last = columns_[static_cast<std::size_t>(it.column.start + it.column.count - 1)];
      return last.offset + last.base - first.offset;
    };
    for (GridItem& it : items_) it.margin = resolve::margins(engine_.node(it.slot).style, area_width(it));
    size_rows(rows_, [&](const GridItem& it) { return OptF(area_width(it)); });
  }

  // The containing block of an absolutely positioned child: its grid area,
  // bounded by the padding box's edge on each side its placement leaves
  // auto or puts on a line the grid does not have.
  [[nodiscard]] ContainingBlock absolute_block(const Style& cs, Size<float> container) const {
    const ContainingBlock padding = padding_box(container, o_.box);
    const float content_x = o_.box.padding.left + o_.box.border.left;
    const float content_y = o_.box.padding.top + o_.box.border.top;
    const AreaSides x = area_sides(cs.grid->grid_column, columns_, columns_origin_, column_names_, columns_before_);
    const AreaSides y = area_sides(cs.grid->grid_row, rows_, rows_origin_, row_names_, rows_before_);
    const float left = x.start ? content_x + *x.start : padding.origin.x;
    const float right = x.end ? content_x + *x.end : padding.origin.x + padding.size.width;
    const float top = y.start ? content_y + *y.start : padding.origin.y;
    const float bottom = y.end ? content_y + *y.end : padding.origin.y + padding.size.height;
    return {{left, top}, {std::max(0.0f, right - left), std::max(0.0f, bottom - top)}};
  }

  static float settle(OptF known, float content, float pb, OptF min, OptF max) {
    if (known) return *known;
    return std::max(resolve::clamp(content + pb, min, max), pb);
  }

  // The final layout of one item in its area, aligned there.
  void lay_out_item(const GridItem& it) {
    const Style& cs = engine_.node(it.slot).style;
    const Track& first_column = columns_[static_cast<std::size_t>(it.column.start)];
    const Track& last_column = columns_[static_cast<std::size_t>(it.column.start + it.column.count - 1)];
    const Track& first_row = rows_[static_cast<std::size_t>(it.row.start)];
    const Track& last_row = rows_[static_cast<std::size_t>(it.row.start + it.row.count - 1)];
    const Size<float> area{last_column.offset + last_column.base - first_column.offset,
                           last_row.offset + last_row.base - first_row.offset};
    const Size<OptF> area_opt{area.width, area.height};
    const resolve::Margins m = resolve::margins(cs, area.width);
    const OptF ratio = resolve::aspect_ratio(cs);
    const Fit fit_x = fit_of(cs.justify_self, style_.justify_items, ratio.has_value());
    const Fit fit_y = fit_of(cs.align_self, style_.align_items, ratio.has_value());
    Size<OptF> min = resolve::size(cs.min_size, area_opt), max = resolve::size(cs.max_size, area_opt);
    const Size<float> pb = resolve::box(cs, area.width).sum();

    Size<OptF> size = resolve::size(cs.size, area_opt);
    const Size<float> fill{area.width - m.horizontal(), area.height - m.vertical()};
    const Filling filling = ratio_fill(it);
    switch (filling.side) {
      case RatioFill::Width: size.width = ratio_filled(fill.width, true, filling, cs, area_opt); break;
      case RatioFill::Height: size.height = ratio_filled(fill.height, false, filling, cs, area_opt); break;
      default:
        if (!size.width && fit_x == Fit::Stretch && !m.is_auto.left && !m.is_auto.right) size.width = fill.width;
        if (!size.height && fit_y == Fit::Stretch && !m.is_auto.top && !m.is_auto.bottom) size.height = fill.height;
    }
    size = resolve::with_aspect(size, min, max, ratio, pb);
    if (size.width) size.width = std::max(*size.width, pb.width);
    if (size.height) size.height = std::max(*size.height, pb.height);
    // A height found from the content (an item aligned rather than stretched,
    // of auto height) is no base for the percentages of its children.
    const bool height_definite = size.height.has_value();
    if (!size.width || !size.height) {
      const Size<AvailableSpace> available{AvailableSpace::definite(std::max(0.0f, area.width - m.horizontal())),
                                           AvailableSpace::definite(std::max(0.0f, area.height - m.vertical()))};
      const Size<float> measured =
          engine_.fit_content(it.slot, {RunMode::ComputeSize, SizingMode::InherentSize, size, area_opt, available});
      if (!size.width) size.width = measured.width;
      if (!size.height) size.height = measured.height;
    }
    const Size<float> used{*size.width, *size.height};
    engine_.compute(it.slot, {RunMode::PerformLayout,
                              SizingMode::InherentSize,
                              {used.width, used.height},
                              area_opt,
                              {AvailableSpace::definite(used.width), AvailableSpace::definite(used.height)},
                              height_definite});

    const float content_x = o_.box.padding.left + o_.box.border.left;
    const float content_y = o_.box.padding.top + o_.box.border.top;
    const float x = place_axis(area.width - used.width - m.horizontal(), fit_x, m.is_auto.left, m.is_auto.right);
    const float y = place_axis(area.height - used.height - m.vertical(), fit_y, m.is_auto.top, m.is_auto.bottom);
    Point<float> location{content_x + first_column.offset + x + m.px.left, content_y + first_row.offset + y + m.px.top};
    const Point<float> shift = relative_offset(cs, area_opt);
    location.x += shift.x;
    location.y += shift.y;
    engine_.node(it.slot).unrounded = {location, used};
  }

  Engine& engine_;
  const std::uint32_t slot_;
  const LayoutInput& in_;
  const Style& style_;
  const GridStyle& grid_;
  const OwnSizes& o_;
  const int explicit_columns_, explicit_rows_;
  const placement::LineNames column_names_, row_names_;
  const bool column_flow_, dense_;
  const float column_gap_, row_gap_;
  std::vector<Pending> pending_;
  std::vector<Area> placed_;
  std::vector<bool> done_;
  int minor_count_ = 0;
  int columns_before_ = 0, rows_before_ = 0;  // implicit tracks before the explicit grid
  std::vector<GridItem> items_;
  std::vector<Track> columns_, rows_;
  float columns_origin_ = 0, rows_origin_ = 0;  // where the tracks start in the content box
};

}  // namespace

Size<float> Engine::compute_grid(std::uint32_t slot, const LayoutInput& in) {
  const OwnSizes o = own_sizes(nodes_[slot].style, in);
  if (in.run == RunMode::ComputeSize && o.known.width && o.known.height) return {*o.known.width, *o.known.height};
  return GridRun(*this, slot, in, o).run();
}

}  // namespace plat::flexgrid
