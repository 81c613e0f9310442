// A key driver for the benchmarks: presses and releases of the 'a' key sent
// to this process's visible window through the X display, as a test driver
// sends them. Kept apart from the toolkit's headers, whose names Xlib's
// macros would clash with.
#pragma once

#include <expected>
#include <string>

class TecladoX11 {
 public:
  // Connects to the display and finds the window (by _NET_WM_PID); an error
  // text when either fails.
  [[nodiscard]] static std::expected<TecladoX11, std::string> abrir();
  TecladoX11(TecladoX11&& other) noexcept;
  TecladoX11& operator=(TecladoX11&&) = delete;
  ~TecladoX11();

  // Sends a press (or a release) and flushes it to the display.
  void enviar(bool press);

 private:
  TecladoX11(void* display, unsigned long window) : display_(display), window_(window) {}
  void* display_;
  unsigned long window_;
};
