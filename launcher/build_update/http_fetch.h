// Fetching a URL with the command-line tools curl or, without curl, wget:
// into memory (a small document) or into a file (the setup program). Runs on
// a worker thread and blocks it until the tool ends.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The system temporary folder: the first non-empty one of TMPDIR, TMP, TEMP and
// TEMPDIR, else /tmp.
std::filesystem::path systemTempFolder();

// A new folder only we can enter (mode 0700) in the system temporary folder,
// named prefix + six random characters; empty when it cannot be made.
std::filesystem::path makePrivateFolder(const std::string& prefix);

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
