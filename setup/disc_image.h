// Opening a disc image in whichever form it comes: an ISO 9660 image, a CHD, a raw
// image of 2352-byte sectors, a cue sheet pointing at one, or a drive (a block
// device) holding any of these. Each form is turned into the same 2048-byte sectors
// for the ISO 9660 reader.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "setup/disc.h"

namespace setup {

// Why an image could not be listed, for the line that follows the message.
struct ImageTrouble {
  bool emptyDrive = false;  // a drive without a disc: its own message replaces the usual
  std::string detail;       // a sentence: the system's reason, or what is wrong
};

// Decodes the bytes of an image file by their form; form says which it was. A cue
// sheet's data file is opened in cueFolder. Null with why set when the form is
// recognised but cannot be read (a damaged CHD header, a cue without a data track).
std::unique_ptr<ImageBytes> decodeImage(std::unique_ptr<ImageBytes> file, const std::filesystem::path& cueFolder,
                                        DiscForm& form, std::string& why);

// Opens the image at path, decodes its form and lists it. On success source holds
// the decoded image and its form; on failure trouble says why.
bool listDiscImageOfAnyForm(const std::filesystem::path& path, DiscSource& source, std::vector<DiscEntry>& entries,
                            ImageTrouble& trouble);

}  // namespace setup
