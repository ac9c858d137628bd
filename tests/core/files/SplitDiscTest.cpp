// A disc object split into its sides: the same sides the details pane shows, and the
// same bytes back when it is put together again.

#include <gtest/gtest.h>

#include "core/files/ObjectFiles.h"
#include "core/formats/DFSSides.h"
#include "core/formats/DFSSideImage.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

TBytes Side(const std::string& strTitle, std::uint16_t intSectors) {
  TDFSSideImage rSide = TDFSSideImage::NewSide(strTitle, intSectors);
  TRDFSFile r;
  r.strName = "FILE";
  std::uint32_t intMissing = 0;
  rSide.AddFile(r, TBytes(600, 0x5A), intMissing);
  return rSide.aBytes();
}

// A catalogue the catalogue test passes but no disc holds: its one file starts in the
// catalogue's own sectors.
TBytes ImplausibleSide(std::uint16_t intSectors) {
  TBytes a(std::size_t{intSectors} * 256, 0);
  a[8] = 'X';
  a[15] = '$';
  a[261] = 8;  // one file
  a[262] = static_cast<std::uint8_t>(intSectors >> 8);
  a[263] = static_cast<std::uint8_t>(intSectors & 0xFF);
  a[268] = 0x10;  // 16 bytes at sector 0
  return a;
}

TBytes Joined(std::initializer_list<TBytes> aParts) {
  TBytes a;
  for (const TBytes& r : aParts) a.insert(a.end(), r.begin(), r.end());
  return a;
}

TEST(SplitDiscTest, SidesAreThoseTheDetailsShowAndTheBytesComeBackWhole) {
  struct TCase {
    const char* strWhat;
    TBytes aObject;
    std::size_t intSides;
    std::size_t intTail;
    std::size_t intBytesBack;  // what Bytes() gives back: the object less the card's rounding
  };
  const TBytes aTwo = Joined({Side("A", 400), Side("B", 400)});
  const TBytes aOddTail = Joined({Side("A", 400), ImplausibleSide(40)});
  const TCase aCases[] = {
      {"two plausible sides", aTwo, 2, 0, aTwo.size()},
      {"a catalogue no disc holds behind the first side stays bytes", aOddTail, 1, 40 * 256, aOddTail.size()},
      {"the card's rounding behind the last side is dropped", Joined({Side("A", 400), TBytes(200, 0)}), 1, 0,
       400 * 256},
      {"a squashed side", Side("A", 5), 1, 0, 5 * 256},
      {"a first side is read by the catalogue test alone", ImplausibleSide(40), 1, 0, 40 * 256},
  };
  for (const TCase& r : aCases) {
    SCOPED_TRACE(r.strWhat);
    const auto rDisc = zelto::SplitDisc(r.aObject, 512);
    ASSERT_TRUE(rDisc);
    EXPECT_EQ(rDisc->aSides.size(), r.intSides);
    EXPECT_EQ(rDisc->aSides.size(), zelto::DFSObjectSides(r.aObject).size());
    EXPECT_EQ(rDisc->aTail.size(), r.intTail);
    const TBytes aBack = rDisc->Bytes();
    ASSERT_EQ(aBack.size(), r.intBytesBack);
    const std::size_t intSame = std::min(aBack.size(), r.aObject.size());
    EXPECT_TRUE(std::equal(aBack.begin(), aBack.begin() + static_cast<std::ptrdiff_t>(intSame), r.aObject.begin()));
  }
  EXPECT_FALSE(zelto::SplitDisc(TBytes(2048, 0xE5), 512));
}

}  // namespace
