# libchdr, qln_setup's reader of CHD images, built from the sources that
# scripts/fetch_deps.sh unpacks from Debian's source package (with its bundled LZMA
# decoder, miniz for zlib and dr_flac), and zstd from the system's static libzstd.a.
# We compile it here rather than in the fetch script so that the sanitizer, thread
# and fuzzing builds instrument it like our own code: a hostile CHD is decoded by
# libchdr, and the fuzzer needs to see inside it. Everything links statically, so
# qln_setup still needs only the C and C++ runtime.
include_guard(GLOBAL)

set(QLN_CHDR_DIR "${QLN_DEPS_DIR}/src/libchdr" CACHE PATH "libchdr source folder (0.3 or newer)")
if(NOT EXISTS "${QLN_CHDR_DIR}/include/libchdr/chd.h")
  message(FATAL_ERROR "libchdr sources not found in ${QLN_CHDR_DIR}: run scripts/fetch_deps.sh")
endif()
file(GLOB qln_chdr_miniz_dir LIST_DIRECTORIES true "${QLN_CHDR_DIR}/deps/miniz-*")
file(GLOB qln_chdr_lzma_dir LIST_DIRECTORIES true "${QLN_CHDR_DIR}/deps/lzma-*")
if(NOT qln_chdr_miniz_dir OR NOT qln_chdr_lzma_dir)
  message(FATAL_ERROR "libchdr in ${QLN_CHDR_DIR} lacks its bundled miniz or LZMA decoder")
endif()

# The static zstd of libzstd-dev; the shared one would become a run-time need.
find_path(QLN_ZSTD_INCLUDE_DIR zstd.h)
find_library(QLN_ZSTD_STATIC NAMES libzstd.a)
if(NOT QLN_ZSTD_INCLUDE_DIR OR NOT QLN_ZSTD_STATIC)
  message(FATAL_ERROR "zstd's header and static library (libzstd.a) not found: install libzstd-dev")
endif()

set(qln_chdr_sources bitstream cdrom chd codec_cdfl codec_cdlz codec_cdzl codec_cdzs codec_flac
                     codec_huff codec_lzma codec_zlib codec_zstd flac huffman)
list(TRANSFORM qln_chdr_sources PREPEND "${QLN_CHDR_DIR}/src/libchdr_")
list(TRANSFORM qln_chdr_sources APPEND ".c")
add_library(qln_chdr STATIC ${qln_chdr_sources} "${qln_chdr_miniz_dir}/miniz.c" "${qln_chdr_lzma_dir}/src/LzmaDec.c")
# Hunks are checked against their CRC as they are decoded; a damaged one is an error.
target_compile_definitions(qln_chdr PRIVATE WANT_RAW_DATA_SECTOR=1 WANT_SUBCODE=1 VERIFY_BLOCK_CRC=1
                           CHDR_SYSTEM_ZSTD MINIZ_NO_ARCHIVE_APIS MINIZ_NO_DEFLATE_APIS MINIZ_NO_STDIO MINIZ_NO_TIME
                           _LARGEFILE64_SOURCE)
target_include_directories(qln_chdr SYSTEM PUBLIC "${QLN_CHDR_DIR}/include")
target_include_directories(qln_chdr PRIVATE "${QLN_ZSTD_INCLUDE_DIR}" "${qln_chdr_miniz_dir}" "${qln_chdr_lzma_dir}/include")
# Third-party code: its warnings are not ours to fix. Its bit reader shifts a byte
# promoted to int into the sign bit (a signed overflow that every compiler we use
# turns into the intended bits), and on a damaged compressed hunk it shifts by more
# than 31 once its bit count has run below zero (the value is garbage, which the
# hunk's CRC then rejects; its reads stay inside the buffer). UndefinedBehaviorSanitizer
# would stop the sanitizer and fuzzing builds on these, so the two shift checks are
# off for this library alone; AddressSanitizer still watches every read it makes.
target_compile_options(qln_chdr PRIVATE -w)
if(QLN_SANITIZE OR QLN_FUZZ)
  target_compile_options(qln_chdr PRIVATE -fno-sanitize=shift-base,shift-exponent)
endif()
target_link_libraries(qln_chdr PRIVATE "${QLN_ZSTD_STATIC}")
set_target_properties(qln_chdr PROPERTIES C_STANDARD 99 POSITION_INDEPENDENT_CODE ON)
