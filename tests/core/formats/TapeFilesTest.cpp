// Tape files built from PC bytes: read back by the tape reader, with the check values
// the computer tests when it loads them.

#include <gtest/gtest.h>

#include "core/formats/TapeFiles.h"
#include "core/formats/UEF.h"
#include "formats/FormatFixtures.h"

namespace {

using fixtures::TBytes;

TEST(TapeFilesTest, AcornCRCOfKnownBytes) {
  const std::string str = "123456789";
  // 0x31C3 is the well-known check result for these nine digits with polynomial 0x1021, start
  // value 0 and no final inversion. Another start value or bit order would give a different
  // number.
  EXPECT_EQ(zelto::AcornCRC(reinterpret_cast<const std::uint8_t*>(str.data()), str.size()), 0x31C3);
  // With no bytes to work on, the start value 0 comes back unchanged.
  EXPECT_EQ(zelto::AcornCRC(TBytes{}), 0x0000);
}

TEST(TapeFilesTest, BuiltFileHasStandardBlocksWithCheckValuesAndReadsBack) {
  const TBytes aData = fixtures::DataOf(600, 5);
  const TBytes aTape = zelto::BuildTapeFile("GAME", 0xFFFF0E00, 0xFFFF8023, true, aData);
  // 600 bytes split into 256 + 256 + 88, and each block adds the four name bytes and 23 more: 3 *
  // 27 + 600 = 681.
  ASSERT_EQ(aTape.size(), 3 * (4 + 23) + 600u);
  // Each block: the header's check value over name to next address, high byte first.
  std::size_t intPos = 0;
  for (std::uint16_t b = 0; b < 3; ++b) {
    const std::uint8_t* p = aTape.data() + intPos;
    ASSERT_EQ(p[0], 0x2A);
    constexpr std::size_t n = 4;  // "GAME"
    // With n = 4 the name's closing zero is p[5], load address p[6], execution address p[10],
    // block number p[14], data length p[16] and flag p[18], low bytes first.
    EXPECT_EQ(p[10 + n], b);
    const std::size_t intLength = p[12 + n] | p[13 + n] << 8;
    EXPECT_EQ(intLength, b < 2 ? 256u : 88u);
    // Bit 7 marks the last block only, while bit 0, the lock, is set in each block.
    EXPECT_EQ(p[14 + n], (b == 2 ? 0x80 : 0) | 0x01);
    // The n + 18 bytes run from the name's first letter to the end of the next address, so the
    // 0x2A in front is not counted.
    const std::uint16_t intHeaderCRC = zelto::AcornCRC(p + 1, n + 18);
    EXPECT_EQ(p[19 + n], intHeaderCRC >> 8);
    EXPECT_EQ(p[20 + n], intHeaderCRC & 0xFF);
    const std::uint16_t intDataCRC = zelto::AcornCRC(p + 21 + n, intLength);
    EXPECT_EQ(p[21 + n + intLength], intDataCRC >> 8);
    EXPECT_EQ(p[22 + n + intLength], intDataCRC & 0xFF);
    intPos += 27 + intLength;
  }
  TUEF objTape;
  objTape.FetchUEF(aTape);
  ASSERT_EQ(objTape.aCatalogue().size(), 1u);
  EXPECT_EQ(objTape.aCatalogue()[0].strFilename, "GAME");
  EXPECT_EQ(objTape.aCatalogue()[0].intFilelength, 600u);
  EXPECT_EQ(objTape.aCatalogue()[0].intAddressLoad, 0xFFFF0E00u);
  EXPECT_TRUE(objTape.aCatalogue()[0].bolLocked);
  EXPECT_EQ(objTape.aUseableData(), aTape);
  const auto aFiles = zelto::ReadTapeFiles(aTape);
  ASSERT_EQ(aFiles.size(), 1u);
  EXPECT_EQ(aFiles[0].aData, aData);
}

TEST(TapeFilesTest, EmptyFileIsOneEmptyBlockAndDeleteTakesOnlyItsBlocks) {
  const TBytes aA = zelto::BuildTapeFile("A", 0, 0, false, fixtures::DataOf(300, 1));
  const TBytes aB = zelto::BuildTapeFile("B", 0, 0, false, {});
  const TBytes aC = zelto::BuildTapeFile("C", 0x1900, 0x1900, false, fixtures::DataOf(10, 2));
  EXPECT_EQ(aB.size(), 1 + 23u);
  // 0x80 says last block and 0x40 says that it holds no data.
  EXPECT_EQ(aB[14 + 1], 0xC0);
  const TBytes aTape = fixtures::Concat({aA, aB, aC});
  const auto aFiles = zelto::ReadTapeFiles(aTape);
  ASSERT_EQ(aFiles.size(), 3u);
  EXPECT_TRUE(aFiles[1].aData.empty());
  EXPECT_EQ(zelto::DeleteTapeFile(aTape, 1), fixtures::Concat({aA, aC}));
  EXPECT_EQ(zelto::DeleteTapeFile(aTape, 0), fixtures::Concat({aB, aC}));
  // The name is cut at ten characters and its spaces become underscores.
  EXPECT_EQ(zelto::CleanTapeName("a long file name.txt"), "a_long_fil");
}

}  // namespace
