# How the project's own libraries and test programs are declared.
#
# Every library shows the headers of its own folder and nothing else: its
# include root is a folder of the build tree that holds one link, named after
# the source folder, to that folder. So `#include "settings/settings.h"` works
# in a target that links a library of launcher/settings (directly or through
# the libraries it links) and fails to build anywhere else. An include across
# layers that no link declares cannot work by accident.
include_guard(GLOBAL)

# Warnings every target gets; outside text must never become a format string.
set(QLN_WARNINGS -Wall -Wextra -Wformat=2 -Werror=format-security)

# The include root that shows the source folder `folder` (relative to the
# project's root) as <name of the folder>/.
function(qln_folder_root folder out)
  get_filename_component(name "${folder}" NAME)
  string(REPLACE "/" "_" flat "${folder}")
  set(root "${CMAKE_BINARY_DIR}/include/${flat}")
  if(NOT IS_SYMLINK "${root}/${name}")
    file(MAKE_DIRECTORY "${root}")
    file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${folder}" "${root}/${name}" SYMBOLIC)
  endif()
  set(${out} "${root}" PARENT_SCOPE)
endfunction()

# qln_add_library(<name> [STATIC|SHARED|INTERFACE] [FOLDER <folder>]
#                 SOURCES <files...> [LINKS <libraries...>])
# A library of the sources in the current folder, with the warning flags, its
# own folder as its only include root (FOLDER gives another folder's, relative
# to the project root) and the libraries it uses linked PUBLIC.
function(qln_add_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "STATIC;SHARED;INTERFACE" "FOLDER" "SOURCES;LINKS")
  if(NOT arg_FOLDER)
    file(RELATIVE_PATH arg_FOLDER "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  qln_folder_root("${arg_FOLDER}" root)
  if(arg_INTERFACE)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${root}")
    target_link_libraries(${name} INTERFACE ${arg_LINKS})
    return()
  endif()
  set(kind STATIC)
  if(arg_SHARED)
    set(kind SHARED)
  endif()
  add_library(${name} ${kind} ${arg_SOURCES})
  target_include_directories(${name} PUBLIC "${root}")
  target_link_libraries(${name} PUBLIC ${arg_LINKS})
  target_compile_options(${name} PRIVATE ${QLN_WARNINGS})
endfunction()

# qln_add_program(<name> SOURCES <files...> [LINKS <libraries...>])
# A program that is not a test of its own (a probe the tests start, a
# benchmark), with the warning flags and the libraries it uses.
function(qln_add_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINKS")
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LINKS})
  target_compile_options(${name} PRIVATE ${QLN_WARNINGS})
endfunction()

# qln_add_test(<name> SOURCES <files...> [LINKS <libraries...>]
#              [DEFINITIONS <definitions...>] [DEPENDS <targets...>]
#              [OUTPUT_DIRECTORY <folder>]
#              [DISCOVER <arguments of gtest_discover_tests...>])
# A GoogleTest program, linked with gtest_main and the test-support library,
# its tests registered with CTest one by one. It is built beside its CMake
# folder, or in OUTPUT_DIRECTORY when it needs a folder of its own (a test that
# uses files beside its program, as the launcher does beside itself).
function(qln_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "OUTPUT_DIRECTORY" "SOURCES;LINKS;DEFINITIONS;DEPENDS;DISCOVER")
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LINKS} qln_test_support GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${QLN_WARNINGS})
  if(arg_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${arg_DEFINITIONS})
  endif()
  if(arg_DEPENDS)
    add_dependencies(${name} ${arg_DEPENDS})
  endif()
  if(NOT arg_OUTPUT_DIRECTORY)
    set(arg_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${arg_OUTPUT_DIRECTORY})
  gtest_discover_tests(${name} ${arg_DISCOVER})
endfunction()

# qln_add_e2e_test(<name> SOURCES <files...> [LINKS <libraries...>]
#                  [DEFINITIONS <definitions...>] [DEPENDS <targets...>]
#                  [LOCK <resource>] [ALONE] [OUTPUT_DIRECTORY <folder>]
#                  [PROPERTIES <more test properties...>])
# A test of the built launcher under a private Xvfb. It derives its fixture
# from the shared set-up (tests/tools/launcher_screen.h) and may use the
# in-process harness to find where widgets are; it knows the program's path
# (QLN_LAUNCHER_PATH) and the screenshots folder (QLN_SHOT_DIR), is built after
# the launcher, gets five minutes per test and the label "e2e". LOCK names a
# resource its tests take turns with other tests for; ALONE runs it with no
# other test beside it: two software-rendered launchers at once slow each
# other's frames down. OUTPUT_DIRECTORY as for qln_add_test: a folder of its
# own for a test whose harness uses files beside the program. PROPERTIES adds
# to (or, for TIMEOUT, replaces) the test properties above, such as a fixture
# the tests require.
function(qln_add_e2e_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "ALONE" "LOCK;OUTPUT_DIRECTORY" "SOURCES;LINKS;DEFINITIONS;DEPENDS;PROPERTIES")
  set(properties TIMEOUT 300 LABELS e2e)
  if(arg_LOCK)
    list(APPEND properties RESOURCE_LOCK ${arg_LOCK})
  endif()
  if(arg_ALONE)
    list(APPEND properties RUN_SERIAL TRUE)
  endif()
  list(APPEND properties ${arg_PROPERTIES})
  set(output_directory)
  if(arg_OUTPUT_DIRECTORY)
    set(output_directory OUTPUT_DIRECTORY ${arg_OUTPUT_DIRECTORY})
  endif()
  qln_add_test(${name} SOURCES ${arg_SOURCES} LINKS qln_launcher_screen qln_ui_harness ${arg_LINKS}
               DEFINITIONS QLN_LAUNCHER_PATH="$<TARGET_FILE:QuillonLauncher>"
                           QLN_SHOT_DIR="${CMAKE_BINARY_DIR}/screenshots" ${arg_DEFINITIONS}
               DEPENDS QuillonLauncher ${arg_DEPENDS}
               ${output_directory}
               DISCOVER NO_PRETTY_VALUES PROPERTIES ${properties})
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/screenshots)
endfunction()
