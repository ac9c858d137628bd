// The image an emulator is given for each kind of object: one DFS side, two sides
// interleaved again, ADFS discs by size, and a tape wrapped into a UEF container that
// reads back as the same files.

#include "core/emulator/EmulatorImage.h"

#include <gtest/gtest.h>

#include "core/formats/DSDImage.h"
#include "core/formats/UEF.h"
#include "fakes/CardFixture.h"
#include "formats/FormatFixtures.h"

namespace {

using fixtures::TBytes;

// Only the subtype and the size matter to these tests, so the name is fixed.
TRZelto_CatalogueEntry Image(std::uint8_t intSubtype, std::size_t intSize) {
  return MakeEntry(zelto::kTypeImage, intSubtype, "X", static_cast<std::uint32_t>(intSize));
}

// The first 1024 bytes stay as MakeDFSSide and SetDFSTitle left them, so the side keeps its
// catalogue. Beyond them i / 2560 adds the track number to a pattern that repeats every 256 bytes,
// so neighbouring tracks differ, and the seed sets two sides apart at equal offsets.
TBytes Side(std::uint16_t intSectors, const std::string& strTitle, std::uint8_t intSeed) {
  TBytes a = fixtures::MakeDFSSide(intSectors);
  fixtures::SetDFSTitle(a, strTitle);
  for (std::size_t i = 1024; i < a.size(); ++i) a[i] = static_cast<std::uint8_t>(i * 13 + i / 2560 + intSeed);
  return a;
}

// Gives one text per file: name, length, load and execution address in decimal, then "last" if its
// closing block was read. 0x1900 and 0x8023 become 6400 and 32803.
std::vector<std::string> Files(const TUEF& rTape) {
  std::vector<std::string> a;
  for (const TTapeCatEntry& r : rTape.aCatalogue())
    a.push_back(r.strFilename + " " + std::to_string(r.intFilelength) + " " + std::to_string(r.intAddressLoad) + " " +
                std::to_string(r.intAddressExec) + (r.bolLastBlockRead ? " last" : ""));
  return a;
}

}  // namespace

TEST(EmulatorImage, OneDFSSideIsAnSSDOfTheObjectsBytes) {
  // At ten 256-byte sectors a track these are sides of 40 and 80 tracks, 102400 and 204800 bytes.
  for (const std::uint16_t intSectors : {std::uint16_t{400}, std::uint16_t{800}}) {
    const TBytes aSide = Side(intSectors, "ONE", 1);
    const zelto::TREmulatorImage r = zelto::EmulatorImage(Image(zelto::kImageDFS, aSide.size()), aSide);
    EXPECT_EQ(".ssd", r.strExtension);
    EXPECT_EQ(aSide, r.aBytes);
  }
}

TEST(EmulatorImage, TwoDFSSidesAreInterleavedTrackByTrack) {
  struct TCase {
    std::uint16_t intSectors0, intSectors1;
  };
  // The last case pairs 80 tracks with 20, so the second side runs out first.
  for (const TCase& t : {TCase{800, 800}, TCase{400, 400}, TCase{800, 200}}) {
    SCOPED_TRACE(std::to_string(t.intSectors0) + "+" + std::to_string(t.intSectors1));
    const TBytes aSide0 = Side(t.intSectors0, "SIDE0", 1);
    const TBytes aSide1 = Side(t.intSectors1, "SIDE1", 2);
    const TBytes aObject = fixtures::Concat({aSide0, aSide1});
    const zelto::TREmulatorImage r = zelto::EmulatorImage(Image(zelto::kImageDFS, aObject.size()), aObject);
    EXPECT_EQ(".dsd", r.strExtension);
    // Side 0 sets the length of both: 800+200 sectors give 409600 bytes, with the short side
    // filled up.
    ASSERT_EQ(2 * aSide0.size(), r.aBytes.size());
    for (std::size_t intTrack = 0; intTrack < aSide0.size() / 2560; ++intTrack) {
      // Track t of side 0 starts at t * 5120 and the same track of side 1 follows 2560 bytes
      // later.
      const auto itTrack = r.aBytes.begin() + static_cast<std::ptrdiff_t>(intTrack * 5120);
      ASSERT_TRUE(std::equal(itTrack, itTrack + 2560, aSide0.begin() + static_cast<std::ptrdiff_t>(intTrack * 2560)));
      // Tracks past the end of side 1 must be zero: 200 sectors are 51200 bytes, so tracks 0 to 19
      // hold data and 20 to 79 are blank.
      TBytes aTrack1(2560, 0);
      if (intTrack * 2560 < aSide1.size())
        std::copy_n(aSide1.begin() + static_cast<std::ptrdiff_t>(intTrack * 2560), 2560, aTrack1.begin());
      ASSERT_TRUE(std::equal(itTrack + 2560, itTrack + 5120, aTrack1.begin())) << "track " << intTrack;
    }
    // The project's own reader takes the file back to the card's layout.
    TBytes aPadded = aObject;
    // Side 1 lies last in the object, so zeros added at the end are the same as its blank tracks.
    aPadded.resize(2 * aSide0.size());
    EXPECT_EQ(aPadded, zelto::DeinterleaveDSD(r.aBytes, true));
  }
}

