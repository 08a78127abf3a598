// Opening disc images of every form.
#include "setup/disc_image.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "setup/chd_image.h"
#include "setup/image_form.h"
#include "setup/iso9660.h"
#include "setup/raw_sectors.h"
#include "base/translate.h"

namespace setup {

namespace {

// A cue sheet is a few dozen lines; anything longer is not one we read.
constexpr size_t kMaxCueSize = 64u << 10;

std::unique_ptr<ImageBytes> decodeCue(ImageBytes& cue, const std::filesystem::path& cueFolder, std::string& why) {
  const uint64_t size = cue.size();
  if (size == UINT64_MAX || size > kMaxCueSize) {
    why = tr("The cue sheet is longer than a cue sheet can be.");
    return nullptr;
  }
  std::string text(static_cast<size_t>(size), '\0');
  if (cue.readAt(0, reinterpret_cast<std::byte*>(text.data()), text.size()) != text.size()) {
    why = tr("The cue sheet cannot be read.");
    return nullptr;
  }
  const std::optional<CueDataTrack> track = firstDataTrack(text, why);
  if (!track) return nullptr;
  const std::filesystem::path data = cueFolder / track->fileName;
  errno = 0;
  std::unique_ptr<FileImage> file = FileImage::open(data);
  if (!file) {
    why = trf("The cue sheet's file %s cannot be opened: %s.", data.c_str(), std::strerror(errno));

    return nullptr;
  }
  if (track->sectorSize == kUserDataSize) return std::make_unique<OffsetImage>(std::move(file), track->offset);
  return std::make_unique<RawSectorImage>(std::move(file), track->offset);
}

}  // namespace

std::unique_ptr<ImageBytes> decodeImage(std::unique_ptr<ImageBytes> file, const std::filesystem::path& cueFolder,
                                        DiscForm& form, std::string& why) {
  std::byte head[kImageHeadSize];
  const size_t got = file->readAt(0, head, sizeof head);
  switch (detectImageKind(std::span<const std::byte>(head, got))) {
    case ImageKind::Chd:
      form = DiscForm::Chd;
      return ChdImage::open(std::move(file), why);
    case ImageKind::RawSectors:
      form = DiscForm::RawSectors;
      return std::make_unique<RawSectorImage>(std::move(file), 0);
    case ImageKind::CueSheet:
      form = DiscForm::CueSheet;
      return decodeCue(*file, cueFolder, why);
    case ImageKind::Iso:
      break;
  }
  form = DiscForm::Iso;
  return file;
}

bool listDiscImageOfAnyForm(const std::filesystem::path& path, DiscSource& source, std::vector<DiscEntry>& entries,
                            ImageTrouble& trouble) {
  entries.clear();
  struct stat st {};
  const bool drive = ::stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode);
  errno = 0;
  std::unique_ptr<FileImage> file = FileImage::open(path);
  if (!file) {
    // A drive whose tray is empty may refuse to open at all.
    trouble.emptyDrive = drive && errno == ENOMEDIUM;
    trouble.detail = std::strerror(errno);
    return false;
  }
  if (drive && (file->size() == 0 || file->size() == UINT64_MAX)) {
    // An empty drive (or a loop device with no file behind it) has no bytes.
    trouble.emptyDrive = true;
    return false;
  }
  DiscForm form = DiscForm::Iso;
  std::unique_ptr<ImageBytes> image = decodeImage(std::move(file), path.parent_path(), form, trouble.detail);
  if (!image) return false;
  if (!listImageBytes(*image, entries, &trouble.detail)) {
    // A read that failed on the image's content says more than the listing.
    if (std::string damage = image->damage(); !damage.empty()) trouble.detail = damage;
    return false;
  }
  source.image = std::move(image);
  source.form = drive ? DiscForm::Drive : form;
  return true;
}

}  // namespace setup
