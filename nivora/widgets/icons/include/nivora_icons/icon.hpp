// Icon: the toolkit's fixed set of 117 line icons, drawn in code.
//
// Every icon is a path on a 24 × 24 grid (x to the right, y downwards, (0, 0)
// the top-left corner, centre (12, 12)) that is always stroked, never filled:
// closed outlines and open lines are drawn alike, in one colour with round
// joins and caps (paint.hpp). An Icon is a plain one-byte value; the members
// are numbered 0 to 116 in the order below, and that number is stable.
//
// Pure functions only: name() returns static text, path() builds a new path on
// every call (the caller owns it; nothing is cached), from_glyph() never fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "plat/geom/bez_path.hpp"

namespace nivora_icons {

class Icon {
 public:
  // The members, numbered as written (File = 0 … Upscale = 116).
  enum Kind : std::uint8_t {
    File, Folder, FolderOpen, Save, Open, Plus, Minus, X, Check, Edit,                     // 0-9
    Trash, ChevronUp, ChevronDown, ChevronLeft, ChevronRight, Home, Search, Info,          // 10-17
    Warning, Error, Bell, Settings, More, Play, Pause, Stop, SkipBack, SkipForward,        // 18-27
    Rewind, FastForward, Volume, VolumeMute, Repeat, Shuffle, Record, Equalizer,           // 28-35
    Camera, Gauge, Image, Music, Film, Archive, Code, FileText, Link, Font, Grid, Rows,    // 36-47
    Table, Columns, Globe, Mountain, Leaf, User, Droplet, Clock, Power, Mail, Keyboard,    // 48-58
    Palette, Lock, Key, Monitor, Sparkle, Mic, Mouse, Cloud, Moon, Refresh, Puzzle,        // 59-69
    Copy, Move, Eyedropper, Marquee, Bucket, Brush, Eraser, Gradient, Wand, Lasso,         // 70-79
    Polygon, Type, Stamp, Bandage, Pen, Layers, SelectAll, Expand, Contract, Scissors,     // 80-89
    Paste, Duplicate, Crop, Trim, Mask, Invert, Mirror, MirrorV, Square, Circle,           // 90-99
    RoundedSquare, Star, Hexagon, Line, Flatten, RotateCw, RotateCcw, Shadow, Brightness,  // 100-108
    Contrast, ColorWheel, Blur, Levels, Curve, Segment, Heart, Upscale,                    // 109-116
  };
  static constexpr std::size_t kCount = 117;

  constexpr Icon(Kind kind) noexcept : kind_(kind) {}  // NOLINT: members convert implicitly

  [[nodiscard]] constexpr Kind kind() const noexcept { return kind_; }
  [[nodiscard]] constexpr std::uint8_t index() const noexcept { return kind_; }
  friend constexpr bool operator==(Icon, Icon) noexcept = default;

  // The member's lower-case name: "file", "folder_open", …, "upscale".
  [[nodiscard]] std::string_view name() const noexcept;

  // A new path with the icon's geometry on the 24 × 24 grid: at most 75
  // elements, every sub-path starting with a move.
  [[nodiscard]] plat::geom::BezPath path() const;

  // The icon a glyph text names, if any: white space (Unicode White_Space) is
  // trimmed from both ends, then every trailing U+FE0F; what remains must be
  // exactly one code point of the glyph table. Text that is not valid UTF-8
  // names nothing.
  [[nodiscard]] static std::optional<Icon> from_glyph(std::string_view text) noexcept;

 private:
  Kind kind_;
};

static_assert(sizeof(Icon) == 1, "an Icon is one byte");

}  // namespace nivora_icons
