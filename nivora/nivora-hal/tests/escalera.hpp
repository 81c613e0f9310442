// The acquire recovery ladder, shared by the window and layer surface tests:
// each case scripts the platform surface's answers, whether reconfiguring
// fails and what a recreated surface does, then checks the frame or error
// and the notice written to stderr.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "guion.hpp"
#include "support.hpp"

namespace prueba {

struct CasoAcquire {
  const char* nombre;
  std::deque<plat::gpu::SurfaceStatus> respuestas;
  std::deque<bool> reconfigure_falla;
  bool hay_nuevo;  // the instance can make a new surface
  std::deque<bool> nuevo_configure_falla;
  std::deque<plat::gpu::SurfaceStatus> nuevo_respuestas;
  std::optional<nivora_hal::SurfaceError::Kind> error;  // nullopt: a frame
  std::string aviso;
};

// Runs every case on a fresh surface made by `crear(guion)` (24 × 16). `nuevo`
// is where the instance's factory takes recreated surfaces from.
template <class Crear>
void probar_escalera(const std::vector<CasoAcquire>& casos, std::shared_ptr<Guion>& guion,
                     std::shared_ptr<Guion>& nuevo, Crear&& crear) {
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    guion = std::make_shared<Guion>();
    auto surface = crear(guion);
    ASSERT_TRUE(surface);
    guion->respuestas = caso.respuestas;
    guion->configure_falla = caso.reconfigure_falla;
    nuevo.reset();
    if (caso.hay_nuevo) {
      nuevo = std::make_shared<Guion>();
      nuevo->configure_falla = caso.nuevo_configure_falla;
      nuevo->respuestas = caso.nuevo_respuestas;
    }
    std::expected<nivora_hal::Frame, nivora_hal::SurfaceError> frame = std::unexpected(nivora_hal::SurfaceError{});
    const auto aviso = capturar_stderr([&] { frame = surface->acquire(); });
    EXPECT_EQ(aviso, caso.aviso);
    if (caso.error) {
      ASSERT_FALSE(frame);
      EXPECT_EQ(frame.error().kind, *caso.error);
    } else {
      ASSERT_TRUE(frame) << frame.error().display();
      EXPECT_EQ(frame->width, 24u);
      EXPECT_EQ(frame->height, 16u);
    }
  }
}

}  // namespace prueba
