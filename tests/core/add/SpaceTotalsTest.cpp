// The add dialog's space figures: what the pending objects need and what is left.

#include <gtest/gtest.h>

#include "core/add/SpaceTotals.h"

namespace {

// The three length fields get the same value, so an expected total does not depend on which of
// them a kind is counted by.
TRZelto_RawCatalogueEntry Entry(std::uint8_t intMain, std::uint8_t intSub, std::uint32_t intLength,
                                bool lSquashed = false, bool lMoreThanOneSide = false) {
  TRZelto_RawCatalogueEntry r;
  r.rZeltoCatEntry.intObjectMaintype = intMain;
  r.rZeltoCatEntry.intObjectSubtype = intSub;
  r.intUseableDataLength = intLength;
  r.intFileLength = intLength;
  r.rZeltoCatEntry.intSizeInBytes = intLength;
  r.lSquashed = lSquashed;
  r.lMoreThanOneSide = lMoreThanOneSide;
  return r;
}

struct TCase {
  const char* strWhat;
  TAddList aList;
  std::uint32_t intSectorSize;
  std::int64_t intNeeded;
};

// An object of a known kind costs its data, rounded up to the sector size, plus a 512-byte header;
// the catalogue adds blocks of 64 bytes. In the second case the unsquashed single-sided disc
// counts as 204800 bytes, not its 102400, and the tool rounds up to 1024. With two headers and one
// block that makes 204800 + 1024 + 1024 + 64 = 206912.
TEST(SpaceTotalsTest, NeededCountsDataHeadersAndCatalogueEntries) {
  const TCase aCases[] = {
      {"nothing pending: one catalogue block", {}, 512, 64},
      {"an unsquashed disc and a 1000-byte tool", {Entry(3, 1, 102400), Entry(2, 0, 1000)}, 512, 206912},
      {"a squashed disc counts its data", {Entry(3, 1, 102401, true)}, 512, 102912 + 512 + 64},
      {"a two-sided disc counts both sides", {Entry(3, 1, 409600, false, true)}, 512, 409600 + 512 + 64},
      {"a tape counts its size on the card", {Entry(3, 3, 700)}, 512, 1024 + 512 + 64},
      {"a filing system rounds up to the sector", {Entry(1, 81, 16385)}, 1024, 17408 + 512 + 64},
      {"an empty entry still takes a header", {Entry(2, 0, 0)}, 512, 512 + 64},
      {"an unknown kind takes only a header", {Entry(7, 0, 5000)}, 512, 512 + 64},
      {"nine entries take two catalogue blocks", TAddList(9, Entry(2, 0, 1)), 512, 9 * 1024 + 128},
  };
  for (const TCase& c : aCases) {
    const zelto::TRSpaceTotals r = zelto::AddSpaceTotals(c.aList, c.intSectorSize, 1000000, 0);
    EXPECT_EQ(r.intNeeded, c.intNeeded) << c.strWhat;
    EXPECT_EQ(r.intFree, 1000000 - 8192 - c.intNeeded) << c.strWhat;
  }
}

// 210000 - 1000 - 8192 leaves 200808 bytes for the 205376 needed, so the figure is -4568. It must
// stay signed: an unsigned result would show a huge free space.
TEST(SpaceTotalsTest, FreeFallsBelowZeroWhenTheObjectsDoNotFit) {
  const zelto::TRSpaceTotals r = zelto::AddSpaceTotals({Entry(3, 1, 102400)}, 512, 210000, 1000);
  EXPECT_EQ(r.intNeeded, 204800 + 512 + 64);
  EXPECT_EQ(r.intFree, 210000 - 1000 - 8192 - (204800 + 512 + 64));
  EXPECT_LT(r.intFree, 0);
}

// Hex is padded with zeros to eight digits with any minus sign in front of them; decimal is
// right-aligned to 13 characters, sign and separators included.
TEST(SpaceTotalsTest, FiguresInHexAndDecimal) {
  EXPECT_EQ(zelto::SpaceFigureText(206912, true, ","), "00032840");
  EXPECT_EQ(zelto::SpaceFigureText(-4360, true, ","), "-00001108");
  EXPECT_EQ(zelto::SpaceFigureText(206912, false, ","), "      206,912");
  EXPECT_EQ(zelto::SpaceFigureText(-4360, false, "."), "       -4.360");
}

}  // namespace
