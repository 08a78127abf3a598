// Fetching a URL with the command-line tools curl or, without curl, wget:
// into memory (a small document) or into a file (the setup program). Runs on
// a worker thread and blocks it until the tool ends, which a stalled server
// cannot put off for ever: the tools get time limits.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace launcher {

// A document fetched into memory (a release description) larger than this, or
// than the smaller bound its caller gives, fails the fetch. curl is told the bound (--max-filesize, which it applies
// only to a reply that announces its length), and for either tool we watch
// the file it writes and stop the tool once it holds more: an endless reply
// must not fill the temporary folder.
inline constexpr size_t kFetchedDocumentMaxBytes = 16 * 1024 * 1024;

// How long a fetch may wait on a server. curl gives up on a connection not made
// within connectSeconds and on a transfer slower than kStallBytesPerSecond for
// stallSeconds; wget gives up on a connection or a read that waits stallSeconds,
// and tries at most `tries` times.
inline constexpr int kStallBytesPerSecond = 1024;
struct FetchLimits {
  int connectSeconds = 15;
  int stallSeconds = 30;
  int tries = 2;
};

// The limits, with QUILLON_HTTP_STALL_SECONDS (meant for tests: a whole number
// of seconds from 1 to 3600) as both connectSeconds and stallSeconds when set.
// Read on the frame loop's thread, which alone changes the environment.
FetchLimits fetchLimitsFromEnvironment();

// True for an address whose scheme is https (in any case).
bool isHttpsUrl(const std::string& url);

// The tool's argument vector (tool is "curl" or "wget"). The URL comes last,
// after "--", so that one starting with "-" is never read as an option. An
// https URL fetched by curl may neither start nor be redirected over anything
// but https; wget gets --https-only, which it applies to the links it follows
// recursively only, so with wget alone a redirect may still leave https.
// With maxBytes, curl gets --max-filesize maxBytes (wget has no such option).
std::vector<std::string> fetchArguments(const std::string& tool, const std::filesystem::path& output,
                                        const std::string& url, const FetchLimits& limits = {},
                                        uint64_t maxBytes = 0);

// With body: the response goes through a temporary file in a private folder
// into *body, and the folder is removed; it may hold `bound` bytes, or
// kFetchedDocumentMaxBytes when that is 0. Without body: the response is
// written to outputFile (left as the tool left it on failure), which may hold
// `bound` bytes when that is not 0. False with error set
// when no tool is installed or the tool fails (a stall past the limits is a
// failure like any other). With `cancel`, the tool is stopped soon after
// *cancel turns true and the fetch fails.
bool fetchUrl(const std::string& url, std::string* body, const std::filesystem::path& outputFile,
              std::string& error, const FetchLimits& limits = {}, const std::atomic<bool>* cancel = nullptr,
              uint64_t bound = 0);

// The prefix of the private folders a fetch into memory uses.
inline constexpr const char* kFetchFolderPrefix = "quillon-http-";

}  // namespace launcher
