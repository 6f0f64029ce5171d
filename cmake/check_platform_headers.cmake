# Fails when a source file outside the engine includes a platform library's header. The game
# folders and the rules' tests may include engine headers only; SDL, GL/EGL, Bullet, SQLite,
# curl, stb, TinyGLTF and ImGui sit in /usr/include, so the include paths alone cannot keep
# them out.
#   cmake -DROOT=<tree> -P check_platform_headers.cmake
# Outside the check: engine/ (the backends), the engine's, the app's, the whole-game and the
# fuzz tests (which drive the backends and read screenshots), bench/, tools/ and build trees.
if(NOT ROOT)
  message(FATAL_ERROR "check_platform_headers: give -DROOT=<source tree>")
endif()
file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/*.h ${ROOT}/*.hpp ${ROOT}/*.cpp ${ROOT}/*.cc)
list(FILTER sources EXCLUDE REGEX "^(engine|bench|tools|build[^/]*|tests/(engine|e2e|app|fuzz|fixtures))/")
set(platform "SDL[^ >\"]*|GL/|GLES[0-9]*/|EGL/|KHR/|bullet/|btBulletDynamicsCommon|btBulletCollisionCommon|sqlite3|curl/|stb_[a-z_]*|tiny_gltf|imgui[a-z_]*")
set(found "")
foreach(source ${sources})
  file(STRINGS ${ROOT}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line ${lines})
    if(line MATCHES "#[ \t]*include[ \t]*[<\"](${platform})[^>\"]*[>\"]")
      string(STRIP "${line}" line)
      string(APPEND found "  ${source}: ${line}\n")
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "platform headers outside the engine:\n${found}")
endif()
list(LENGTH sources count)
message(STATUS "platform headers: none in ${count} files outside the engine")
