// Helpers of the runtime's tests: a program running beside the test with a
// changed environment, and the driver choice of in-process windows (SDL's
// offscreen driver where there is no display).
#pragma once

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "plat/testing/paths.hpp"
#include "plat/testing/stderr_capture.hpp"

namespace prueba {

// What `f` writes to standard error when run on a fresh thread, whose
// thread-local state (the slow-call registry, the statistics buffers)
// starts anew.
template <class F>
std::string en_hilo_nuevo(F&& f) {
  plat::testing::StderrCapture capture;
  std::thread(std::forward<F>(f)).join();
  return capture.finish();
}

// The example program, built beside the test binary.
inline const std::string kEjemplo = plat::testing::beside_test_binary(EJEMPLO_BIN).string();

inline const bool driver_chosen = plat::testing::use_offscreen_video_without_display();

[[nodiscard]] inline bool have_display() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

struct Resultado {
  int exit_code = -1;  // -1: killed or never ended
  std::string out;
  std::string err;
};

// A child process with its standard output and error captured into files.
class Proceso {
 public:
  // `env`: variables to set (value) or unset (nullopt) in the child.
  Proceso(std::vector<std::string> argv, std::vector<std::pair<std::string, std::optional<std::string>>> env = {});
  ~Proceso();
  Proceso(const Proceso&) = delete;
  Proceso& operator=(const Proceso&) = delete;

  // Waits for the end, killing the child after `limit`.
  Resultado esperar(std::chrono::milliseconds limit = std::chrono::seconds(30));
  // What the child wrote to standard output so far.
  [[nodiscard]] std::string salida() const;
  // What the child wrote to standard error so far.
  [[nodiscard]] std::string errores() const;
  [[nodiscard]] int pid() const { return pid_; }

 private:
  int pid_ = -1;
  std::string out_path_;
  std::string err_path_;
  bool done_ = false;
};

}  // namespace prueba
