#include "core/formats/DSDImage.h"

#include <gtest/gtest.h>

#include "core/formats/AcornDFS.h"
#include "formats/FormatFixtures.h"

using namespace fixtures;

namespace {

constexpr std::size_t kTrack = zelto::kDFSTrackBytes;

// A side of intTracks tracks whose bytes name their side and track, with a catalogue
// when intSectors is not 0.
TBytes MarkedSide(std::size_t intTracks, int intSide, std::uint16_t intSectors) {
  TBytes a(intTracks * kTrack);
  for (std::size_t t = 0; t < intTracks; ++t) {
    std::fill(a.begin() + static_cast<std::ptrdiff_t>(t * kTrack),
              a.begin() + static_cast<std::ptrdiff_t>((t + 1) * kTrack), static_cast<std::uint8_t>(intSide * 100 + t));
  }
  if (intSectors != 0) {
    const TBytes aCatalogue = MakeDFSSide(intSectors, 1024);
    std::copy(aCatalogue.begin(), aCatalogue.end(), a.begin());
  }
  return a;
}

TBytes Interleave(const TBytes& aSide0, const TBytes& aSide1) {
  TBytes a;
  for (std::size_t t = 0; t * kTrack < aSide0.size(); ++t) {
    for (const TBytes* p : {&aSide0, &aSide1}) {
      a.insert(a.end(), p->begin() + static_cast<std::ptrdiff_t>(t * kTrack),
               p->begin() + static_cast<std::ptrdiff_t>((t + 1) * kTrack));
    }
  }
  return a;
}

}  // namespace

TEST(DSDImage, ExtensionIsRecognisedInAnyCase) {
  EXPECT_TRUE(zelto::HasDSDExtension("games/Elite.dsd"));
  EXPECT_TRUE(zelto::HasDSDExtension("C:\\discs\\ELITE.DSD"));
  EXPECT_TRUE(zelto::HasDSDExtension(".dSd"));
  EXPECT_FALSE(zelto::HasDSDExtension("Elite.ssd"));
  EXPECT_FALSE(zelto::HasDSDExtension("Elite.dsd.gz"));
  EXPECT_FALSE(zelto::HasDSDExtension("dsd"));
}

TEST(DSDImage, TracksAreSortedIntoSideZeroThenSideOne) {
  for (std::uint16_t intSectors : std::initializer_list<std::uint16_t>{800, 400}) {
    const std::size_t intTracks = intSectors / 10u;
    const TBytes aSide0 = MarkedSide(intTracks, 0, intSectors);
    const TBytes aSide1 = MarkedSide(intTracks, 1, intSectors);
    const TBytes aSides = zelto::DeinterleaveDSD(Interleave(aSide0, aSide1), true);
    EXPECT_EQ(aSides, Concat({aSide0, aSide1})) << intSectors;

    TAcornDFSDiscObject objDisc;
    EXPECT_EQ(objDisc.AddObjectSides(aSides), 2u) << "the sides are found where the details look for them";
  }
}

TEST(DSDImage, SideOneIsKeptWithoutACatalogue) {
  const TBytes aSide0 = MarkedSide(80, 0, 800);
  TBytes aSide1 = MarkedSide(80, 1, 0);
  aSide1[0] = 0xE5;  // a CP/M side, say
  EXPECT_EQ(zelto::DeinterleaveDSD(Interleave(aSide0, aSide1), true), Concat({aSide0, aSide1}));
}

TEST(DSDImage, ShortFileIsPaddedWithZeros) {
  const TBytes aSide0 = MarkedSide(40, 0, 400);
  const TBytes aSide1 = MarkedSide(40, 1, 400);
  TBytes aFile = Interleave(aSide0, aSide1);
  aFile.resize(aFile.size() - kTrack - 100);  // the last track of side 1 is gone, and part of side 0's
  TBytes aExpected = Concat({aSide0, aSide1});
  std::fill(aExpected.end() - static_cast<std::ptrdiff_t>(kTrack), aExpected.end(), 0);
  std::fill(aExpected.begin() + 40 * kTrack - 100, aExpected.begin() + 40 * kTrack, 0);
  EXPECT_EQ(zelto::DeinterleaveDSD(aFile, true), aExpected);
}

TEST(DSDImage, TrackCountIsRoundedUpToWholeTracks) {
  const TBytes aFile = Interleave(MarkedSide(3, 0, 25), MarkedSide(3, 1, 0));
  EXPECT_EQ(zelto::DeinterleaveDSD(aFile, true).size(), 2 * 3 * kTrack);
}

TEST(DSDImage, OtherFilesStayAsTheyAre) {
  const TBytes aDisc = Interleave(MarkedSide(80, 0, 800), MarkedSide(80, 1, 800));
  EXPECT_EQ(zelto::DeinterleaveDSD(aDisc, false), aDisc);
  TBytes aNoCatalogue = aDisc;
  aNoCatalogue[263] = 0;
  aNoCatalogue[262] = 0;
  EXPECT_EQ(zelto::DeinterleaveDSD(aNoCatalogue, true), aNoCatalogue);
  EXPECT_EQ(zelto::DeinterleaveDSD(TBytes{}, true), TBytes{});
}

// A single-sided image named .dsd: as long as its side, and track 1 of side 0 at byte
// 2560 is file data, not a catalogue.
TEST(DSDImage, ASingleSidedImageNamedDSDIsOneSide) {
  for (std::uint16_t intSectors : std::initializer_list<std::uint16_t>{800, 400}) {
    TBytes aFile = MarkedSide(intSectors / 10u, 0, intSectors);
    AddDFSFile(aFile, {.strName = "GAME", .intLength = 40 * 256, .intSector = 2});
    EXPECT_FALSE(zelto::IsInterleavedDSD(aFile)) << intSectors;
    EXPECT_EQ(zelto::DeinterleaveDSD(aFile, true), aFile) << intSectors;
    // Squashed, it is shorter than its side: still one side.
    aFile.resize(42 * 256);
    EXPECT_FALSE(zelto::IsInterleavedDSD(aFile)) << intSectors;
  }
}

TEST(DSDImage, TwoSidesAreFoundByLengthOrBySideOnesCatalogue) {
  const TBytes aSide0 = MarkedSide(80, 0, 800);
  const TBytes aSide1 = MarkedSide(80, 1, 800);
  const TBytes aFull = Interleave(aSide0, aSide1);
  EXPECT_TRUE(zelto::IsInterleavedDSD(aFull));
  // Cut after track 2 of side 0: shorter than side 0, but side 1's catalogue is at 2560.
  TBytes aShort(aFull.begin(), aFull.begin() + 5 * static_cast<std::ptrdiff_t>(kTrack));
  EXPECT_TRUE(zelto::IsInterleavedDSD(aShort));
  TBytes aExpected = Concat({aSide0, aSide1});
  std::fill(aExpected.begin() + 3 * kTrack, aExpected.begin() + 80 * kTrack, 0);
  std::fill(aExpected.begin() + 82 * kTrack, aExpected.end(), 0);
  EXPECT_EQ(zelto::DeinterleaveDSD(aShort, true), aExpected);
  // A catalogue that is not plausible at 2560 does not count.
  aShort[2560 + 263] = 0x20;
  aShort[2560 + 262] = 0x03;
  aShort[2560 + 261] = 8;  // one file, starting in sector 0
  aShort[2560 + 8] = 'X';
  aShort[2560 + 15] = '$';
  EXPECT_FALSE(zelto::IsInterleavedDSD(aShort));
}
