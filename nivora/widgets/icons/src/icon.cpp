// The icon set's table: each member's name and builder, in member order.
#include "nivora_icons/icon.hpp"

#include <array>

#include "nivora_icons/path_builders.hpp"
#include "plat/base/invariant.hpp"

namespace nivora_icons {

namespace {

// Gives each icon its name and its outline through one constant table indexed by the icon's
// numeric kind. Icon::name and Icon::path make the same range check and then read the same row;
// name returns the stored text, while path calls the row's function to build a new outline. The
// link between kind and row is position alone, so the order of the rows has to follow the order of
// the icon members.
struct Entry {
  // Views a string literal, so the text returned by name() stays valid for the life of the
  // program.
  std::string_view name;
  // A plain pointer to a function without parameters. Builders that take arguments are wrapped in
  // lambdas without captures, and the unary plus turns each lambda into such a pointer.
  plat::geom::BezPath (*build)();
};

// No row records its own kind, so a row inserted in the middle shifts the meaning of those after
// it; the trailing numbers help to check the position. kCount fixes the size: a surplus row does
// not compile, but a missing one would leave an empty name and a null builder at the end. Add the
// member and its row together. The "circle" row uses path_circulo because path_circle takes four
// arguments and does not fit the pointer type.
const std::array<Entry, Icon::kCount> kEntries{{
    {"file", path_file},  // 0
    {"folder", path_folder},  // 1
    {"folder_open", path_folder_open},  // 2
    {"save", path_save},  // 3
    {"open", path_open},  // 4
    {"plus", path_plus},  // 5
    {"minus", path_minus},  // 6
    {"x", path_x},  // 7
    {"check", path_check},  // 8
    {"edit", path_edit},  // 9
    {"trash", path_trash},  // 10
    {"chevron_up", +[] { return path_chevron(0); }},  // 11
    {"chevron_down", +[] { return path_chevron(180); }},  // 12
    {"chevron_left", +[] { return path_chevron(270); }},  // 13
    {"chevron_right", +[] { return path_chevron(90); }},  // 14
    {"home", path_home},  // 15
    {"search", path_search},  // 16
    {"info", path_info},  // 17
    {"warning", path_warning},  // 18
    {"error", path_error},  // 19
    {"bell", path_bell},  // 20
    {"settings", path_settings},  // 21
    {"more", path_more},  // 22
    {"play", path_play},  // 23
    {"pause", path_pause},  // 24
    {"stop", path_stop},  // 25
    {"skip_back", +[] { return path_skip(true); }},  // 26
    {"skip_forward", +[] { return path_skip(false); }},  // 27
    {"rewind", +[] { return path_seek(true); }},  // 28
    {"fast_forward", +[] { return path_seek(false); }},  // 29
    {"volume", +[] { return path_volume(false); }},  // 30
    {"volume_mute", +[] { return path_volume(true); }},  // 31
    {"repeat", path_repeat},  // 32
    {"shuffle", path_shuffle},  // 33
    {"record", +[] { return path_circle(12, 12, 5, 20); }},  // 34
    {"equalizer", path_equalizer},  // 35
    {"camera", path_camera},  // 36
    {"gauge", path_gauge},  // 37
    {"image", path_image},  // 38
    {"music", path_music},  // 39
    {"film", path_film},  // 40
    {"archive", path_archive},  // 41
    {"code", path_code},  // 42
    {"file_text", path_file_text},  // 43
    {"link", path_link},  // 44
    {"font", path_font},  // 45
    {"grid", path_grid},  // 46
    {"rows", path_rows},  // 47
    {"table", path_table},  // 48
    {"columns", path_columns},  // 49
    {"globe", path_globe},  // 50
    {"mountain", path_mountain},  // 51
    {"leaf", path_leaf},  // 52
    {"user", path_user},  // 53
    {"droplet", path_droplet},  // 54
    {"clock", path_clock},  // 55
    {"power", path_power},  // 56
    {"mail", path_mail},  // 57
    {"keyboard", path_keyboard},  // 58
    {"palette", path_palette},  // 59
    {"lock", path_lock},  // 60
    {"key", path_key},  // 61
    {"monitor", path_monitor},  // 62
    {"sparkle", path_sparkle},  // 63
    {"mic", path_mic},  // 64
    {"mouse", path_mouse},  // 65
    {"cloud", path_cloud},  // 66
    {"moon", path_moon},  // 67
    {"refresh", path_refresh},  // 68
    {"puzzle", path_puzzle},  // 69
    {"copy", path_copy},  // 70
    {"move", path_move},  // 71
    {"eyedropper", path_eyedropper},  // 72
    {"marquee", path_marquee},  // 73
    {"bucket", path_bucket},  // 74
    {"brush", path_brush},  // 75
    {"eraser", path_eraser},  // 76
    {"gradient", path_gradient},  // 77
    {"wand", path_wand},  // 78
    {"lasso", path_lasso},  // 79
    {"polygon", path_polygon},  // 80
    {"type", path_type},  // 81
    {"stamp", path_stamp},  // 82
    {"bandage", path_bandage},  // 83
    {"pen", path_pen},  // 84
    {"layers", path_layers},  // 85
    {"select_all", path_select_all},  // 86
    {"expand", path_expand},  // 87
    {"contract", path_contract},  // 88
    {"scissors", path_scissors},  // 89
    {"paste", path_paste},  // 90
    {"duplicate", path_duplicate},  // 91
    {"crop", path_crop},  // 92
    {"trim", path_trim},  // 93
    {"mask", path_mask},  // 94
    {"invert", path_invert},  // 95
    {"mirror", +[] { return path_mirror(false); }},  // 96
    {"mirror_v", +[] { return path_mirror(true); }},  // 97
    {"square", path_square},  // 98
    {"circle", path_circulo},  // 99
    {"rounded_square", path_rounded_square},  // 100
    {"star", path_star},  // 101
    {"hexagon", path_hexagon},  // 102
    {"line", path_line},  // 103
    {"flatten", path_flatten},  // 104
    {"rotate_cw", +[] { return path_rotate(true); }},  // 105
    {"rotate_ccw", +[] { return path_rotate(false); }},  // 106
    {"shadow", path_shadow},  // 107
    {"brightness", path_brightness},  // 108
    {"contrast", path_contrast},  // 109
    {"color_wheel", path_color_wheel},  // 110
    {"blur", path_blur},  // 111
    {"levels", path_levels},  // 112
    {"curve", path_curve},  // 113
    {"segment", path_segment},  // 114
    {"heart", path_heart},  // 115
    {"upscale", path_upscale},  // 116
}};

}  // namespace

std::string_view Icon::name() const noexcept {
  // operator[] of std::array promises no bounds check of its own, so this guards the read below.
  // The rows listed run from 0 to 116.
  INVARIANT(std::size_t{kind_} < kCount, "an icon member within the set");
  return kEntries[kind_].name;
}

// Builds the outline anew on each call and hands it to the caller, so code that draws an icon
// often may want to keep the result. The coordinates belong to a 24-unit square, which paint_icon
// scales by side / 24. Unlike name(), it is not noexcept.
plat::geom::BezPath Icon::path() const {
  INVARIANT(std::size_t{kind_} < kCount, "an icon member within the set");
  // The row decides shape and variant: kind 14 runs path_chevron(90), kind 34 samples a circle of
  // radius 5 about (12, 12) in 20 steps.
  return kEntries[kind_].build();
}

}  // namespace nivora_icons
