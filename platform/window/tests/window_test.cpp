/*
 * Creates hidden windows and checks their size, title, ids and independent lifetimes. The video
 * driver is chosen during static initialization, before a test opens a window. Where no window can
 * be created, the tests skip.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "plat/window/window.hpp"
#include "plat/testing/testing.hpp"

namespace {

// Without a display the tests use SDL's offscreen driver; under xvfb-run or a
// desktop they use the real one.
const bool driver_chosen = plat::testing::use_offscreen_video_without_display();

TEST(Window, ReportsItsDrawableSizeAndTitle) {
  auto window = plat::window::Window::create({.title = "prueba · ventana", .width = 64, .height = 48, .visible = false});
  REQUIRE_OR_SKIP(window.has_value(), "no window can be created here: " << window.error());
  const auto size = (*window)->inner_size();
  EXPECT_EQ(size.width, 64u);
  EXPECT_EQ(size.height, 48u);
  EXPECT_EQ((*window)->title(), "prueba · ventana");
  (*window)->set_title("otra");
  EXPECT_EQ((*window)->title(), "otra");
  EXPECT_NE((*window)->id(), 0u);
}

TEST(Window, TwoWindowsShareTheVideoSubsystem) {
  auto first = plat::window::Window::create({.title = "a", .width = 8, .height = 8, .visible = false});
  REQUIRE_OR_SKIP(first.has_value(), "no window can be created here: " << first.error());
  auto second = plat::window::Window::create({.title = "b", .width = 8, .height = 8, .visible = false});
  // An assertion, not a skip: the first window has shown that windows can be created here.
  ASSERT_TRUE(second) << second.error();
  EXPECT_NE((*first)->id(), (*second)->id());
  // Dropping the first window must not shut down video under the second, which still has to report
  // its size.
  first->reset();
  EXPECT_EQ((*second)->inner_size().width, 8u);
}

}  // namespace
