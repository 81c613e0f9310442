// Helpers of the runtime's tests: running a program with a changed
// environment and reading what it wrote, and the driver choice of in-process
// windows (SDL's offscreen driver where there is no display).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace prueba {

inline const bool driver_chosen = [] {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') setenv("SDL_VIDEODRIVER", "offscreen", 0);
  return true;
}();

[[nodiscard]] inline bool have_display() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

// Skips outside CI, fails under CI.
#define NIVORA_REQUIRE_OR_SKIP(condition, message)          \
  do {                                                      \
    if (!(condition)) {                                     \
      if (std::getenv("CI") != nullptr) FAIL() << message;  \
      GTEST_SKIP() << message;                              \
    }                                                       \
  } while (false)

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
  [[nodiscard]] int pid() const { return pid_; }

 private:
  int pid_ = -1;
  std::string out_path_;
  std::string err_path_;
  bool done_ = false;
};

// Captures what is written to standard error (file descriptor 2) until
// `finish`.
class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  std::string finish();

 private:
  int saved_ = -1;
  std::string path_;
};

// Sets (or unsets, with nullopt) a variable for the guard's lifetime.
class Entorno {
 public:
  Entorno(const char* name, std::optional<std::string> value);
  ~Entorno();
  Entorno(const Entorno&) = delete;
  Entorno& operator=(const Entorno&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Runs a tool to its end (argv[0] looked up in PATH).
Resultado correr(std::vector<std::string> argv, std::chrono::milliseconds limit = std::chrono::seconds(30));
[[nodiscard]] bool hay_herramienta(const std::string& name);

}  // namespace prueba
