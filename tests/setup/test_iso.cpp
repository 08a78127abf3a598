// The test image writer.
#include "test_iso.h"

#include <algorithm>
#include <map>

namespace isotest {

// Low byte first.
void putLe16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Writes the little-endian form at bytes 0 to 3 and the same value reversed at bytes 4 to 7, so
// 0x12345678 becomes 78 56 34 12 12 34 56 78.
void putBoth32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    b[at + 7 - i] = static_cast<uint8_t>(v >> (8 * i));
  }
}

uint32_t getLe32(const Bytes& b, size_t at) {
  // The top byte is widened before the 24-bit shift so the shift is done on an unsigned value
  // rather than a promoted int.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// A one-byte name gives 34 bytes (the 68 counted for the two self and parent records), a 2-byte
// name 36, and "SLES_246.80;1" (13 bytes) 46.
Bytes record(std::string_view name, uint32_t extent, uint32_t size, uint8_t flags) {
  // 33 fixed bytes, the name, and a pad byte when the name's length is even.
  const size_t length = 33 + name.size() + (name.size() % 2 == 0 ? 1 : 0);
  Bytes r(length, 0);
  r[kRecLength] = static_cast<uint8_t>(length);
  putBoth32(r, kRecExtent, extent);
  putBoth32(r, kRecDataLength, size);
  r[kRecFlags] = flags;
  r[28] = 1;  // volume sequence number
  r[30] = 1;
  r[kRecNameLength] = static_cast<uint8_t>(name.size());
  for (size_t i = 0; i < name.size(); ++i) r[kRecName + i] = static_cast<uint8_t>(name[i]);
  return r;
}

// Only ever enlarges the image, so writing into an image that is already bigger keeps all its
// bytes.
static void grow(Bytes& image, size_t size) {
  if (image.size() < size) image.resize(size, 0);
}

void writePvd(Bytes& image, uint32_t rootExtent, uint32_t rootSize, uint16_t blockSize) {
  // Makes room through sector 17, that is (16 + 2) x 2048 = 36864 bytes, for the descriptor and
  // its terminator.
  grow(image, (kPvdSector + 2) * kSector);
  const size_t pvd = kPvdSector * kSector;
  // Descriptor type 1, the "CD001" identifier, then version 1.
  image[pvd] = 1;
  for (int i = 0; i < 5; ++i) image[pvd + 1 + i] = static_cast<uint8_t>("CD001"[i]);
  image[pvd + 6] = 1;
  // The logical block size is stored in both byte orders: little-endian at 128, big-endian at 130.
  putLe16(image, pvd + 128, blockSize);
  image[pvd + 130] = static_cast<uint8_t>(blockSize >> 8);  // big-endian half
  image[pvd + 131] = static_cast<uint8_t>(blockSize);
  // The root's record carries a single zero byte as its name and sits at offset 156 of the
  // descriptor, where findRecord starts its walk.
  const Bytes root = record(std::string_view("\0", 1), rootExtent, rootSize, kFlagFolder);
  std::copy(root.begin(), root.end(), image.begin() + pvd + 156);
  const size_t term = (kPvdSector + 1) * kSector;
  // Type 255 marks the end of the descriptor set.
  image[term] = 255;
  for (int i = 0; i < 5; ++i) image[term + 1 + i] = static_cast<uint8_t>("CD001"[i]);
  image[term + 6] = 1;
}

// A record never straddles a sector: one that would pass the 2048-byte mark starts the next
// sector. For example, 44-byte records fit 45 in the first sector (68 + 45 x 44 = 2048), and the
// 46th opens a second one.
uint32_t directorySectors(const std::vector<Bytes>& records) {
  uint32_t sectors = 1;
  size_t used = 68;  // the two one-byte-name records of 34 bytes
  for (const Bytes& r : records) {
    if (used + r.size() > kSector) {
      ++sectors;
      used = 0;
    }
    used += r.size();
  }
  return sectors;
}

uint32_t writeDirectory(Bytes& image, uint32_t extent, uint32_t parentExtent, const std::vector<Bytes>& records) {
  // Uses the same fitting rule as the placement loop below, so the returned length matches where
  // the records actually land.
  const uint32_t length = directorySectors(records) * kSector;
  grow(image, static_cast<size_t>(extent) * kSector + length);
  std::vector<Bytes> all;
  // The self record gives the directory's full length in bytes; the parent record is written with
  // size 0.
  all.push_back(record(std::string_view("\0", 1), extent, length, kFlagFolder));
  all.push_back(record(std::string_view("\1", 1), parentExtent, 0, kFlagFolder));
  all.insert(all.end(), records.begin(), records.end());
  size_t at = static_cast<size_t>(extent) * kSector;
  size_t used = 0;
  for (const Bytes& r : all) {
    if (used + r.size() > kSector) {
      // Jumps to the start of the next sector.
      at += kSector - used;  // the rest of the sector stays zero
      used = 0;
    }
    std::copy(r.begin(), r.end(), image.begin() + at);
    at += r.size();
    used += r.size();
  }
  return length;
}

namespace {

// "DATA/A.BIN" gives "DATA", and a name without a slash gives "", the root.
std::string parentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

std::string leafOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "A.BIN" becomes "A.BIN;1" and "README" becomes "README.;1"; folders keep their bare leaf name.
std::string recordedName(const Node& node) {
  if (node.isFolder) return leafOf(node.path);
  const std::string leaf = leafOf(node.path);
  return leaf + (leaf.find('.') == std::string::npos ? ".;1" : ";1");
}

// Filled by buildIso in passes: folder order and sizes first, then file extents, then the image
// bytes.
struct Layout {
  std::map<std::string, std::vector<size_t>> children;  // folder path -> node indexes
  std::vector<std::string> folders;                     // depth first, root first
  std::map<std::string, uint32_t> extent, length;       // folder path -> its extent
  std::vector<uint32_t> fileExtent;                     // node index -> data extent
};

// Preorder walk: a folder comes before its subfolders, and siblings follow their order in nodes.
void orderFolders(const std::vector<Node>& nodes, Layout& layout, const std::string& folder) {
  layout.folders.push_back(folder);
  for (size_t i : layout.children[folder]) {
    if (nodes[i].isFolder) orderFolders(nodes, layout, nodes[i].path);
  }
}

// Called twice per folder: once while extents are still 0, only to size the directory, and again
// once extents are final to write the real records.
std::vector<Bytes> recordsOf(const std::vector<Node>& nodes, Layout& layout, const std::string& folder) {
  std::vector<Bytes> records;
  for (size_t i : layout.children[folder]) {
    const Node& node = nodes[i];
    if (node.isFolder) {
      records.push_back(record(recordedName(node), layout.extent[node.path], layout.length[node.path], kFlagFolder));
    } else if (node.splitAt > 0 && node.splitAt < node.data.size()) {
      const uint32_t size = static_cast<uint32_t>(node.data.size());
      records.push_back(record(recordedName(node), layout.fileExtent[i], node.splitAt, kFlagMultiExtent));
      // The second part lies one sector after the first ends, so only a reader that
      // follows both extents gets the file right.
      records.push_back(
          record(recordedName(node), layout.fileExtent[i] + node.splitAt / kSector + 1, size - node.splitAt, 0));
    } else {
      records.push_back(record(recordedName(node), layout.fileExtent[i], static_cast<uint32_t>(node.data.size()), 0));
    }
  }
  return records;
}

}  // namespace

Bytes buildIso(const std::vector<Node>& nodes) {
  Layout layout;
  // Nodes are grouped under their parent path; a folder is reached only through its own node, so
  // every parent other than the root must itself be listed as a folder node.
  for (size_t i = 0; i < nodes.size(); ++i) layout.children[parentOf(nodes[i].path)].push_back(i);
  orderFolders(nodes, layout, "");
  // Directory sizes depend only on the records' names, so lay them out with dummy
  // extents first, then the file data after the last directory.
  layout.fileExtent.assign(nodes.size(), 0);
  // Counts sectors: the directories come first, from the root's sector on.
  uint32_t next = kRootSector;
  for (const std::string& folder : layout.folders) {
    layout.extent[folder] = next;
    const uint32_t sectors = directorySectors(recordsOf(nodes, layout, folder));
    layout.length[folder] = sectors * kSector;
    next += sectors;
  }
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].isFolder) continue;
    layout.fileExtent[i] = next;
    // Rounds up to whole sectors: 70000 bytes takes 35, and an empty file takes none, so the next
    // file starts at the same extent.
    next += static_cast<uint32_t>((nodes[i].data.size() + kSector - 1) / kSector);
    // One extra sector, matching the second extent's + 1 in recordsOf.
    if (nodes[i].splitAt > 0) ++next;  // the gap between the two parts
  }
  Bytes image(static_cast<size_t>(next) * kSector, 0);
  writePvd(image, kRootSector, layout.length[""]);
  for (const std::string& folder : layout.folders) {
    // The root's parent is the root itself, extent[""].
    const std::string parent = folder.empty() ? "" : parentOf(folder);
    // recordsOf is called again here so the records carry the final extents.
    writeDirectory(image, layout.extent[folder], layout.extent[parent], recordsOf(nodes, layout, folder));
  }
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].isFolder) continue;
    const Bytes& data = nodes[i].data;
    const size_t at = layout.fileExtent[i] * size_t{kSector};
    if (nodes[i].splitAt > 0 && nodes[i].splitAt < data.size()) {
      std::copy(data.begin(), data.begin() + nodes[i].splitAt, image.begin() + at);
      // Fills the one-sector gap with 0xEE, so a reader that reads the first extent straight on
      // gets those bytes instead of the file's tail; this relies on splitAt being a multiple of a
      // sector.
      std::fill_n(image.begin() + at + nodes[i].splitAt, kSector, uint8_t{0xEE});
      std::copy(data.begin() + nodes[i].splitAt, data.end(), image.begin() + at + nodes[i].splitAt + kSector);
    } else {
      std::copy(data.begin(), data.end(), image.begin() + at);
    }
  }
  return image;
}

