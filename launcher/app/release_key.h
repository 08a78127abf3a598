// The release key this program trusts: the base64 line of a minisign public
// key file, compiled in by the build (cmake/ReleaseKey.cmake) from its own
// small library. QuillonLauncher carries the project's release key;
// QuillonLauncher-testkey, built with the tests, the build's test key. The
// program hands it to the update code at start-up.
#pragma once

namespace launcher {

extern const char kReleasePublicKey[];

}  // namespace launcher
