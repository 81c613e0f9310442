// Test support: a fixture tree as nested HTML elements whose inline styles
// say what our style records say, with a script that reports the border box
// of every element.
#pragma once

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>

#include "fixture.hpp"

namespace flexgrid_test {

// Turns fixture trees into the text of a web page, so that a browser can lay out the same boxes.
// The page builder opens one container per fixture and hands its root to a recursive walk, which
// writes an element, then its measured content, then its children. Each element gets its
// declarations from one function that goes through the style field by field, and the css
// overloads, picked by argument type, turn single values into CSS words. The walk shares one
// string stream and one counter, passed by reference, so element numbers follow pre-order.
inline std::string css_number(float v) {
  char buf[64];
  // Six significant digits with trailing zeros dropped: 0.5 gives "0.5", 100 gives "100" and
  // 33.333333 gives "33.3333".
  std::snprintf(buf, sizeof buf, "%.6g", static_cast<double>(v));
  return buf;
}

inline std::string css(Dimension d) {
  switch (d.unit) {
    case Dimension::Unit::Px: return css_number(d.value) + "px";
    case Dimension::Unit::Percent: return css_number(d.value) + "%";
    // Leaves the switch for the "auto" below.
    case Dimension::Unit::Auto: break;
  }
  return "auto";
}

// Returns string literals, so the pointer stays valid after the call. "normal" is reached only by
// a value that is none of the enumerators.
inline const char* css(AlignItems a) {
  switch (a) {
    case AlignItems::Start: return "start";
    case AlignItems::End: return "end";
    case AlignItems::FlexStart: return "flex-start";
    case AlignItems::FlexEnd: return "flex-end";
    case AlignItems::Center: return "center";
    case AlignItems::Baseline: return "baseline";
    case AlignItems::Stretch: return "stretch";
  }
  return "normal";
}

inline const char* css(AlignContent a) {
  switch (a) {
    case AlignContent::Start: return "start";
    case AlignContent::End: return "end";
    case AlignContent::FlexStart: return "flex-start";
    case AlignContent::FlexEnd: return "flex-end";
    case AlignContent::Center: return "center";
    case AlignContent::Stretch: return "stretch";
    case AlignContent::SpaceBetween: return "space-between";
    case AlignContent::SpaceAround: return "space-around";
    case AlignContent::SpaceEvenly: return "space-evenly";
  }
  return "normal";
}

inline const char* css(Overflow o) {
  switch (o) {
    case Overflow::Visible: return "visible";
    case Overflow::Clip: return "clip";
    case Overflow::Hidden: return "hidden";
    case Overflow::Scroll: return "scroll";
  }
  return "visible";
}

inline std::string css(TrackBreadth b) {
  switch (b.kind) {
    case TrackBreadth::Kind::Px: return css_number(b.value) + "px";
    case TrackBreadth::Kind::Percent: return css_number(b.value) + "%";
    case TrackBreadth::Kind::Fr: return css_number(b.value) + "fr";
    case TrackBreadth::Kind::Auto: return "auto";
    case TrackBreadth::Kind::MinContent: return "min-content";
    case TrackBreadth::Kind::MaxContent: return "max-content";
  }
  return "auto";
}

// A track list, with the names of its lines in brackets where it has any
// (names past its last line have no place in it).
inline std::string css(const std::vector<TrackSize>& tracks, const std::vector<std::vector<std::string>>& names = {}) {
  std::string out;
  // Writes the names of line i, counted from 0, so line i stands just before track i and n tracks
  // have n + 1 lines. The name list may be shorter than that; lines without names write nothing.
  // Tracks 100px and 1fr with names {a}, {} and {b, c} give "[a] 100px 1fr [b c]".
  auto line = [&](std::size_t i) {
    if (i >= names.size() || names[i].empty()) return;
    out += '[';
    for (std::size_t k = 0; k < names[i].size(); ++k) out += (k ? " " : "") + names[i][k];
    out += "] ";
  };
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    line(i);
    const TrackSize& t = tracks[i];
    // Equal ends need one word only. An automatic minimum with an fr maximum is what a bare "1fr"
    // means in CSS, so it is written that way; a minimum of 0px with the same maximum stays
    // "minmax(0px,1fr)".
    if (t.min == t.max) out += css(t.min);
    else if (t.min.kind == TrackBreadth::Kind::Auto && t.max.kind == TrackBreadth::Kind::Fr) out += css(t.max);
    else out += "minmax(" + css(t.min) + "," + css(t.max) + ")";
    out += ' ';
  }
  // The line after the last track is not met by the loop. An empty list skips it, so its result is
  // an empty string and not a lone bracket of names.
  if (!tracks.empty()) line(tracks.size());
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

inline std::string css(const GridPlacement& p) {
  switch (p.kind) {
    case GridPlacement::Kind::Auto: return "auto";
    case GridPlacement::Kind::Line: return std::to_string(p.value);
    case GridPlacement::Kind::Span: return "span " + std::to_string(p.value);
    // A value of 0 stands for a name without a number, since CSS does not accept 0 as a line
    // number.
    case GridPlacement::Kind::NamedLine: return p.value == 0 ? p.name : p.name + " " + std::to_string(p.value);
    case GridPlacement::Kind::NamedSpan: return "span " + p.name + " " + std::to_string(p.value);
  }
  return "auto";
}

// Yields declarations for a double-quoted attribute, so strings inside them take single quotes.
// The grid record is dereferenced whatever the display is, so every style must have one.
inline std::string style_attribute(const Style& s, bool root) {
  std::ostringstream o;
  o << "box-sizing:border-box;";
  o << "display:" << (s.display == Display::Flex ? "flex" : s.display == Display::Grid ? "grid" : "none") << ';';
  // The root ignores the position and insets of its style and is pinned to the corner of its
  // container. Every other element is relative or absolute, which makes each one the containing
  // block of its absolutely positioned children.
  if (root) {
    o << "position:absolute;left:0;top:0;";
  } else {
    o << "position:" << (s.position == Position::Absolute ? "absolute" : "relative") << ';';
    o << "left:" << css(s.inset.left) << ";right:" << css(s.inset.right) << ";top:" << css(s.inset.top)
      << ";bottom:" << css(s.inset.bottom) << ';';
  }
  o << "width:" << css(s.size.width) << ";height:" << css(s.size.height) << ';';
  o << "min-width:" << css(s.min_size.width) << ";min-height:" << css(s.min_size.height) << ';';
  // CSS has no "auto" for a maximum size; "none" is its word for no limit.
  o << "max-width:" << (s.max_size.width.is_auto() ? "none" : css(s.max_size.width))
    << ";max-height:" << (s.max_size.height.is_auto() ? "none" : css(s.max_size.height)) << ';';
  if (s.aspect_ratio) o << "aspect-ratio:" << css_number(*s.aspect_ratio) << ';';
  o << "margin:" << css(s.margin.top) << ' ' << css(s.margin.right) << ' ' << css(s.margin.bottom) << ' '
    << css(s.margin.left) << ';';
  o << "padding:" << css(s.padding.top) << ' ' << css(s.padding.right) << ' ' << css(s.padding.bottom) << ' '
    << css(s.padding.left) << ';';
  // The style must be solid: with the initial "none" a border's width computes to 0, whatever
  // width is set.
  o << "border-style:solid;border-color:transparent;border-width:" << css(s.border.top) << ' ' << css(s.border.right)
    << ' ' << css(s.border.bottom) << ' ' << css(s.border.left) << ';';
  o << "column-gap:" << css(s.gap.width) << ";row-gap:" << css(s.gap.height) << ';';
  // Our boxes have no scrollbars: neither do the browser's.
  o << "overflow-x:" << css(s.overflow.x) << ";overflow-y:" << css(s.overflow.y) << ";scrollbar-width:none;";
  // An unset alignment is left out, so the browser applies its own initial value.
  if (s.align_items) o << "align-items:" << css(*s.align_items) << ';';
  if (s.align_self) o << "align-self:" << css(*s.align_self) << ';';
  if (s.justify_items) o << "justify-items:" << css(*s.justify_items) << ';';
  if (s.justify_self) o << "justify-self:" << css(*s.justify_self) << ';';
  if (s.align_content) o << "align-content:" << css(*s.align_content) << ';';
  if (s.justify_content) o << "justify-content:" << css(*s.justify_content) << ';';
  // Indexed by the enumerator's numeric value, as are the wrap and flow tables: their order must
  // follow the enums, or a wrong keyword is written without any error.
  static const char* directions[] = {"row", "column", "row-reverse", "column-reverse"};
  static const char* wraps[] = {"nowrap", "wrap", "wrap-reverse"};
  o << "flex-direction:" << directions[static_cast<int>(s.flex_direction)] << ';';
  o << "flex-wrap:" << wraps[static_cast<int>(s.flex_wrap)] << ';';
  o << "flex-basis:" << css(s.flex_basis) << ";flex-grow:" << css_number(s.flex_grow)
    << ";flex-shrink:" << css_number(s.flex_shrink) << ';';
  if (!s.grid->grid_template_columns.empty())
    o << "grid-template-columns:" << css(s.grid->grid_template_columns, s.grid->grid_template_column_names) << ';';
  if (!s.grid->grid_template_rows.empty())
    o << "grid-template-rows:" << css(s.grid->grid_template_rows, s.grid->grid_template_row_names) << ';';
  if (!s.grid->grid_auto_columns.empty()) o << "grid-auto-columns:" << css(s.grid->grid_auto_columns) << ';';
  if (!s.grid->grid_auto_rows.empty()) o << "grid-auto-rows:" << css(s.grid->grid_auto_rows) << ';';
  static const char* flows[] = {"row", "column", "row dense", "column dense"};
  o << "grid-auto-flow:" << flows[static_cast<int>(s.grid_auto_flow)] << ';';
  o << "grid-row:" << css(s.grid->grid_row.start) << " / " << css(s.grid->grid_row.end) << ';';
  o << "grid-column:" << css(s.grid->grid_column.start) << " / " << css(s.grid->grid_column.end) << ';';
  if (!s.grid->grid_template_areas.empty()) {
    // Cells of the named areas, "." elsewhere.
    int rows = 0, columns = 0;
    for (const GridTemplateArea& a : s.grid->grid_template_areas) {
      rows = std::max(rows, a.row_end - 1);
      columns = std::max(columns, a.column_end - 1);
    }
    o << "grid-template-areas:";
    for (int r = 1; r <= rows; ++r) {
      o << '\'';
      for (int c = 1; c <= columns; ++c) {
        std::string cell = ".";
        // No break here: where areas overlap, the last one in the list names the cell.
        for (const GridTemplateArea& a : s.grid->grid_template_areas)
          if (r >= a.row_start && r < a.row_end && c >= a.column_start && c < a.column_end) cell = a.name;
        o << cell << ' ';
      }
      o << '\'';
    }
    o << ';';
  }
  return o.str();
}

inline void emit(std::ostringstream& o, const Fx& fx, int fixture, int& index, bool root) {
  // The number is taken before the children are visited, so a fixture's root is 0. The style
  // attribute stays open for the declarations added below: a later display:block overrides the one
  // already written, and a hidden element does not get it.
  o << "<div id=\"f" << fixture << "n" << index++ << "\" style=\"" << style_attribute(fx.style, root);
  // Measured content is inline content of a block, as text is.
  if (fx.chunks && fx.style.display != Display::None) o << "display:block;font-size:0;line-height:0;";
  else if (fx.chunks) o << "font-size:0;line-height:0;";
  o << "\">";
  if (fx.chunks) {
    // The space after each span lets the line break there, and the zero font size keeps that space
    // from adding width. Five chunks of 20 by 10 in a 50 px wide box go two to a line, making
    // three lines and a height of 30.
    for (int i = 0; i < fx.chunks->count; ++i)
      o << "<span style=\"display:inline-block;vertical-align:top;width:" << css_number(fx.chunks->w)
        << "px;height:" << css_number(fx.chunks->h) << "px\"></span> ";
  }
  for (const Fx& c : fx.children) emit(o, c, fixture, index, false);
  o << "</div>";
}

// A fixture and the space its root is laid out in.
struct Sheet {
  // Not owned: the tree must outlive the call that builds the page.
  const Fx* fx;
  Size<float> available;
};

// One page holding every fixture; the script writes one line per element:
// "R fixture index x y w h", relative to the containing block of the fixture's root,
// and then "E count", so that a dump cut short can be told apart. Each root is
// placed, as our tree places it, at the origin of a containing block of its
// available size.
inline std::string page(const std::vector<Sheet>& fixtures) {
  std::ostringstream o;
  o << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>body{margin:0}</style></head><body>";
  for (std::size_t f = 0; f < fixtures.size(); ++f) {
    // Numbering restarts for each fixture, because the script finds a fixture's container as the
    // parent of its element 0.
    int index = 0;
    // The container has no id, so the script does not report it. Being absolute, it takes no part
    // in the flow and the fixtures cannot push each other about.
    o << "<div style=\"position:absolute;left:0;top:0;width:" << css_number(fixtures[f].available.width)
      << "px;height:" << css_number(fixtures[f].available.height) << "px\">";
    emit(o, *fixtures[f].fx, static_cast<int>(f), index, true);
    o << "</div>";
  }
  // The script comes last, when all the elements it queries have been parsed. The count is read
  // before its own line is added, so two elements end with "E 2".
  o << "<pre id=\"out\"></pre><script>"
       "let lines=[];"
       "for(const e of document.querySelectorAll('div[id]')){"
       "const m=/^f(\\d+)n(\\d+)$/.exec(e.id);const r=e.getBoundingClientRect();"
       "const root=document.getElementById('f'+m[1]+'n0').parentElement.getBoundingClientRect();"
       "lines.push(['R',m[1],m[2],r.x-root.x,r.y-root.y,r.width,r.height].join(' '));}"
       "lines.push('E '+lines.length);"
       "document.getElementById('out').textContent=lines.join('\\n');"
       "</script></body></html>";
  return o.str();
}

}  // namespace flexgrid_test
