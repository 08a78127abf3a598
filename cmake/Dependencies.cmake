# Third-party libraries of the launcher. By default they come from the cache
# folder that scripts/fetch_deps.sh fills (raylib and GLFW installed into
# <cache>/prefix, the Dear ImGui sources in <cache>/src/imgui). A packager whose
# machine already has raylib >= 5.5 and an ImGui >= 1.92 source folder sets
# QLN_USE_SYSTEM_RAYLIB=ON and QLN_IMGUI_DIR instead.
include_guard(GLOBAL)

option(QLN_USE_SYSTEM_RAYLIB "Use the raylib (and GLFW) that find_package finds instead of the cached build" OFF)
set(QLN_IMGUI_DIR "${QLN_DEPS_DIR}/src/imgui" CACHE PATH "Dear ImGui source folder (1.92 or newer)")

if(NOT QLN_USE_SYSTEM_RAYLIB)
  list(PREPEND CMAKE_PREFIX_PATH "${QLN_DEPS_DIR}/prefix")
endif()

find_package(raylib 5.5 CONFIG QUIET)
if(NOT raylib_FOUND)
  message(FATAL_ERROR "raylib 5.5 or newer not found: run scripts/fetch_deps.sh (or `make build`), "
                      "or set QLN_USE_SYSTEM_RAYLIB=ON with CMAKE_PREFIX_PATH pointing at it")
endif()
find_package(glfw3 3.4 CONFIG QUIET)
find_package(OpenGL REQUIRED)
find_package(Threads REQUIRED)

add_library(qln_raylib INTERFACE)
target_link_libraries(qln_raylib INTERFACE raylib OpenGL::GL Threads::Threads ${CMAKE_DL_LIBS} m)
if(glfw3_FOUND)
  target_link_libraries(qln_raylib INTERFACE glfw)
endif()
message(STATUS "raylib ${raylib_VERSION}")

if(NOT EXISTS "${QLN_IMGUI_DIR}/imgui.h" OR NOT EXISTS "${QLN_IMGUI_DIR}/misc/cpp/imgui_stdlib.cpp")
  message(FATAL_ERROR "Dear ImGui sources (with misc/cpp) not found in ${QLN_IMGUI_DIR}: run scripts/fetch_deps.sh")
endif()
file(STRINGS "${QLN_IMGUI_DIR}/imgui.h" _imgui_version_line REGEX "^#define IMGUI_VERSION_NUM")
string(REGEX MATCH "[0-9]+" QLN_IMGUI_VERSION_NUM "${_imgui_version_line}")
if(QLN_IMGUI_VERSION_NUM LESS 19200)
  message(FATAL_ERROR "Dear ImGui 1.92 or newer is needed (found ${QLN_IMGUI_VERSION_NUM})")
endif()
message(STATUS "Dear ImGui ${QLN_IMGUI_VERSION_NUM} from ${QLN_IMGUI_DIR}")

# The test-engine hooks stay compiled in: they cost one flag test per item while
# no recorder is attached, and they let the UI tests find widgets by label. The
# recorder that implements them lives in the library, since ImGui calls it.
# ImGui's own std::string text fields come along ("misc/cpp/imgui_stdlib.h").
add_library(qln_imgui STATIC
  ${QLN_IMGUI_DIR}/imgui.cpp
  ${QLN_IMGUI_DIR}/imgui_draw.cpp
  ${QLN_IMGUI_DIR}/imgui_tables.cpp
  ${QLN_IMGUI_DIR}/imgui_widgets.cpp
  ${QLN_IMGUI_DIR}/misc/cpp/imgui_stdlib.cpp
  ${CMAKE_SOURCE_DIR}/launcher/widgets/ui_hooks.cpp)
target_include_directories(qln_imgui SYSTEM PUBLIC ${QLN_IMGUI_DIR})
qln_folder_root(launcher/widgets qln_widgets_root)
target_include_directories(qln_imgui PRIVATE ${qln_widgets_root})
target_compile_definitions(qln_imgui PUBLIC IMGUI_ENABLE_TEST_ENGINE IMGUI_DISABLE_OBSOLETE_FUNCTIONS)

# ---------------------------------------------------------------------------
# Embedding files (fonts, the icon) into the program with .incbin
# ---------------------------------------------------------------------------
enable_language(ASM)

# qln_embed(<target> <symbol> <file>): the bytes of <file> become
# `extern const unsigned char <symbol>[]` with `extern const unsigned long long <symbol>_size`.
function(qln_embed target symbol file)
  set(asm "${CMAKE_CURRENT_BINARY_DIR}/embed_${symbol}.S")
  file(WRITE "${asm}.in"
"    .section .rodata
    .global ${symbol}
    .type ${symbol}, @object
    .balign 16
${symbol}:
    .incbin \"${file}\"
${symbol}_end:
    .byte 0
    .global ${symbol}_size
    .type ${symbol}_size, @object
    .balign 8
${symbol}_size:
    .quad ${symbol}_end - ${symbol}
    .section .note.GNU-stack,\"\",@progbits
")
  configure_file("${asm}.in" "${asm}" COPYONLY)
  set_source_files_properties("${asm}" PROPERTIES OBJECT_DEPENDS "${file}")
  target_sources(${target} PRIVATE "${asm}")
endfunction()
