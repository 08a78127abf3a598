// Fetching a URL with the command-line tools curl or, without curl, wget:
// into memory (a small document) or into a file (the setup program). Runs on
// a worker thread and blocks it until the tool ends.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

// A document fetched into memory (a release description) larger than this
// fails the fetch.
inline constexpr size_t kFetchedDocumentMaxBytes = 16 * 1024 * 1024;

// The tool's argument vector (tool is "curl" or "wget"). An https URL fetched by
// curl may neither start nor be redirected over anything but https.
std::vector<std::string> fetchArguments(const std::string& tool, const std::filesystem::path& output,
                                        const std::string& url);

// With body: the response goes through a temporary file in a private folder
// into *body, and the folder is removed. Without body: the response is written
// to outputFile (left as the tool left it on failure). False with error set
// when no tool is installed or the tool fails.
bool fetchUrl(const std::string& url, std::string* body, const std::filesystem::path& outputFile,
              std::string& error);
