// Writes the hand-made part of the fuzzer's seed corpus into a folder: small valid
// trees (nested folders, padding, a multi-extent file, 32 levels) and a few images
// damaged the way the reader's tests damage them. Given a second folder, it writes
// there the disc image forms' seeds made by hand: the tree as raw sectors of mode 1
// and mode 2, one of them with a form 2 sector, and cue sheets. scripts/fuzz.sh adds
// images made by genisoimage and xorriso, and CHDs made by chdman.
#include <cstdio>
#include <fstream>
#include <string>

#include "test_discs.h"
#include "test_iso.h"

namespace {

using isotest::Bytes;
using isotest::Node;

void save(const std::string& folder, const std::string& name, const Bytes& image) {
  std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
}

Bytes filler(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: iso_seeds <folder> [<folder of the image forms' seeds>]\n");
    return 1;
  }
  const std::string folder = argv[1];
  const Bytes tree = isotest::buildIso({{"SLES_246.80", false, filler(3000, 1), 0},
                                        {"README", false, filler(10, 2), 0},
                                        {"A.B", false, filler(5, 3), 0},
                                        {"DATA", true, {}, 0},
                                        {"DATA/SUB", true, {}, 0},
                                        {"DATA/SUB/EMPTY.DAT", false, {}, 0},
                                        {"DATA/FILE.BIN", false, filler(5000, 4), 0}});
  save(folder, "tree.iso", tree);
  save(folder, "multi_extent.iso", isotest::buildIso({{"BIG.BIN", false, filler(9000, 5), 4096}}));

  std::vector<Node> deep;
  std::string path;
  for (int i = 0; i < 32; ++i) {
    path += (path.empty() ? "" : "/") + std::string("D");
    deep.push_back({path, true, {}, 0});
  }
  save(folder, "depth32.iso", isotest::buildIso(deep));

  std::vector<Node> many;
  for (int i = 0; i < 80; ++i) many.push_back({"FILE" + std::to_string(100 + i) + ".BIN", false, filler(3, 6), 0});
  save(folder, "two_sector_dir.iso", isotest::buildIso(many));

  Bytes loop = tree;
  const size_t data = isotest::findRecord(loop, "DATA");
  isotest::putBoth32(loop, data + isotest::kRecExtent, isotest::kRootSector);
  save(folder, "loop.iso", loop);

  Bytes badName = tree;
  badName[isotest::findRecord(badName, "A.B") + isotest::kRecName] = '\\';
  save(folder, "backslash.iso", badName);

  Bytes shortRecord = tree;
  shortRecord[isotest::findRecord(shortRecord, "README")] = 20;
  save(folder, "record20.iso", shortRecord);

  Bytes block512 = tree;
  isotest::putLe16(block512, isotest::kPvdSector * isotest::kSector + 128, 512);
  save(folder, "block512.iso", block512);

  if (argc == 3) {
    const std::string forms = argv[2];
    save(forms, "mode1.bin", disctest::rawSectorsFromIso(tree, 1));
    Bytes mode2 = disctest::rawSectorsFromIso(tree, 2);
    save(forms, "mode2.bin", mode2);
    mode2[20 * 2352 + 18] |= 0x20;  // a form 2 sector after the descriptors
    save(forms, "mode2_form2.bin", mode2);
    const std::string cue = "FILE \"game.bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n";
    save(forms, "game.cue", Bytes(cue.begin(), cue.end()));
    const std::string cue2 = "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 MODE1/2048\nINDEX 01 01:00:00\n";
    save(forms, "audio_first.cue", Bytes(cue2.begin(), cue2.end()));
  }
  return 0;
}