// Returns 0 when the path is not found; 0 can never be a real record, since records lie from
// sector 18 on.
size_t findRecord(const Bytes& image, std::string_view path) {
  // Walk the built image the simple way: builds never pad inside a sector except at
  // its end, and names are looked up without their suffixes.
  uint32_t extent = getLe32(image, kPvdSector * kSector + 156 + kRecExtent);
  uint32_t length = getLe32(image, kPvdSector * kSector + 156 + kRecDataLength);
  size_t found = 0;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    found = 0;
    // Scans the directory's stated length; a zero length byte means the rest of that sector is
    // padding, so the scan moves to the next sector's start.
    for (size_t p = size_t{extent} * kSector, end = p + length; p < end;) {
      const uint8_t n = image[p];
      if (n == 0) {
        p = (p / kSector + 1) * kSector;
        continue;
      }
      const std::string name(reinterpret_cast<const char*>(&image[p + kRecName]), image[p + kRecNameLength]);
      // Accepts the exact name, "NAME;…" or "NAME.;…", so "A.BIN" finds "A.BIN;1" and "README"
      // finds "README.;1"; for a split file the first record found is returned.
      if (name == part || name.rfind(std::string(part) + ";", 0) == 0 || name.rfind(std::string(part) + ".;", 0) == 0) {
        found = p;
        break;
      }
      p += n;
    }
    if (found == 0) return 0;
    // The next path part is searched inside the extent of the record just found.
    extent = getLe32(image, found + kRecExtent);
    length = getLe32(image, found + kRecDataLength);
  }
  return found;
}

Bytes overlappingFoldersImage(uint32_t folders, uint32_t sectorsEach) {
  std::vector<Bytes> records;
  // A first pass with zero extents, used only to size the root, since record size depends only on
  // the name.
  for (uint32_t i = 0; i < folders; ++i) records.push_back(record("D" + std::to_string(i), 0, 0, kFlagFolder));
  const uint32_t rootSectors = directorySectors(records);
  const uint32_t first = kRootSector + rootSectors;  // the folders start after the root
  for (uint32_t i = 0; i < folders; ++i) {
    records[i] = record("D" + std::to_string(i), first + i, sectorsEach * kSector, kFlagFolder);
  }
  // Sized so that the last folder's extent ends exactly at the image's end: with 3 folders of 10
  // sectors, first = 19, and the image is 19 + 3 − 1 + 10 = 31 sectors, where folder 2 covers 21
  // to 30.
  Bytes image(static_cast<size_t>(first + folders - 1 + sectorsEach) * kSector, 0);
  writePvd(image, kRootSector, rootSectors * kSector);
  // The root is its own parent.
  writeDirectory(image, kRootSector, kRootSector, records);
  return image;
}

}  // namespace isotest
