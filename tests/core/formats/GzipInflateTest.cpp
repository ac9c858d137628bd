/*
 * Checks that gzip-compressed tape images are unpacked before the tape reader sees them, as the
 * reader itself refuses compressed bytes. One small tape is compressed with the zlib fixture,
 * unpacked in place and compared with the original. Input that is not gzip has to pass through
 * unchanged and count as success, while damaged, cut or oversized input has to fail with an exact
 * message and leave the caller's bytes alone.
 */
#include "core/formats/GzipInflate.h"

#include <gtest/gtest.h>

#include "core/formats/UEF.h"
#include "formats/FormatFixtures.h"

using namespace fixtures;

namespace {

const TBytes kTape = Concat({UEFHeader(5, 0), Chunk(0x0000, TextBody("MakeUEF")),
                             Chunk(0x0100, MakeTapeBlock("GAME", 0x1900, 0x8023, 0, DataOf(300, 4), 0x80))});

}  // namespace

TEST(UEFGzip, GzipBytesAreNotReadAsATape) {
  TUEF objTape;
  EXPECT_FALSE(objTape.FetchUEF(Gzip(kTape)));
  EXPECT_FALSE(objTape.lValidUEF());
  EXPECT_EQ(objTape.intNofFiles(), 0u);
  EXPECT_EQ(objTape.intTapeimgSize(), 0);
}

TEST(UEFGzip, UnpackedGzipTapeReadsLikeThePlainOne) {
  TBytes aFile = Gzip(kTape);
  ASSERT_TRUE(zelto::IsGzipStream(aFile));
  std::string strError;
  ASSERT_TRUE(zelto::UnpackIfGzip(aFile, strError)) << strError;
  EXPECT_EQ(aFile, kTape);
  TUEF objTape;
  EXPECT_TRUE(objTape.FetchUEF(aFile));
  ASSERT_EQ(objTape.intNofFiles(), 1u);
  EXPECT_EQ(objTape.GetUEFCatEntry(0)->strFilename, "GAME");
}

TEST(UEFGzip, PlainBytesStayAsTheyAre) {
  // The last two cases come close to the gzip signature 0x1F 0x8B: one stops after its first byte,
  // the other differs in the second.
  for (const TBytes& a : {kTape, TBytes{}, TBytes{0x1F}, TBytes{0x1F, 0x8C, 1, 2}}) {
    TBytes aCopy = a;
    std::string strError;
    EXPECT_TRUE(zelto::UnpackIfGzip(aCopy, strError));
    EXPECT_EQ(aCopy, a);
    EXPECT_EQ(strError, "");
  }
}

TEST(UEFGzip, ConcatenatedMembersAreJoinedAndTrailingBytesIgnored) {
  // Byte 40 lies inside the tape block, which starts at 32 after the 12-byte header, a 14-byte
  // chunk and a 6-byte chunk head. Neither member is a whole tape, so only joining them gives
  // kTape.
  const TBytes aFirst(kTape.begin(), kTape.begin() + 40);
  const TBytes aSecond(kTape.begin() + 40, kTape.end());
  TBytes aFile = Concat({Gzip(aFirst), Gzip(aSecond), TBytes{0, 0, 0, 0}});
  std::string strError;
  ASSERT_TRUE(zelto::UnpackIfGzip(aFile, strError)) << strError;
  EXPECT_EQ(aFile, kTape);
}

TEST(UEFGzip, SizeCapIsEnforcedExactly) {
  const TBytes aPlain(100000, 0x55);
  const TBytes aGzip = Gzip(aPlain);
  TBytes aOut;
  std::string strError;
  EXPECT_TRUE(zelto::InflateGzip(aGzip.data(), aGzip.size(), aPlain.size(), aOut, strError));
  EXPECT_EQ(aOut, aPlain);
  // One byte below the real size must fail, and aOut, still full from the call before, must come
  // back empty rather than with old or partial data.
  EXPECT_FALSE(zelto::InflateGzip(aGzip.data(), aGzip.size(), aPlain.size() - 1, aOut, strError));
  EXPECT_TRUE(aOut.empty());
  EXPECT_EQ(strError, "The gzip-compressed data unpacks to more than 99999 bytes, more than a tape image holds.");
}

TEST(UEFGzip, LargerThanTheTapeCapIsRefused) {
  TBytes aFile = Gzip(TBytes(zelto::kMaxInflatedTapeSize + 1, 0));
  const TBytes aBefore = aFile;
  std::string strError;
  EXPECT_FALSE(zelto::UnpackIfGzip(aFile, strError));
  EXPECT_EQ(strError, "The gzip-compressed data unpacks to more than 16 MiB, more than a tape image holds.");
  EXPECT_EQ(aFile, aBefore);
}

TEST(UEFGzip, DamagedOrIncompleteDataIsRefused) {
  const TBytes aGzip = Gzip(kTape);
  // A gzip member ends in an 8-byte trailer, so cutting 20 bytes also takes away some compressed
  // data.
  TBytes aCut(aGzip.begin(), aGzip.end() - 20);
  TBytes aFlipped = aGzip;
  // The trailer is four CRC bytes followed by four length bytes; the sixth byte from the end
  // belongs to the CRC.
  aFlipped[aFlipped.size() - 6] ^= 0xFF;  // the stored CRC no longer matches
  TBytes aBadMethod = aGzip;
  // Byte 2 of the header names the compression method, and gzip defines only 8, deflate.
  aBadMethod[2] = 7;
  const struct {
    TBytes aData;
    std::string strError;
  } aCases[] = {
      {aCut, "The gzip-compressed data is incomplete."},
      {TBytes{0x1F, 0x8B}, "The gzip-compressed data is incomplete."},
      {aFlipped, "The gzip-compressed data is damaged (incorrect data check)."},
      {aBadMethod, "The gzip-compressed data is damaged (unknown compression method)."},
  };
  for (const auto& c : aCases) {
    TBytes aFile = c.aData;
    std::string strError;
    EXPECT_FALSE(zelto::UnpackIfGzip(aFile, strError));
    EXPECT_EQ(strError, c.strError);
    EXPECT_EQ(aFile, c.aData);
  }
}
