# libarchive, which writes the launcher's support file (and will read mod
# archives): the static library scripts/fetch_deps.sh builds from Debian's
# source package into the cache's prefix, with the static zlib, bzip2, xz and
# zstd of the system's -dev packages, so the launcher needs no libarchive.so.
include_guard(GLOBAL)

find_path(QLN_ARCHIVE_INCLUDE_DIR archive.h PATHS "${QLN_DEPS_DIR}/prefix/include" NO_DEFAULT_PATH)
find_library(QLN_ARCHIVE_STATIC NAMES libarchive.a PATHS "${QLN_DEPS_DIR}/prefix/lib" NO_DEFAULT_PATH)
if(NOT QLN_ARCHIVE_INCLUDE_DIR OR NOT QLN_ARCHIVE_STATIC)
  message(FATAL_ERROR "libarchive (static) not found in ${QLN_DEPS_DIR}/prefix: run scripts/fetch_deps.sh")
endif()
set(qln_archive_codecs)
foreach(codec z bz2 lzma zstd)
  find_library(QLN_ARCHIVE_${codec} NAMES lib${codec}.a)
  if(NOT QLN_ARCHIVE_${codec})
    message(FATAL_ERROR "lib${codec}.a not found: install zlib1g-dev, libbz2-dev, liblzma-dev and libzstd-dev")
  endif()
  list(APPEND qln_archive_codecs "${QLN_ARCHIVE_${codec}}")
endforeach()
find_package(Threads REQUIRED)
add_library(qln_archive INTERFACE)
target_include_directories(qln_archive SYSTEM INTERFACE "${QLN_ARCHIVE_INCLUDE_DIR}")
target_link_libraries(qln_archive INTERFACE "${QLN_ARCHIVE_STATIC}" ${qln_archive_codecs} Threads::Threads)
target_compile_definitions(qln_archive INTERFACE LIBARCHIVE_STATIC)
