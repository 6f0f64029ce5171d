# Dear ImGui's SDL2 and OpenGL ES 3 backends for the debug overlay. Debian's libimgui.a holds
# desktop-GL builds of them, so the packaged backend sources are compiled here, in place (a
# gzipped copy is unpacked into the build folder), with IMGUI_IMPL_OPENGL_ES3.
set(IMGUI_BACKEND_SOURCES /usr/share/doc/libimgui-dev/examples/backends)
set(IMGUI_BACKEND_HEADERS /usr/include/imgui/backends)
set(imgui_backends)
foreach(backend imgui_impl_sdl.cpp imgui_impl_opengl3.cpp)
  set(packaged ${IMGUI_BACKEND_SOURCES}/${backend})
  if(EXISTS ${packaged})
    list(APPEND imgui_backends ${packaged})
  elseif(EXISTS ${packaged}.gz)
    set(unpacked ${CMAKE_CURRENT_BINARY_DIR}/imgui_backends/${backend})
    file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/imgui_backends)
    execute_process(COMMAND gzip -dc ${packaged}.gz OUTPUT_FILE ${unpacked}
                    RESULT_VARIABLE unpack_status)
    if(NOT unpack_status EQUAL 0)
      message(FATAL_ERROR "cannot unpack ${packaged}.gz")
    endif()
    list(APPEND imgui_backends ${unpacked})
  else()
    message(FATAL_ERROR "${backend} not found in ${IMGUI_BACKEND_SOURCES} (package libimgui-dev)")
  endif()
endforeach()
target_sources(tarvo_platform PRIVATE ${imgui_backends})
# Their own code, not ours: no project warnings.
set_source_files_properties(${imgui_backends} PROPERTIES
  COMPILE_DEFINITIONS IMGUI_IMPL_OPENGL_ES3 COMPILE_OPTIONS -w)
target_include_directories(tarvo_platform PRIVATE ${IMGUI_BACKEND_HEADERS})
