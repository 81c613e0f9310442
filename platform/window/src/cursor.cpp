// Window cursors by their CSS names.
#include <SDL2/SDL.h>

#include <array>
#include <string_view>
#include <utility>

#include "plat/window/native.hpp"
#include "plat/window/toplevel.hpp"

namespace plat::window {
namespace {

// SDL's system cursors for the CSS names they match in shape.
constexpr std::array<std::pair<std::string_view, SDL_SystemCursor>, 14> kSistema{{
    {"default", SDL_SYSTEM_CURSOR_ARROW},
    {"pointer", SDL_SYSTEM_CURSOR_HAND},
    {"text", SDL_SYSTEM_CURSOR_IBEAM},
    {"crosshair", SDL_SYSTEM_CURSOR_CROSSHAIR},
    {"move", SDL_SYSTEM_CURSOR_SIZEALL},
    {"not-allowed", SDL_SYSTEM_CURSOR_NO},
    {"wait", SDL_SYSTEM_CURSOR_WAIT},
    {"progress", SDL_SYSTEM_CURSOR_WAITARROW},
    {"col-resize", SDL_SYSTEM_CURSOR_SIZEWE},
    {"row-resize", SDL_SYSTEM_CURSOR_SIZENS},
    {"ew-resize", SDL_SYSTEM_CURSOR_SIZEWE},
    {"ns-resize", SDL_SYSTEM_CURSOR_SIZENS},
    {"nesw-resize", SDL_SYSTEM_CURSOR_SIZENESW},
    {"nwse-resize", SDL_SYSTEM_CURSOR_SIZENWSE},
}};

// The few shapes SDL lacks, drawn as 16 × 16 one-bit masks ('X' black,
// '.' white, ' ' transparent), hot spot at the centre.
struct Dibujado {
  std::string_view name;
  // Top row first. Each row must hold 16 characters, because `dibujar` indexes columns 0 to 15
  // without checking the length.
  std::array<std::string_view, 16> rows;
};
constexpr std::array<Dibujado, 5> kDibujados{{
    {"grab", {"                ", "      XX        ", "   XX X..XXX    ", "  X..XX..X..X   ",
              "  X..X..X..X.X  ", "   X..X..X..X.X ", "   X........X.X ", " XX...........X ",
              "X..X..........X ", "X.............X ", " X............X ", "  X..........X  ",
              "   X.........X  ", "    X.......X   ", "     X......X   ", "     XXXXXXXX   "}},
    {"grabbing", {"                ", "                ", "                ", "    XX XX XX    ",
                  "   X..X..X..XX  ", "   X........X.X ", "    X.........X ", "   XX.........X ",
                  "  X............X", "  X............X", "   X...........X", "    X.........X ",
                  "     X........X ", "      X......X  ", "      X......X  ", "      XXXXXXXX  "}},
    {"help", {"XX     XXXX     ", "X.X   X....X    ", "X..X X..XX..X   ", "X...X X.X X.X   ",
              "X....X   X..X   ", "X.....X X..X    ", "X......XX.X     ", "X.......X.X     ",
              "X....XXXXXX     ", "X..X..X  X.X    ", "X.X X..X XXX    ", "XX  X..X        ",
              "X    X..X       ", "     X..X       ", "      XX        ", "                "}},
    {"zoom-in", {"   XXXXX        ", "  X.....X       ", " X.......X      ", "X....X....X     ",
                 "X....X....X     ", "X..XXXXX..X     ", "X....X....X     ", "X....X....X     ",
                 " X.......X      ", "  X.....XXX     ", "   XXXXX..XX    ", "         XX..X  ",
                 "          XX..X ", "           XX..X", "            XXX ", "                "}},
    {"zoom-out", {"   XXXXX        ", "  X.....X       ", " X.......X      ", "X.........X     ",
                  "X.........X     ", "X..XXXXX..X     ", "X.........X     ", "X.........X     ",
                  " X.......X      ", "  X.....XXX     ", "   XXXXX..XX    ", "         XX..X  ",
                  "          XX..X ", "           XX..X", "            XXX ", "                "}},
}};

// Packs the drawing into the two bit planes SDL expects and makes a cursor from them. The result
// is null when SDL cannot make it.
SDL_Cursor* dibujar(const Dibujado& d) {
  std::array<Uint8, 32> data{}, mask{};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const char c = d.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
      // Each row takes two bytes, leftmost pixel in the highest bit. For x = 12, y = 3 the byte is
      // 3 * 2 + 12 / 8 = 7 and the bit is 0x80 >> 4 = 0x08.
      const auto byte = static_cast<std::size_t>(y * 2 + x / 8);
      const auto bit = static_cast<Uint8>(0x80 >> (x % 8));
      // SDL reads the planes together: data and mask both set is black, mask alone is white,
      // neither is transparent. An 'X' therefore sets both bits and a '.' only the mask; data
      // without mask would ask for an inverted pixel.
      if (c == 'X') data[byte] |= bit;
      if (c != ' ') mask[byte] |= bit;
    }
  return SDL_CreateCursor(data.data(), mask.data(), 16, 16, 8, 8);
}

// Cursors are made once per name and kept for the process (SDL shows a
// cursor by reference, so it must outlive its use).
SDL_Cursor* cursor_de(std::string_view name) {
  // One slot per table entry, filled at the first use of its name. The slots are written without a
  // lock, which relies on the UI-thread rule for windows. Names that share a shape, such as
  // "col-resize" and "ew-resize", still get a cursor each.
  static std::array<SDL_Cursor*, kSistema.size()> sistema{};
  static std::array<SDL_Cursor*, kDibujados.size()> dibujados{};
  for (std::size_t i = 0; i < kSistema.size(); ++i)
    if (kSistema[i].first == name) {
      // A failed creation leaves the slot null, so the next request for this name tries again.
      if (sistema[i] == nullptr) sistema[i] = SDL_CreateSystemCursor(kSistema[i].second);
      return sistema[i];
    }
  // Reached only by names the system table lacks: "help" misses there and is found here at index
  // 2.
  for (std::size_t i = 0; i < kDibujados.size(); ++i)
    if (kDibujados[i].name == name) {
      if (dibujados[i] == nullptr) dibujados[i] = dibujar(kDibujados[i]);
      return dibujados[i];
    }
  // Null stands both for an unknown name and, from the returns above, for a cursor that could not
  // be made; the caller treats the two alike.
  return nullptr;
}

}  // namespace

void Window::set_cursor(std::string_view css_name) {
  SDL_Cursor* cursor = cursor_de(css_name);
  // The fallback goes through the same cache, so repeated unknown names reuse one arrow.
  if (cursor == nullptr) cursor = cursor_de("default");
  // If even the arrow cannot be made, the cursor now showing stays. SDL keeps one active cursor
  // for the whole process, so this call affects more than this window.
  if (cursor != nullptr) SDL_SetCursor(cursor);
}

}  // namespace plat::window
