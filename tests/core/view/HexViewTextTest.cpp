/*
 * Checks the hex view of an object's first bytes: address, hex columns, text and an end mark.
 * HexViewByteCount says how many bytes to read for a given object length and view setting, and
 * ShowHexView lays out what was read. Both bring the settings into range themselves, so the tests
 * pass them raw values.
 */
#include "core/view/HexViewText.h"

#include <gtest/gtest.h>

using TBytes = std::vector<std::uint8_t>;
using TLines = std::vector<std::string>;

namespace {

// Values wrap after 255, so a long array repeats every 256 bytes.
TBytes Counting(std::size_t intCount, std::uint8_t intFirst = 0) {
  TBytes a(intCount);
  for (std::size_t i = 0; i < intCount; ++i) a[i] = static_cast<std::uint8_t>(intFirst + i);
  return a;
}

}  // namespace

TEST(HexViewText, HexTextIsUpperCaseAndZeroPadded) {
  EXPECT_EQ(zelto::HexText(0, 4), "0000");
  EXPECT_EQ(zelto::HexText(0xAB, 2), "AB");
  EXPECT_EQ(zelto::HexText(0x12000, 10), "0000012000");
  // The digit count is a minimum: a longer value is shown whole.
  EXPECT_EQ(zelto::HexText(0x12345, 3), "12345");
  EXPECT_EQ(zelto::HexText(0xFFFFFFFF, 0), "FFFFFFFF");
}

TEST(HexViewText, EightPerRowWithAShortLastRow) {
  const TBytes a = Counting(11, 0x41);
  EXPECT_EQ(zelto::ShowHexView(a, true, 11, 256, 8), (TLines{
                                                         "0000  41 42 43 44 45 46 47 48  ABCDEFGH",
                                                         "0008  49 4A 4B                 IJK     ",
                                                         "-EOF-",
                                                     }));
}

TEST(HexViewText, EveryEighthColumnIsFollowedByAGapExceptTheLast) {
  // The short second row is padded in the hex part and in the text part, so both line up with the
  // row above.
  const TBytes a = Counting(20, 0x30);
  EXPECT_EQ(zelto::ShowHexView(a, true, 20, 256, 16),
            (TLines{
                "0000  30 31 32 33 34 35 36 37  38 39 3A 3B 3C 3D 3E 3F  01234567 89:;<=>?",
                "0010  40 41 42 43                                       @ABC             ",
                "-EOF-",
            }));
  EXPECT_EQ(zelto::ShowHexView(a, true, 20, 256, 12).at(0),
            "0000  30 31 32 33 34 35 36 37  38 39 3A 3B  01234567 89:;");
}

TEST(HexViewText, ControlCharactersShowAsDots) {
  const TBytes a = {0x00, 0x1F, 0x20, 0x7E, 0x7F, 0x80, 0xE9, 0xFF};
  // Codes below 0x20 and 0x7F become dots; bytes from 0x80 up go through unchanged.
  EXPECT_EQ(zelto::ShowHexView(a, true, 8, 256, 8).at(0), "0000  00 1F 20 7E 7F 80 E9 FF  .. ~.\x80\xE9\xFF");
}

TEST(HexViewText, EndMarkOnlyWhenTheWholeObjectIsShown) {
  const TBytes a = Counting(512);
  const struct {
    std::uint32_t intTotal;
    std::size_t intRows;
    bool lEnd;
  } aCases[] = {{256, 16, false}, {511, 32, false}, {512, 32, true}, {2048, 32, true}};
  // A limit of 511 on a 512-byte object still takes 32 rows, the last with 15 bytes, but gets no
  // end mark because one byte is left out.
  for (const auto& c : aCases) {
    EXPECT_EQ(zelto::HexViewByteCount(512, c.intTotal), std::min<std::uint32_t>(512, c.intTotal));
    const TBytes aRead(a.begin(), a.begin() + zelto::HexViewByteCount(512, c.intTotal));
    const TLines aLines = zelto::ShowHexView(aRead, true, 512, c.intTotal, 16);
    EXPECT_EQ(aLines.size(), c.intRows + (c.lEnd ? 1 : 0)) << c.intTotal;
    EXPECT_EQ(aLines.back() == "-EOF-", c.lEnd) << c.intTotal;
  }
}

TEST(HexViewText, FailedReadLeavesOnlyTheEndMark) {
  EXPECT_EQ(zelto::ShowHexView({}, false, 100, 256, 16), TLines{"-EOF-"});
  // The 256 bytes handed over are ignored when the read failed. The end mark depends on the length
  // alone: 100 fits within the limit of 256, 1000 does not.
  EXPECT_EQ(zelto::ShowHexView(Counting(256), false, 1000, 256, 16), TLines{});
  EXPECT_EQ(zelto::ShowHexView({}, true, 0, 256, 16), TLines{"-EOF-"});
}

TEST(HexViewText, SettingsOutsideTheirRangesAreBroughtInside) {
  const TBytes a = Counting(4096);
  EXPECT_EQ(zelto::HexViewByteCount(4096, 10), 256u);
  EXPECT_EQ(zelto::HexViewByteCount(4096, 60000), 2048u);
  // The byte limit is kept within 256 to 2048 and the columns within 4 to 32. The last of the 64
  // wide rows starts at 63 * 32 = 0x7E0.
  EXPECT_EQ(zelto::ShowHexView(a, true, 4096, 10, 0).size(), 256u / 4);
  const TLines aWide = zelto::ShowHexView(a, true, 4096, 60000, 1000);
  EXPECT_EQ(aWide.size(), 2048u / 32);
  EXPECT_EQ(aWide.back().substr(0, 4), "07E0");
}