TEST(EmulatorImage, ADFSDiscsAreNamedForTheirSize) {
  struct TCase {
    std::size_t intSize;
    const char* strExtension;
  };
  // Each limit belongs to the smaller kind: exactly 160 KiB is still .adf, and 256 bytes more make
  // it .adm; the same step at 320 KiB leads to .adl.
  for (const TCase& t : {TCase{640, ".adf"}, TCase{160 * 1024, ".adf"}, TCase{160 * 1024 + 256, ".adm"},
                         TCase{320 * 1024, ".adm"}, TCase{320 * 1024 + 256, ".adl"}, TCase{640 * 1024, ".adl"}}) {
    SCOPED_TRACE(t.intSize);
    const TBytes a = fixtures::DataOf(t.intSize, 5);
    const zelto::TREmulatorImage r = zelto::EmulatorImage(Image(zelto::kImageADFS, a.size()), a);
    EXPECT_EQ(t.strExtension, r.strExtension);
    EXPECT_EQ(a, r.aBytes);
  }
}

TEST(EmulatorImage, ATapeIsWrappedIntoAUEFThatReadsBackAsTheSameFiles) {
  using fixtures::MakeTapeBlock;
  // Three files in four blocks: LOADER takes two, 256 + 100 = 356 bytes, and E has no data at all.
  // Bit 7 of the last argument marks a file's closing block.
  const TBytes aBlocks = fixtures::Concat({
      MakeTapeBlock("LOADER", 0x1900, 0x8023, 0, fixtures::DataOf(256, 1), 0x00),
      MakeTapeBlock("LOADER", 0x1900, 0x8023, 1, fixtures::DataOf(100, 2), 0x80),
      MakeTapeBlock("GAME", 0xFFFF0E00, 0xFFFF0E00, 0, fixtures::DataOf(20, 3), 0x81),
      MakeTapeBlock("E", 0, 0, 0, {}, 0x80),
  });
  TBytes aObject = aBlocks;
  // At least one zero byte is added, and a full 256 when the blocks already end on a sector: 600
  // bytes become 768, and so do 512.
  aObject.resize(aBlocks.size() / 256 * 256 + 256, 0);  // the card's rounding to sectors

  const zelto::TREmulatorImage r = zelto::EmulatorImage(Image(zelto::kImageTape, aObject.size()), aObject);
  EXPECT_EQ(".uef", r.strExtension);
  TUEF rPlain;
  rPlain.FetchUEF(aBlocks);
  TUEF rWrapped;
  ASSERT_TRUE(rWrapped.FetchUEF(r.aBytes));
  EXPECT_EQ(
      (std::vector<std::string>{"LOADER 356 6400 32803 last", "GAME 20 4294905344 4294905344 last", "E 0 0 0 last"}),
      Files(rWrapped));
  EXPECT_EQ(Files(rPlain), Files(rWrapped));
  // Equal to the blocks without their padding, so the zeros behind the last block did not get into
  // the container.
  EXPECT_EQ(aBlocks, rWrapped.aUseableData());
  EXPECT_TRUE(rWrapped.aNotes().empty());

  // Signature, version 0.10, a lead tone ahead of each file, one data chunk per block.
  const TBytes aTone = {0x10, 0x01, 2, 0, 0, 0, 0xC0, 0x12};
  // The data chunk's length is 0x11D, 285 bytes: 256 of data and 29 of block framing around the
  // six-letter name.
  const TBytes aHead = fixtures::Concat({fixtures::UEFHeader(10, 0), aTone, {0x00, 0x01, 0x1D, 0x01, 0, 0}});
  ASSERT_GE(r.aBytes.size(), aHead.size());
  EXPECT_EQ(aHead, TBytes(r.aBytes.begin(), r.aBytes.begin() + static_cast<std::ptrdiff_t>(aHead.size())));
  std::size_t intTones = 0, intData = 0;
  // The chunks start after 12 bytes of signature and version. Each has a two-byte id and a
  // four-byte length, low byte first, so the step is 6 plus the length: the tone at 12 leads to
  // 20, and the first block to 311.
  for (std::size_t i = 12; i + 6 <= r.aBytes.size();) {
    const unsigned intId = r.aBytes[i] | r.aBytes[i + 1] << 8;
    intTones += intId == 0x0110;
    intData += intId == 0x0100;
    i += 6 + (r.aBytes[i + 2] | r.aBytes[i + 3] << 8 | r.aBytes[i + 4] << 16 | std::size_t{r.aBytes[i + 5]} << 24);
  }
  // One tone per file and not per block: LOADER's second block follows its first without one.
  EXPECT_EQ(3u, intTones);
  EXPECT_EQ(4u, intData);
}

TEST(EmulatorImage, ATapeHeldAsUEFIsKept) {
  const TBytes aUEF = fixtures::Concat(
      {fixtures::UEFHeader(), fixtures::Chunk(0x0100, fixtures::MakeTapeBlock("A", 0, 0, 0, {1, 2}, 0x80))});
  // The compressed form has to come back still compressed, neither unpacked nor wrapped a second
  // time.
  for (const TBytes& a : {aUEF, fixtures::Gzip(aUEF)}) {
    const zelto::TREmulatorImage r = zelto::EmulatorImage(Image(zelto::kImageTape, a.size()), a);
    EXPECT_EQ(".uef", r.strExtension);
    EXPECT_EQ(a, r.aBytes);
  }
}
