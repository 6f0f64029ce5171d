# Tests that the per-folder include roots hold: each probe is one #include compiled with a
# library's include path, and must fail with the header not found (FORBIDDEN) or compile
# (ALLOWED, which shows the forbidden ones fail for the right reason).

# tarvo_layer_check(<library> <header> ALLOWED|FORBIDDEN)
function(tarvo_layer_check library header verdict)
  string(MAKE_C_IDENTIFIER "${library}_sees_${header}" id)
  set(probe ${CMAKE_CURRENT_BINARY_DIR}/layer_probes/${id}.cpp)
  file(WRITE ${probe} "// Compiled with the include path of ${library}.\n#include \"${header}\"\n")
  add_library(probe_${id} OBJECT EXCLUDE_FROM_ALL ${probe})
  target_link_libraries(probe_${id} PRIVATE ${library})
  add_test(NAME Layers.${id}_${verdict}
    COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target probe_${id})
  # The probes build in the shared build tree: one at a time.
  set_tests_properties(Layers.${id}_${verdict} PROPERTIES RESOURCE_LOCK tarvo_build_tree)
  if(verdict STREQUAL "FORBIDDEN")
    string(REPLACE "." "\\." pattern "${header}")
    set_tests_properties(Layers.${id}_${verdict} PROPERTIES
      PASS_REGULAR_EXPRESSION "${pattern}: No such file or directory")
  endif()
endfunction()

tarvo_layer_check(tarvo_engine core/events/event_mgr.h FORBIDDEN)
tarvo_layer_check(tarvo_engine engine/platform/gl_renderer.h FORBIDDEN)
tarvo_layer_check(tarvo_core logic/game_root.h FORBIDDEN)
tarvo_layer_check(tarvo_logic ui/tarvo_ui_controller.h FORBIDDEN)
tarvo_layer_check(tarvo_builder logic/game_root.h FORBIDDEN)
tarvo_layer_check(tarvo_builder ui/tarvo_ui_controller.h FORBIDDEN)
tarvo_layer_check(tarvo_platform core/events/event_mgr.h FORBIDDEN)
tarvo_layer_check(tarvo_citygen logic/game_root.h FORBIDDEN)
tarvo_layer_check(tarvo_builder citygen/city_plan.h FORBIDDEN)
tarvo_layer_check(tarvo_core engine/app/engine.h ALLOWED)
tarvo_layer_check(tarvo_builder core/events/event_mgr.h ALLOWED)
tarvo_layer_check(tarvo_ui logic/game_root.h ALLOWED)
tarvo_layer_check(tarvo_platform engine/app/engine.h ALLOWED)
tarvo_layer_check(tarvo_citygen builder/town_data.h ALLOWED)

# Platform library headers (which sit in /usr/include, so the include roots cannot hide them)
# appear in engine/ alone: the tree passes, and a fixture tree with one bad include fails
# naming the file and the line.
add_test(NAME layers.platform_headers
  COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/check_platform_headers.cmake)
add_test(NAME layers.platform_headers_refuses_a_bad_include
  COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR}/tests/fixtures/layers
          -P ${CMAKE_SOURCE_DIR}/cmake/check_platform_headers.cmake)
set_tests_properties(layers.platform_headers_refuses_a_bad_include PROPERTIES
  PASS_REGULAR_EXPRESSION "logic/reaches_sdl\\.h: #include <SDL2/SDL\\.h>")
