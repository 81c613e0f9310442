// A test helper apart from the tests: Xlib's macros (None, Bool, Status...)
// clash with GoogleTest, so only tecla_prestada.cpp includes Xlib.
#pragma once

#include <string>

namespace prueba {

// Binds a keysym the display's keymap lacks to one of its empty keycodes for
// as long as it lives, then empties that keycode again. Without it xdotool
// binds the keysym itself for the length of one press and unbinds it at
// once: a program that reads the keymap after the unbinding (a busy one
// does) finds no symbol on the key and types nothing.
class TeclaPrestada {
 public:
  explicit TeclaPrestada(const std::string& keysym);
  ~TeclaPrestada();
  TeclaPrestada(const TeclaPrestada&) = delete;
  TeclaPrestada& operator=(const TeclaPrestada&) = delete;

  // Whether the keysym is bound: the display opened, the name is a keysym
  // and an empty keycode was found.
  [[nodiscard]] bool lista() const { return keycode_ != 0; }

 private:
  void* display_ = nullptr;
  int keycode_ = 0;
};

}  // namespace prueba
