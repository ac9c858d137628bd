// The emulator file of a disc whose sides are shorter than full sides: the sides are
// found as the card holds them, each side after the previous one at its own length.

#include <gtest/gtest.h>

#include "core/emulator/EmulatorImage.h"
#include "core/formats/DSDImage.h"
#include "fakes/CardFixture.h"
#include "formats/FormatFixtures.h"

namespace {

using fixtures::TBytes;

TBytes Side(std::uint16_t intSectors, const std::string& strTitle, std::uint8_t intSeed) {
  TBytes a = fixtures::MakeDFSSide(intSectors);
  fixtures::SetDFSTitle(a, strTitle);
  for (std::size_t i = 1024; i < a.size(); ++i) a[i] = static_cast<std::uint8_t>(i * 13 + intSeed);
  return a;
}

}  // namespace

// Two 40-track sides squashed to 0x21 and 0x31 sectors: the second side is the longer.
TEST(EmulatorSides, ASquashedTwoSidedDiscGivesBothSidesWhole) {
  const TBytes aSide0 = Side(0x21, "SIDE0", 1);
  const TBytes aSide1 = Side(0x31, "SIDE1", 2);
  const TBytes aObject = fixtures::Concat({aSide0, aSide1});
  const zelto::TREmulatorImage r =
      zelto::EmulatorImage(MakeEntry(zelto::kTypeImage, zelto::kImageDFS, "X", 0x52 * 256), aObject);
  EXPECT_EQ(r.strExtension, ".dsd");
  ASSERT_EQ(r.aBytes.size(), 5u * 2 * 2560);  // five tracks of each side
  for (std::size_t intTrack = 0; intTrack < 5; ++intTrack) {
    for (std::size_t intSide = 0; intSide < 2; ++intSide) {
      const TBytes& aSide = intSide == 0 ? aSide0 : aSide1;
      TBytes aTrack(2560, 0);
      for (std::size_t i = 0; i < 2560 && intTrack * 2560 + i < aSide.size(); ++i) aTrack[i] = aSide[intTrack * 2560 + i];
      const auto it = r.aBytes.begin() + static_cast<std::ptrdiff_t>((2 * intTrack + intSide) * 2560);
      EXPECT_TRUE(std::equal(aTrack.begin(), aTrack.end(), it)) << "track " << intTrack << " side " << intSide;
    }
  }
}

// A full side followed by bytes that hold no catalogue is one side, whatever its length.
TEST(EmulatorSides, BytesBehindTheOnlySideMakeNoSecondSide) {
  TBytes aObject = Side(800, "ONLY", 1);
  aObject.resize(409600, 0);
  const zelto::TREmulatorImage r =
      zelto::EmulatorImage(MakeEntry(zelto::kTypeImage, zelto::kImageDFS, "X", 409600), aObject);
  EXPECT_EQ(r.strExtension, ".ssd");
  EXPECT_EQ(r.aBytes, aObject);
}
