// The image form rules: which first bytes make which form, the cue sheet reader
// (valid and refused sheets), and the user data of raw sectors by mode and form,
// read through the raw image over whole tracks.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "setup/image_form.h"
#include "setup/raw_sectors.h"
#include "test_discs.h"

namespace {

using setup::ImageKind;

// Copies the text's bytes into a std::byte vector. The copy is skipped for empty text, because the
// empty vector's data() may be null and memcpy must not get a null pointer even for zero bytes.
std::vector<std::byte> bytesOf(const std::string& text) {
  std::vector<std::byte> out(text.size());
  if (!text.empty()) std::memcpy(out.data(), text.data(), text.size());
  return out;
}

// detectImageKind decides by the head bytes alone. The cases show that anything not recognised,
// including empty or cut-short input, falls back to Iso.
TEST(ImageFormTest, KindByFirstBytes) {
  // The length is passed explicitly because the literal holds NUL bytes. Without it the string
  // would stop at the first byte and be empty.
  const std::string sync("\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00\x00\x02\x00\x01", 16);
  struct Case {
    const char* name;
    std::string head;
    ImageKind kind;
  };
  // Each case pairs a head with the kind it must give. The cut-short cases (11 sync bytes,
  // "MComprH") show that a match needs the whole pattern.
  const Case cases[] = {
      {"CHD tag", std::string("MComprHD\0\0\0\x7c", 12), ImageKind::Chd},
      {"raw sector sync", sync + std::string(100, '\0'), ImageKind::RawSectors},
      {"cue sheet", "FILE \"game.bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n",
       ImageKind::CueSheet},
      {"cue sheet in lower case after a REM", "REM made by hand\nfile game.bin binary\ntrack 01 mode1/2352\n",
       ImageKind::CueSheet},
      {"ISO system area (zeros)", std::string(4096, '\0'), ImageKind::Iso},
      {"text without a TRACK line", "FILE game.bin BINARY\n", ImageKind::Iso},
      {"cue words after a NUL byte", std::string("x\0", 2) + "FILE a BINARY\nTRACK 01 MODE1/2352\n", ImageKind::Iso},
      {"sync pattern cut short", sync.substr(0, 11), ImageKind::Iso},
      {"CHD tag cut short", "MComprH", ImageKind::Iso},
      {"empty", "", ImageKind::Iso},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // detectImageKind takes std::byte, so each case's text is converted first.
    const std::vector<std::byte> head = bytesOf(c.head);
    EXPECT_EQ(setup::detectImageKind(head), c.kind);
  }
}

// firstDataTrack returns the data track's file name, its sector size and the byte offset of INDEX
// 01 within that file. For example, 00:02:00 is 2 × 75 = 150 sectors, so 352800 bytes. 01:00:10 is
// 4510 sectors, so 10607520 bytes.
TEST(ImageFormTest, CueSheetsThatPointToADataTrack) {
  struct Case {
    const char* name;
    const char* cue;
    const char* file;
    uint32_t sectorSize;
    uint64_t offset;
  };
  // The offset is counted from the start of the file holding the data track. That is why the data
  // track in its own file b.bin has offset 0.
  const Case cases[] = {
      {"one mode 2 track", "FILE \"Game (Europe).bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n",
       "Game (Europe).bin", 2352, 0},
      {"mode 1, unquoted name, CR LF", "FILE game.bin BINARY\r\nTRACK 01 MODE1/2352\r\nINDEX 01 00:00:00\r\n",
       "game.bin", 2352, 0},
      {"user data only", "FILE game.iso BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n", "game.iso", 2048, 0},
      {"pregap before INDEX 01", "FILE g.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 00 00:00:00\nINDEX 01 00:02:00\n",
       "g.bin", 2352, 150 * 2352},
      {"audio track first, one file", "FILE g.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
       "TRACK 02 MODE1/2352\nINDEX 01 01:00:10\n", "g.bin", 2352, (60 * 75 + 10) * 2352ull},
      {"data track in its own file", "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
       "FILE \"b.bin\" BINARY\nTRACK 02 MODE1/2352\nINDEX 01 00:00:00\n", "b.bin", 2352, 0},
      // Paths in a cue stay inside the cue's folder: only the last part is taken.
      {"Windows path", "FILE \"D:\\dumps\\game.bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n", "game.bin",
       2352, 0},
      {"climbing path", "FILE \"../../etc/secret.bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n",
       "secret.bin", 2352, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    const std::optional<setup::CueDataTrack> track = setup::firstDataTrack(c.cue, why);
    // This is an ASSERT so that track-> is never dereferenced on an empty optional. It prints the
    // refusal text when one is given.
    ASSERT_TRUE(track.has_value()) << why;
    EXPECT_EQ(track->fileName, c.file);
    EXPECT_EQ(track->sectorSize, c.sectorSize);
    EXPECT_EQ(track->offset, c.offset);
  }
}

// Each refused sheet must give no track and set why to exactly the expected sentence.
TEST(ImageFormTest, CueSheetsRefused) {
  struct Case {
    const char* name;
    const char* cue;
    const char* why;
  };
  const Case cases[] = {
      {"audio only", "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "The cue sheet has no data track."},
      {"no INDEX 01", "FILE a.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 00 00:00:00\n",
       "The cue sheet's first data track has no INDEX 01."},
      {"bad time", "FILE a.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:61:00\n",
       "The cue sheet's INDEX 01 time 00:61:00 is not mm:ss:ff."},
      {"track before any file", "TRACK 01 MODE1/2352\nINDEX 01 00:00:00\n",
       "The cue sheet's first data track comes before any FILE line."},
      {"a file named ..", "FILE \"..\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n",
       "The cue sheet names a file without a usable name."},
      {"a path ending in a separator", "FILE \"dumps/\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n",
       "The cue sheet names a file without a usable name."},
      {"2336-byte sectors", "FILE a.bin BINARY\nTRACK 01 MODE2/2336\nINDEX 01 00:00:00\n",
       "The cue sheet's first data track is MODE2/2336; qln_setup reads MODE1/2048, MODE1/2352 and MODE2/2352 "
       "tracks."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_FALSE(setup::firstDataTrack(c.cue, why).has_value());
    EXPECT_EQ(why, c.why);
  }
}

// rawSectorDataOffset gives where the 2048 user bytes start in a 2352-byte sector: 16 for mode 1
// (after the 12 sync and 4 header bytes) and 24 for mode 2 form 1 (after 8 more subheader bytes).
// It gives -1 otherwise.
TEST(ImageFormTest, UserDataOfRawSectors) {
  struct Case {
    const char* name;
    int mode;
    bool form2;
    bool sync;
    int offset;  // -1: refused
  };
  const Case cases[] = {
      {"mode 1", 1, false, true, 16},
      {"mode 2 form 1", 2, false, true, 24},
      {"mode 2 form 2", 2, true, true, -1},
      {"mode 0", 0, false, true, -1},
      {"no sync pattern (audio)", 1, false, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> user(2048, 0x5A);
    std::vector<uint8_t> sector = disctest::rawSector(user, 0, c.mode, c.form2);
    // Byte 1 of a valid sync pattern is 0xFF, so zeroing it makes the sector look like audio.
    if (!c.sync) sector[1] = 0x00;
    std::string why;
    const auto* bytes = reinterpret_cast<const std::byte*>(sector.data());
    // The function takes a fixed-extent span, so the sector's size is part of the call's type.
    const int offset =
        setup::rawSectorDataOffset(std::span<const std::byte, setup::kRawSectorSize>(bytes, setup::kRawSectorSize), why);
    EXPECT_EQ(offset, c.offset);
    // why is empty exactly when the sector is accepted.
    EXPECT_EQ(why.empty(), c.offset >= 0) << why;
  }
}

TEST(ImageFormTest, RawImageReadsUserDataAcrossSectorsAndStopsAtForm2) {
  std::vector<uint8_t> iso(5 * 2048);
  // Each byte depends on its position and its sector index, so a byte read from the wrong place or
  // the wrong sector shows.
  for (size_t i = 0; i < iso.size(); ++i) iso[i] = static_cast<uint8_t>(i * 31 + i / 2048);
  for (int mode : {1, 2}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    std::vector<uint8_t> raw = disctest::rawSectorsFromIso(iso, mode);
    // Three sectors of something else before the track: a cue's INDEX 01 offset.
    raw.insert(raw.begin(), 3 * setup::kRawSectorSize, 0xEE);
    setup::RawSectorImage image(
        std::make_unique<setup::MemoryImage>(std::as_bytes(std::span(raw))), 3 * setup::kRawSectorSize);
    // size() counts user data only: 5 sectors × 2048 = 10240 bytes.
    EXPECT_EQ(image.size(), iso.size());
    std::vector<uint8_t> got(iso.size());
    // Unaligned, across sector boundaries.
    ASSERT_EQ(image.readAt(1000, reinterpret_cast<std::byte*>(got.data()), 7000), 7000u);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 7000, iso.begin() + 1000));
    EXPECT_EQ(image.damage(), "");
  }
  // A form 2 sector in the middle: the read stops before it and says why.
  std::vector<uint8_t> raw = disctest::rawSectorsFromIso(iso, 2);
  // This sets the form 2 bit in the submode byte of sector 2's subheader. Sectors 0 and 1 stay
  // form 1.
  raw[2 * setup::kRawSectorSize + 18] |= 0x20;
  setup::RawSectorImage image(std::make_unique<setup::MemoryImage>(std::as_bytes(std::span(raw))), 0);
  std::vector<std::byte> got(iso.size());
  // The read returns only the two readable sectors, 4096 bytes, and damage() then names sector 2.
  EXPECT_EQ(image.readAt(0, got.data(), got.size()), 2u * 2048);
  EXPECT_EQ(image.damage(),
            "Sector 2 of the data track is not readable: it is a mode 2 form 2 sector, which holds no 2048-byte user "
            "data.");
}

}  // namespace
