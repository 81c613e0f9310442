// A small script language that drives an EditorState the way a view and the
// runtime do, and prints what came of it. One command per line; `#` starts a
// comment; strings are double-quoted with \n \r \t \\ \" and \u{hex} escapes.
//
//   text "..."                 set_text
//   option NAME VALUE          single_line, auto_pairs, use_spaces (0/1),
//                              indent_width, page_lines
//   caret L C | cursor L C     set_caret_at | add_cursor_at
//   guards L...                set_guard_lines
//   clipboard "..."            what the clipboard holds
//   key MODS+KEY [x N]         a press: KEY is a named key (Enter, ArrowUp,
//                              F1...) or a quoted or bare character; MODS are
//                              shift, ctrl, alt, meta
//   release KEY                a release of KEY
//   ime enabled|disabled | ime preedit "..." | ime commit "..."
//   click L C MS               register_click_at, MS ms after the start
//   clickxy X Y MS | dragto X Y | drag X Y DX DY
//   metrics LINE_HEIGHT CHAR_WIDTH | view WIDTH HEIGHT
//   wrap on|off                the soft-wrap switch (and the map for the view)
//   fold L | foldall | reveal L
//   scroll DY | scrolllines N | showcaret
//   print                      the state so far
#pragma once

#include <string>
#include <string_view>

namespace script_driver {

// Runs the script; the printed log, or a line starting with "error:" at the
// first line it cannot read.
[[nodiscard]] std::string run(std::string_view script);

}  // namespace script_driver
