// .inf files: the form written beside extracted files, and the variants read.

#include <gtest/gtest.h>

#include "core/formats/InfFile.h"

namespace {

TEST(InfFileTest, WrittenFormHasAddressesLengthLockAndCRC) {
  const std::string str = "123456789";
  const std::vector<std::uint8_t> aData(str.begin(), str.end());
  // 31C3 is the well-known check value of the XMODEM CRC-16 for the text "123456789".
  EXPECT_EQ(zelto::InfText("$.ELITE", 0xFF1900, 0xFF8023, true, aData), "$.ELITE FF1900 FF8023 000009 L CRC=31C3\n");
  // Addresses get at least six digits, but a longer one is not cut. Without the lock the L is left
  // out entirely, and empty data has CRC 0000.
  EXPECT_EQ(zelto::InfText("GAME", 0xFFFF0E00, 0x1900, false, {}), "GAME FFFF0E00 001900 000000 CRC=0000\n");
}

TEST(InfFileTest, ReadsTheCommonVariants) {
  struct TCase {
    const char* strText;
    const char* strName;
    std::uint32_t intLoad, intExec;
    bool lLocked;
    int intLength;  // -1: none
    int intCRC;     // -1: none
  };
  // Fields may be missing from the end: the third case has a lock but no length, the last no exec
  // address, which then reads as 0. Unknown trailing text such as NEXT= is passed over.
  for (const TCase& c : {
           TCase{"$.ELITE FF1900 FF8023 005000 L CRC=ABCD\n", "$.ELITE", 0xFF1900, 0xFF8023, true, 0x5000, 0xABCD},
           TCase{"ELITE  1900  8023  5000", "ELITE", 0x1900, 0x8023, false, 0x5000, -1},
           TCase{"$.BOOT 00000000 00000000 Locked\r\n", "$.BOOT", 0, 0, true, -1, -1},
           TCase{"W.PROG FFFF0E00 FFFF8023 00000100 CRC=1234 NEXT=$.OTHER", "W.PROG", 0xFFFF0E00, 0xFFFF8023, false,
                 0x100, 0x1234},
           TCase{"A 1900", "A", 0x1900, 0, false, -1, -1},
       }) {
    const auto r = zelto::ParseInf(c.strText);
    ASSERT_TRUE(r) << c.strText;
    EXPECT_EQ(r->strName, c.strName);
    EXPECT_EQ(r->intLoad, c.intLoad) << c.strText;
    EXPECT_EQ(r->intExec, c.intExec) << c.strText;
    EXPECT_EQ(r->lLocked, c.lLocked) << c.strText;
    EXPECT_EQ(r->intLength ? static_cast<int>(*r->intLength) : -1, c.intLength) << c.strText;
    EXPECT_EQ(r->intCRC ? static_cast<int>(*r->intCRC) : -1, c.intCRC) << c.strText;
  }
  EXPECT_FALSE(zelto::ParseInf(""));
  // A name alone is not enough; a load address in hex has to follow it.
  EXPECT_FALSE(zelto::ParseInf("NAME"));
  EXPECT_FALSE(zelto::ParseInf("NAME XYZ"));
}

TEST(InfFileTest, DFSAddressesKeepTheirHighBits) {
  // DFS stores 18 address bits, so 0xFFFF1900 and 0xFF1900 both reduce to 0x31900.
  EXPECT_EQ(zelto::DFSAddress(0xFFFF1900), 0x31900u);
  EXPECT_EQ(zelto::DFSAddress(0xFF1900), 0x31900u);
  EXPECT_EQ(zelto::DFSAddress(0x1900), 0x1900u);
  EXPECT_EQ(zelto::DFSAddress(0x21900), 0x21900u);
  // Only when both high bits are set is the address widened to 0xFF....; 0x11900 has just one of
  // them and stays as it is.
  EXPECT_EQ(zelto::InfAddress(0x31900), 0xFF1900u);
  EXPECT_EQ(zelto::InfAddress(0x11900), 0x11900u);
}

}  // namespace
