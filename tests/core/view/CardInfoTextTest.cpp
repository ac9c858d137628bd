/*
 * Checks the text lines that CardInfoLines makes from a card's figures, in hex and in decimal with
 * a chosen group separator. Most tests start from one hand-filled TRCardInfo, change a field or
 * two and compare whole lines or single ones by index. The last test fills a real store instead,
 * takes its figures with CardInfoOf and shows that CardInfoLines also accepts the store itself.
 * The number helpers behind the lines, FormatGroupedNumber and HexText, are tested on their own
 * for width, sign and separator.
 */
#include "core/common/HexText.h"
#include "core/view/CardInfoText.h"

#include <gtest/gtest.h>

#include <vector>

#include "fakes/CardFixture.h"

namespace {

// The figures hang together: the usable size shown is intTotalMMCSizeUsable less 8192, so
// 4294966784 gives 4294958592, and taking off the 230912 used leaves 4294727680 free. Changing one
// input here changes several expected lines in both listings.
TRCardInfo EightGigabyteCard() {
  TRCardInfo r;
  r.lValidDevice = true;
  r.lValidZelto = true;
  r.intTotalMMCSizeReal = 8000000000LL;
  r.intTotalMMCSizeUsable = 4294966784LL;
  r.intTotalUsed = 230912;
  // Index 0 counts deleted objects, 1 filing systems, 2 tools and 3 discs and tapes; 1234 is there
  // to need a separator in the narrow count column.
  r.aKindCounts[0] = 1;
  r.aKindCounts[1] = 2;
  r.aKindCounts[2] = 1234;
  r.aKindCounts[3] = 4;
  r.intDeletedBytes = 16384;
  r.aFreespaceMap = {{0x400, 0x3C6C00}, {0x3C7000, 0x4200}};
  return r;
}

TEST(CardInfoTextTest, HexLines) {
  // Hex figures have at least ten digits and no separator, but the counts stay decimal and grouped
  // even here, as 1,234 shows.
  const std::vector<std::string> aExpected = {
      "Physical size   : 01DCD65000 bytes",
      "Available size  : 00FFFFFE00 bytes",
      "Usable size     : 00FFFFDE00 bytes",
      "Used            : 0000038600 bytes",
      "Free            : 00FFFC5800 bytes",
      "",
      "Deleted objects :      1 (0000004000 bytes)",
      "Filing systems  :      2",
      "Tools           :  1,234",
      "Discs/tapes     :      4",
      "",
      "Free space map:",
      "        Address           Size",
      "  -------------  -------------",
      "     0000000400     00003C6C00",
      "     00003C7000     0000004200",
  };
  EXPECT_EQ(CardInfoLines(EightGigabyteCard(), true, ","), aExpected);
}

TEST(CardInfoTextTest, DecimalLinesUseTheGivenSeparator) {
  // Sizes are right-aligned to 13 characters, except the deleted bytes in brackets, which get no
  // padding.
  const std::vector<std::string> aExpected = {
      "Physical size   : 8.000.000.000 bytes",
      "Available size  : 4.294.966.784 bytes",
      "Usable size     : 4.294.958.592 bytes",
      "Used            :       230.912 bytes",
      "Free            : 4.294.727.680 bytes",
      "",
      "Deleted objects :      1 (16.384 bytes)",
      "Filing systems  :      2",
      "Tools           :  1.234",
      "Discs/tapes     :      4",
      "",
      "Free space map:",
      "        Address           Size",
      "  -------------  -------------",
      "          1.024      3.959.808",
      "      3.960.832         16.896",
  };
  EXPECT_EQ(CardInfoLines(EightGigabyteCard(), false, "."), aExpected);
}

// Damaged entries that claim more than the card holds give a negative free figure.
TEST(CardInfoTextTest, MoreUsedThanTheCardHoldsShowsANegativeFreeFigure) {
  TRCardInfo r = EightGigabyteCard();
  // 0xFFFFDE00 usable less 0x1000000000 used is -0xF00002200: the minus sign stands in front of
  // the ten padded digits and is not one of them.
  r.intTotalUsed = 0x1000000000LL;
  EXPECT_EQ(CardInfoLines(r, true, ",")[4], "Free            : -0F00002200 bytes");
  EXPECT_EQ(CardInfoLines(r, false, ",")[4], "Free            : -64,424,518,144 bytes");
}

TEST(CardInfoTextTest, NoDeletedBytesNoDeviceAndNoCatalogue) {
  TRCardInfo r = EightGigabyteCard();
  // With no deleted objects and no deleted bytes the line ends after the count, without a
  // bracketed size.
  r.aKindCounts[0] = 0;
  r.intDeletedBytes = 0;
  EXPECT_EQ(CardInfoLines(r, true, ",")[6], "Deleted objects :      0");

  r.lValidZelto = false;  // a card without the signature: only the two size lines
  const std::vector<std::string> aSizesOnly = {"Physical size   : 8,000,000,000 bytes",
                                               "Available size  : 4,294,966,784 bytes"};
  EXPECT_EQ(CardInfoLines(r, false, ","), aSizesOnly);

  r.lValidDevice = false;  // a reader without a card
  EXPECT_TRUE(CardInfoLines(r, false, ",").empty());
}

struct TRNumberCase {
  std::int64_t intValue;
  const char* strSeparator;
  int intWidth;
  const char* strExpected;
};

TEST(CardInfoTextTest, GroupedNumbers) {
  // The width counts characters, not bytes, and is a minimum. The literal with the two-byte
  // separator is split because a hex escape would otherwise swallow the digits that follow it.
  const TRNumberCase aCases[] = {
      {0, ",", 13, "            0"},
      {999, ",", 0, "999"},
      {1000, ",", 0, "1,000"},
      {73728, ",", 13, "       73,728"},
      {-1234567, ",", 0, "-1,234,567"},
      {1234567, "", 0, "1234567"},
      {1234567, "\xC2\xA0", 10,
       " 1\xC2\xA0"
       "234\xC2\xA0"
       "567"},                                            // a two-byte separator is one character
      {12345678901234LL, ",", 13, "12,345,678,901,234"},  // never cut
  };
  for (const TRNumberCase& c : aCases)
    EXPECT_EQ(zelto::FormatGroupedNumber(c.intValue, c.strSeparator, c.intWidth), c.strExpected) << c.intValue;
  EXPECT_EQ(zelto::HexText(static_cast<std::uint64_t>(0x12000), 10), "0000012000");
  EXPECT_EQ(zelto::HexText(static_cast<std::uint64_t>(0x123456789ABCLL), 10), "123456789ABC");
  // A negative value turned unsigned fills all sixteen digits; the ten asked for are a minimum
  // too.
  EXPECT_EQ(zelto::HexText(static_cast<std::uint64_t>(-1), 10), "FFFFFFFFFFFFFFFF");
}

TEST(CardInfoTextTest, NumbersComeFromTheStore) {
  TCardFixture f;
  TZelto& z = f.Formatted();
  // As long as the largest of the four objects, so one buffer serves them all.
  std::vector<std::uint8_t> aData(204800, 0x55);
  TRZelto_CatalogueEntry rTool = MakeEntry(zelto::kTypeTool, 0, "TOOL", 1000);
  TRZelto_CatalogueEntry rDisc = MakeEntry(zelto::kTypeImage, zelto::kImageDFS, "GAMES.ELITE", 204800);
  TRZelto_CatalogueEntry rRom = MakeEntry(zelto::kTypeFilingSystem, 2, "DFS226", 16384);
  TRZelto_CatalogueEntry rOdd = MakeEntry(7, 0, "ODD", 512);
  for (TRZelto_CatalogueEntry* p : {&rTool, &rDisc, &rRom, &rOdd})
    ASSERT_TRUE(z.AddObjectToZelto(p, aData.data(), false));
  for (PRZelto_CatalogueEntry p : z.aCatalogue()) {
    if (zelto::EntryName(*p) == "DFS226") {
      // The change is made in a copy and handed over together with the entry it replaces. The
      // 16384 bytes then count as deleted, and the filing system count drops to 0.
      TRZelto_CatalogueEntry rDeleted = *p;
      rDeleted.intObjectMaintype = zelto::kTypeDeleted;
      ASSERT_TRUE(z.UpdateCatEntry(p, &rDeleted));
      break;
    }
  }
  const TRCardInfo r = CardInfoOf(z);
  EXPECT_TRUE(r.lValidDevice);
  EXPECT_TRUE(r.lValidZelto);
  EXPECT_EQ(r.intTotalMMCSizeReal, 4 * 1024 * 1024);
  EXPECT_EQ(r.intTotalUsed, z.intTotalUsed());
  EXPECT_EQ(r.aKindCounts[0], 1u);
  EXPECT_EQ(r.aKindCounts[1], 0u);
  EXPECT_EQ(r.aKindCounts[2], 1u);
  EXPECT_EQ(r.aKindCounts[3], 1u);  // the object of main type 7 is counted nowhere
  EXPECT_EQ(r.intDeletedBytes, 16384u);
  ASSERT_EQ(r.aFreespaceMap.size(), z.aFreespaceMap().size());
  const std::vector<std::string> aLines = CardInfoLines(z, true, ",");
  ASSERT_EQ(aLines.size(), 14 + z.aFreespaceMap().size());
  EXPECT_EQ(aLines[0], "Physical size   : 0000400000 bytes");
  EXPECT_EQ(aLines[6], "Deleted objects :      1 (0000004000 bytes)");
  EXPECT_EQ(aLines[14], "     " + zelto::HexText(static_cast<std::uint64_t>(z.aFreespaceMap()[0].intStartAddress), 10) +
                            "     " + zelto::HexText(static_cast<std::uint64_t>(z.aFreespaceMap()[0].intLength), 10));
}

}  // namespace
