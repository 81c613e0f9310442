#include "placement.hpp"

#include <algorithm>

namespace plat::flexgrid::placement {

namespace {

using Kind = GridPlacement::Kind;

// One side of a placement as read: a value CSS rejects (line 0, a span of
// no lines, an empty name) is auto, the property's initial value.
struct Side {
  Kind kind = Kind::Auto;
  int value = 0;
  std::string_view name;
};

Side read(const GridPlacement& p) {
  const bool valid = p.kind == Kind::Line        ? p.value != 0
                     : p.kind == Kind::Span      ? p.value > 0
                     : p.kind == Kind::NamedLine ? !p.name.empty()
                     : p.kind == Kind::NamedSpan ? p.value > 0 && !p.name.empty()
                                                 : false;
  if (!valid) return {};
  return {p.kind, p.value, p.name};
}

bool is_span(const Side& s) { return s.kind == Kind::Span || s.kind == Kind::NamedSpan; }

// The line one side names, neither auto nor a span.
int line_of(const Side& s, bool is_start, const LineNames& names) {
  if (s.kind == Kind::Line) return s.value > 0 ? s.value : names.last() + 1 + s.value;
  if (s.value != 0) return names.nth(s.name, s.value);
  // A name alone is first an area's side, then the name's first line.
  const std::vector<int> side = names.lines(std::string(s.name) + (is_start ? "-start" : "-end"));
  return side.empty() ? names.nth(s.name, 1) : side.front();
}

}  // namespace

std::vector<int> LineNames::lines(std::string_view name) const {
  std::vector<int> out;
  for (std::size_t i = 0; i < names_.size() && static_cast<int>(i) < last_; ++i)
    if (std::find(names_[i].begin(), names_[i].end(), name) != names_[i].end()) out.push_back(static_cast<int>(i) + 1);
  auto side = [&](std::string_view suffix) -> std::optional<std::string_view> {
    if (name.size() <= suffix.size() || name.substr(name.size() - suffix.size()) != suffix) return std::nullopt;
    return name.substr(0, name.size() - suffix.size());
  };
  const std::optional<std::string_view> starts = side("-start"), ends = side("-end");
  for (const GridTemplateArea& a : areas_) {
    const int start = rows_ ? a.row_start : a.column_start, end = rows_ ? a.row_end : a.column_end;
    if (start < 1 || end <= start) continue;  // no track between its sides: no area
    if (starts && *starts == a.name) out.push_back(start);
    if (ends && *ends == a.name) out.push_back(end);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

int LineNames::nth(std::string_view name, int n) const {
  const std::vector<int> found = lines(name);
  const int k = static_cast<int>(found.size());
  if (n > 0) return n <= k ? found[static_cast<std::size_t>(n - 1)] : last_ + (n - k);
  return -n <= k ? found[static_cast<std::size_t>(k + n)] : 1 - (-n - k);
}

int LineNames::after(int from, int n, std::string_view name) const {
  const int first = std::max(from + 1, 1);
  int counted = 0;
  for (const int line : lines(name))
    if (line >= first && ++counted == n) return line;
  return std::max(first, last_ + 1) + (n - counted) - 1;
}

int LineNames::before(int from, int n, std::string_view name) const {
  const int first = std::min(from - 1, last_);
  const std::vector<int> found = lines(name);
  int counted = 0;
  for (auto line = found.rbegin(); line != found.rend(); ++line)
    if (*line <= first && ++counted == n) return *line;
  return std::min(first, 0) - (n - counted) + 1;
}

AxisPlacement resolve(const GridLine& line, const LineNames& names) {
  Side start = read(line.start), end = read(line.end);
  // Two spans: the end's goes. A span counted in lines of a name has no
  // lines to count from beside an auto side: it spans one track.
  if (is_span(start) && is_span(end)) end = {};
  if (start.kind == Kind::NamedSpan && end.kind == Kind::Auto) start = {Kind::Span, 1, {}};
  if (end.kind == Kind::NamedSpan && start.kind == Kind::Auto) end = {Kind::Span, 1, {}};

  const bool open_start = start.kind == Kind::Auto || is_span(start);
  const bool open_end = end.kind == Kind::Auto || is_span(end);
  AxisPlacement out;
  if (open_start && open_end) {
    out.count = is_span(start) ? start.value : is_span(end) ? end.value : 1;
    return out;
  }
  int first, past;
  if (open_start) {
    past = line_of(end, false, names);
    first = start.kind == Kind::Auto ? past - 1
            : start.kind == Kind::Span ? past - start.value
                                       : names.before(past, start.value, start.name);
  } else if (open_end) {
    first = line_of(start, true, names);
    past = end.kind == Kind::Auto ? first + 1
           : end.kind == Kind::Span ? first + end.value
                                    : names.after(first, end.value, end.name);
  } else {
    first = line_of(start, true, names);
    past = line_of(end, false, names);
    if (past < first) std::swap(first, past);
    if (past == first) past = first + 1;
  }
  out.start = first - 1;
  out.count = past - first;
  out.start_auto = start.kind == Kind::Auto;
  out.end_auto = end.kind == Kind::Auto;
  return out;
}

}  // namespace plat::flexgrid::placement
