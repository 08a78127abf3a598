# The public key a launcher trusts for its updates, compiled in. The key file
# (minisign's: an "untrusted comment:" line, then the key as base64 of 42
# bytes: "Ed", the 8-byte key id and the 32-byte Ed25519 key) is read here,
# when configuring, and its key line becomes a one-line source of a small
# library of its own: a new key rebuilds that library and relinks the
# program, nothing else. With the tests, the build also makes a key pair of
# its own in <build>/test-release-key/ for the launcher that carries it
# (QuillonLauncher-testkey), which tests and release rehearsals sign with.
include_guard(GLOBAL)

set(QLN_RELEASE_PUBKEY_FILE "${CMAKE_SOURCE_DIR}/release/quillon-release.pub" CACHE FILEPATH
    "minisign public key file whose key the launcher requires of a downloaded setup's signature")
set(QLN_TEST_KEY_DIR "${CMAKE_BINARY_DIR}/test-release-key")

# qln_release_key_library(<name> <public key file>): a static library defining
# launcher::kReleasePublicKey (launcher/app/release_key.h) as the file's key line.
function(qln_release_key_library name keyFile)
  if(NOT EXISTS "${keyFile}")
    message(FATAL_ERROR "The release public key file ${keyFile} does not exist (QLN_RELEASE_PUBKEY_FILE)")
  endif()
  file(READ "${keyFile}" text LIMIT 4096)
  # base64 of 42 bytes is 56 characters without padding; "Ed" followed by any
  # byte reads as "RW" and one of Q, R, S, T.
  if(NOT text MATCHES "^untrusted comment:[^\n]*\r?\n(RW[QRST][A-Za-z0-9+/]+)\r?(\n|$)")
    message(FATAL_ERROR "${keyFile} is no minisign public key file: its first line must be an "
                        "\"untrusted comment:\" and its second the key (base64 of \"Ed\", key id, key)")
  endif()
  set(key "${CMAKE_MATCH_1}")
  string(LENGTH "${key}" length)
  if(NOT length EQUAL 56)
    message(FATAL_ERROR "${keyFile}: the key line holds ${length} base64 characters; a minisign key has 56")
  endif()
  set(source "${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp")
  get_filename_component(keyName "${keyFile}" NAME)
  file(CONFIGURE OUTPUT "${source}" CONTENT
"// Made by the build from ${keyName}: the key this launcher's updates must be signed with.
#include \"app/release_key.h\"

namespace launcher {
const char kReleasePublicKey[] = \"${key}\";
}  // namespace launcher
")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${keyFile}")
  qln_folder_root(launcher/app app_root)
  add_library(${name} STATIC "${source}")
  target_include_directories(${name} PRIVATE "${app_root}")
endfunction()

# qln_test_key_pair(): the build's own key pair, made once with minisign
# (no password) when it is missing.
function(qln_test_key_pair)
  if(EXISTS "${QLN_TEST_KEY_DIR}/minisign.pub" AND EXISTS "${QLN_TEST_KEY_DIR}/minisign.key")
    return()
  endif()
  find_program(QLN_MINISIGN minisign)
  if(NOT QLN_MINISIGN)
    message(FATAL_ERROR "minisign not found: the tests make their signing key with it "
                        "(scripts/fetch_deps.sh --with-tests installs it)")
  endif()
  file(MAKE_DIRECTORY "${QLN_TEST_KEY_DIR}")
  file(REMOVE "${QLN_TEST_KEY_DIR}/minisign.pub" "${QLN_TEST_KEY_DIR}/minisign.key")
  execute_process(COMMAND "${QLN_MINISIGN}" -G -W -p "${QLN_TEST_KEY_DIR}/minisign.pub"
                          -s "${QLN_TEST_KEY_DIR}/minisign.key"
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE error INPUT_FILE /dev/null)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "minisign could not make the test key pair in ${QLN_TEST_KEY_DIR}: ${error}")
  endif()
endfunction()
