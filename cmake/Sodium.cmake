# libsodium, linked statically: the launcher checks the signature of a
# downloaded setup with it, and hashes the download. Debian's libsodium-dev
# ships the static library beside the shared one; we take the static one so
# that the launcher needs no libsodium on the player's system. It is a C
# library and is linked as built in every configuration (the sanitizer,
# thread and fuzzing builds instrument our code only).
include_guard(GLOBAL)

find_path(QLN_SODIUM_INCLUDE_DIR sodium.h)
find_library(QLN_SODIUM_LIBRARY NAMES libsodium.a)
if(NOT QLN_SODIUM_INCLUDE_DIR OR NOT QLN_SODIUM_LIBRARY)
  message(FATAL_ERROR "libsodium's headers and static library (libsodium.a) were not found: install "
                      "libsodium-dev (scripts/fetch_deps.sh does), or point CMAKE_PREFIX_PATH at a libsodium "
                      "built with its static library")
endif()
find_package(Threads REQUIRED)
add_library(qln_sodium STATIC IMPORTED GLOBAL)
set_target_properties(qln_sodium PROPERTIES IMPORTED_LOCATION "${QLN_SODIUM_LIBRARY}"
                                            INTERFACE_INCLUDE_DIRECTORIES "${QLN_SODIUM_INCLUDE_DIR}"
                                            INTERFACE_LINK_LIBRARIES Threads::Threads)
message(STATUS "libsodium: ${QLN_SODIUM_LIBRARY}")
