# The game executable tolvex-garuna-nivora, its end-to-end test under Xvfb
# (in tolvex-garuna-nivora-tests) and its window benchmarks (in
# tolvex-garuna-nivora-bench).
add_executable(tolvex-garuna-nivora-juego "${CMAKE_CURRENT_LIST_DIR}/main.cpp")
set_target_properties(tolvex-garuna-nivora-juego PROPERTIES OUTPUT_NAME tolvex-garuna-nivora)
target_link_libraries(tolvex-garuna-nivora-juego PRIVATE tolvex-garuna-nivora)
project_apply_flags(tolvex-garuna-nivora-juego)

if(PROJECT_TESTS)
  # xdotool only destroys or kills windows: the test closes one as a window
  # manager does with a program of its own.
  add_executable(tolvex-garuna-cerrar-ventana "${CMAKE_CURRENT_LIST_DIR}/cerrar_ventana.cpp")
  target_link_libraries(tolvex-garuna-cerrar-ventana PRIVATE sys::x11fixes)
  # A slow disk for the save tests (LD_PRELOAD). Built without sanitizers: it
  # is loaded ahead of the sanitizer runtime of the game it slows.
  add_library(tolvex-garuna-fsync-lento MODULE "${CMAKE_CURRENT_LIST_DIR}/fsync_lento.c")
  target_compile_options(tolvex-garuna-fsync-lento PRIVATE -fno-sanitize=all)
  target_link_options(tolvex-garuna-fsync-lento PRIVATE -fno-sanitize=all)
  target_link_libraries(tolvex-garuna-fsync-lento PRIVATE ${CMAKE_DL_LIBS})
  # A file system without renameat2's flags, O_TMPFILE or hard links, as
  # DISCO_SIN says (LD_PRELOAD; built as the slow disk is, for the same reason).
  add_library(tolvex-garuna-disco-limitado MODULE "${CMAKE_CURRENT_LIST_DIR}/disco_limitado.c")
  target_compile_options(tolvex-garuna-disco-limitado PRIVATE -fno-sanitize=all)
  target_link_options(tolvex-garuna-disco-limitado PRIVATE -fno-sanitize=all)
  target_link_libraries(tolvex-garuna-disco-limitado PRIVATE ${CMAKE_DL_LIBS})
  # Keys the display holds down are let go before and after each test.
  add_executable(tolvex-garuna-soltar-teclas "${CMAKE_CURRENT_LIST_DIR}/soltar_teclas.cpp")
  target_link_libraries(tolvex-garuna-soltar-teclas PRIVATE sys::xtst)
  # Outside the library's tests/ folder, so it compiles on its own, outside
  # their unity batches (its helpers share names with theirs).
  target_sources(tolvex-garuna-nivora-tests PRIVATE "${CMAKE_CURRENT_LIST_DIR}/juego_e2e_test.cpp")
  target_include_directories(tolvex-garuna-nivora-tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests")
  target_link_libraries(tolvex-garuna-nivora-tests PRIVATE platform-fsnotify)
  add_dependencies(tolvex-garuna-nivora-tests tolvex-garuna-nivora-juego tolvex-garuna-cerrar-ventana
    tolvex-garuna-fsync-lento tolvex-garuna-disco-limitado tolvex-garuna-soltar-teclas)
  project_program_from_tests(_juego tolvex-garuna-nivora-juego)
  project_program_from_tests(_cerrar_ventana tolvex-garuna-cerrar-ventana)
  project_program_from_tests(_fsync_lento tolvex-garuna-fsync-lento)
  project_program_from_tests(_disco_limitado tolvex-garuna-disco-limitado)
  project_program_from_tests(_soltar_teclas tolvex-garuna-soltar-teclas)
  target_compile_definitions(tolvex-garuna-nivora-tests PRIVATE JUEGO_BIN="${_juego}"
                             CERRAR_VENTANA_BIN="${_cerrar_ventana}" FSYNC_LENTO_SO="${_fsync_lento}"
                             DISCO_LIMITADO_SO="${_disco_limitado}"
                             SOLTAR_TECLAS_BIN="${_soltar_teclas}")
  # The game as a screen reader drives it (the reader's script beside it).
  target_sources(tolvex-garuna-nivora-tests PRIVATE "${CMAKE_CURRENT_LIST_DIR}/juego_a11y_e2e_test.cpp")
  # The game's windows share the test display with the other programs' windows:
  # a run that sends keys or clicks or reads pixels runs alone. Every test of
  # these suites does (each lets go of the keys the display holds down before
  # and after it), so the list is read from their sources.
  set(_solos "")
  foreach(_fuente juego_e2e_test.cpp juego_a11y_e2e_test.cpp)
    file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/${_fuente}" _casos REGEX "^TEST_F\\((JuegoE2E|JuegoA11y), ")
    foreach(_caso IN LISTS _casos)
      string(REGEX REPLACE "^TEST_F\\((JuegoE2E|JuegoA11y), ([A-Za-z0-9_]+)\\).*" "\\1.\\2" _caso "${_caso}")
      list(APPEND _solos "${_caso}")
    endforeach()
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               "${CMAKE_CURRENT_LIST_DIR}/juego_e2e_test.cpp" "${CMAKE_CURRENT_LIST_DIR}/juego_a11y_e2e_test.cpp")
  project_serial_tests(tolvex-garuna-nivora ${_solos})
endif()

if(PROJECT_BENCH)
  target_sources(tolvex-garuna-nivora-bench PRIVATE "${CMAKE_CURRENT_LIST_DIR}/juego_bench.cpp")
endif()
