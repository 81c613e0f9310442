// Shared helpers of the nivora-hal tests: environment guards, standard-error
// capture, a GPU fixture that skips without a GL context.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "nivora_hal/nivora_hal.hpp"
#include "plat/gpu_testing/gpu_testing.hpp"
#include "plat/testing/testing.hpp"

namespace prueba {

inline const bool driver_chosen = plat::testing::use_offscreen_video_without_display();

// Sets (or unsets, with nullopt) a variable for the guard's lifetime.
using Entorno = plat::testing::ScopedEnv;

// Everything written to file descriptor 2 while `run` runs.
inline std::string capturar_stderr(const std::function<void()>& run) {
  plat::testing::StderrCapture capture;
  run();
  return capture.finish();
}

// Runs `child` in a forked process and returns its exit status (for state
// that is fixed once per process).
inline int en_proceso_hijo(const std::function<int()>& child) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) _exit(child());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class ConGpu : public ::testing::Test {
 protected:
  void SetUp() override {
    Entorno sin_backend("NIVORA_GPU_BACKEND", std::nullopt);
    auto hal = nivora_hal::Hal::new_inner();
    REQUIRE_OR_SKIP(hal.has_value(), "no GPU adapter here (" << hal.error().display() << "): no GL context can be had");
    hal_ = *std::move(hal);
    plat::gpu_testing::keep_gl_context_open();
    nivora_hal::DEVICE_PERDIDO_GLOBAL.store(false);
  }
  void TearDown() override { nivora_hal::DEVICE_PERDIDO_GLOBAL.store(false); }

  plat::gpu::Texture textura(std::uint32_t w, std::uint32_t h) {
    return nivora_hal::create_intermediate(hal_.device, w, h).texture;
  }

  nivora_hal::Hal hal_;
};

}  // namespace prueba
