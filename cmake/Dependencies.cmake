# The one place the build finds the system's libraries. Libraries link the
# targets named here: sys::<name> for pkg-config modules, and the packages'
# own targets (fmt::fmt, nlohmann_json::nlohmann_json, GTest::..., benchmark::...).
# Which library may include which of these headers is in
# cmake/boundaries.txt (checked by the boundary test).
find_package(PkgConfig REQUIRED)

# system_dependency(<name> <pkg-config modules...>): sys::<name>.
function(system_dependency name)
  pkg_check_modules(SYS_${name} REQUIRED IMPORTED_TARGET GLOBAL ${ARGN})
  add_library(sys::${name} ALIAS PkgConfig::SYS_${name})
endfunction()

system_dependency(sdl2 sdl2)
# The event loop sleeps on SDL's X display connection itself; the key-latency
# benchmark and the runtime's end-to-end tests also drive the display through Xlib.
system_dependency(x11 x11)
system_dependency(epoxy epoxy)
system_dependency(cairo cairo cairo-ft freetype2)
system_dependency(text harfbuzz harfbuzz-icu fontconfig icu-uc)
system_dependency(icu icu-uc)
system_dependency(sodium libsodium)
system_dependency(treesitter tree-sitter)
system_dependency(systemd libsystemd)

find_package(fmt REQUIRED)
find_package(PNG REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
if(PROJECT_TESTS)
  find_package(GTest REQUIRED)
  # The clipboard tests watch the display's clipboard owner through Xlib.
  system_dependency(x11fixes x11 xfixes)
  # The game's end-to-end test lets go of keys left down in the display.
  system_dependency(xtst x11 xtst)
  # The accessibility tests check role and state numbers against the AT-SPI
  # constants header (a header only: no library is linked).
  find_path(ATSPI_CONSTANTS_DIR atspi/atspi-constants.h PATH_SUFFIXES at-spi-2.0 REQUIRED)
  add_library(sys_atspi_constants INTERFACE)
  target_include_directories(sys_atspi_constants INTERFACE "${ATSPI_CONSTANTS_DIR}")
  add_library(sys::atspi_constants ALIAS sys_atspi_constants)
endif()
if(PROJECT_BENCH)
  find_package(benchmark REQUIRED)
endif()
