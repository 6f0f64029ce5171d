# Per-folder libraries whose include paths show only what each may use.

# tarvo_expose(<target> <folder> [EXCLUDE <child>...])
# Publishes <folder> of the source tree as an include root of <target>, through links in
# build/.../inc/<target>/<folder>; with EXCLUDE, the folder's other children are linked one by
# one and the excluded ones stay out of sight ("engine" without "engine/platform").
function(tarvo_expose target folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "EXCLUDE")
  set(root ${CMAKE_CURRENT_BINARY_DIR}/inc/${target})
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(arg_EXCLUDE)
    file(MAKE_DIRECTORY ${root}/${folder})
    # Re-checked at each build, so a new folder is linked without a manual re-configure.
    file(GLOB children CONFIGURE_DEPENDS RELATIVE ${source} LIST_DIRECTORIES true ${source}/*)
    # Links to children that are gone are dropped (file(REMOVE) unlinks, it never follows).
    file(GLOB linked RELATIVE ${root}/${folder} LIST_DIRECTORIES true ${root}/${folder}/*)
    foreach(child IN LISTS linked)
      if(NOT child IN_LIST children OR child IN_LIST arg_EXCLUDE)
        file(REMOVE ${root}/${folder}/${child})
      endif()
    endforeach()
    foreach(child IN LISTS children)
      if(NOT child IN_LIST arg_EXCLUDE)
        file(CREATE_LINK ${source}/${child} ${root}/${folder}/${child} SYMBOLIC)
      endif()
    endforeach()
  else()
    file(CREATE_LINK ${source} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# tarvo_folder_library(<target> <folder> [EXCLUDE <child>...])
# A static library of every .cpp under <folder> (but the excluded children), built with the
# project's warnings, exposing <folder> alone. Link edges are added by the caller.
function(tarvo_folder_library target folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "EXCLUDE")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  foreach(child IN LISTS arg_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "/${folder}/${child}(/|$)")
  endforeach()
  if(NOT sources)
    set(sources ${EMPTY_UNIT})
  endif()
  add_library(${target} STATIC ${sources})
  target_compile_options(${target} PRIVATE ${TARVO_WARNINGS})
  tarvo_expose(${target} ${folder} EXCLUDE ${arg_EXCLUDE})
endfunction()
