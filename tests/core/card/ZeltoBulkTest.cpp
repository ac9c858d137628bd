// Object data of a bulk transfer goes to the card in aligned pieces of 4 MiB,
// whatever the cache size, and long reads skip the cache window.

#include <gtest/gtest.h>

#include <vector>

#include "fakes/CardFixture.h"

namespace {

constexpr std::uint32_t kPiece = TZelto::kBulkPieceSize;

std::vector<std::uint8_t> Pattern(std::uint32_t intSize, std::uint8_t intSeed) {
  std::vector<std::uint8_t> a(intSize);
  for (std::uint32_t i = 0; i < intSize; ++i) a[i] = static_cast<std::uint8_t>(i * 7 + intSeed + i / 4093);
  return a;
}

struct TBulkObject {
  const char* pName;
  std::uint32_t intSize;
};

// Objects whose data crosses piece boundaries at odd places, and end inside sectors.
const TBulkObject kObjects[] = {{"FIVE", 5 * 1024 * 1024 + 700},
                                {"ONE", 1},
                                {"THREE", 3 * 1024 * 1024},
                                {"NINE", 9 * 1024 * 1024 + 513},
                                {"SMALL", 4095}};

// Adds kObjects in one bulk transfer; the entries as placed.
std::vector<TRZelto_CatalogueEntry> AddInBulk(TZelto& z) {
  std::vector<TRZelto_CatalogueEntry> aPlaced;
  EXPECT_TRUE(z.StartBulktransfer());
  for (std::size_t i = 0; i < std::size(kObjects); ++i) {
    TRZelto_CatalogueEntry r = MakeEntry(2, 0, kObjects[i].pName, kObjects[i].intSize);
    const auto aData = Pattern(kObjects[i].intSize, static_cast<std::uint8_t>(i));
    EXPECT_TRUE(z.AddObjectToZelto(&r, aData.data(), false)) << kObjects[i].pName;
    aPlaced.push_back(r);
  }
  z.StopBulktransfer();
  return aPlaced;
}

TEST(ZeltoBulk, ObjectsCrossingPiecesReachTheCardByteForByteInAlignedPieces) {
  for (const std::uint32_t intCache : {512u, 262144u, 16u * 1024 * 1024}) {
    SCOPED_TRACE("cache " + std::to_string(intCache));
    TCardFixture f(32 * 1024 * 1024, intCache);
    TZelto& z = f.Formatted();
    f.pCard->aWriteLog.clear();
    const auto aPlaced = AddInBulk(z);
    ASSERT_TRUE(z.FlushMMCDevice(true));
    EXPECT_TRUE(f.rMessages.aShown.empty());

    // Every object write stays inside one piece; whole pieces go in one write each.
    std::size_t intWholePieces = 0;
    for (const auto& [intAt, intCount] : f.pCard->aWriteLog) {
      if (intAt < 1024 * 1024) continue;  // header and catalogue
      EXPECT_EQ(intAt / kPiece, (intAt + intCount - 1) / kPiece) << intAt << "+" << intCount;
      EXPECT_EQ(intAt % 512, 0u);
      EXPECT_EQ(intCount % 512, 0u);
      if (intCount == kPiece) ++intWholePieces;
    }
    EXPECT_GE(intWholePieces, 1u);  // NINE covers at least one whole piece

    // The card, reloaded after a power cut, holds each object's bytes and zeros up to its sector end.
    f.pCard->PowerCut();
    TZelto& z2 = f.Open();
    ASSERT_EQ(z2.aCatalogue().size(), std::size(kObjects));
    for (std::size_t i = 0; i < std::size(kObjects); ++i) {
      const TRZelto_CatalogueEntry& r = aPlaced[i];
      auto aExpected = Pattern(kObjects[i].intSize, static_cast<std::uint8_t>(i));
      aExpected.resize(r.intSizeInBytes, 0);
      EXPECT_EQ(f.pCard->Bytes(r.intMMCAddress, r.intSizeInBytes), aExpected) << kObjects[i].pName;
      std::vector<std::uint8_t> aRead(r.intSizeInBytes);
      ASSERT_TRUE(z2.ReadMMC(aRead.data(), r.intMMCAddress, r.intSizeInBytes));
      EXPECT_EQ(aRead, aExpected) << kObjects[i].pName;
    }
  }
}

TEST(ZeltoBulk, AFailedWriteInsideAPieceIsReportedAndLosesNothing) {
  TCardFixture clean(32 * 1024 * 1024);
  clean.Formatted();
  const int intWritesBefore = clean.pCard->intWrites;
  AddInBulk(*clean.pZelto);
  ASSERT_TRUE(clean.pZelto->FlushMMCDevice(true));
  const int intObjectWrites = clean.pCard->intWrites - intWritesBefore;
  ASSERT_GE(intObjectWrites, 6);

  for (const int n : {2, 3, intObjectWrites / 2}) {
    SCOPED_TRACE("failing write " + std::to_string(n));
    TCardFixture f(32 * 1024 * 1024);
    TZelto& z = f.Formatted();
    TRZelto_CatalogueEntry rKept = MakeEntry(2, 0, "KEPT", 10000);
    const auto aKept = Pattern(10000, 99);
    ASSERT_TRUE(z.AddObjectToZelto(&rKept, aKept.data(), false));
    ASSERT_TRUE(z.FlushMMCDevice(true));
    f.pCard->intFailWriteAt = f.pCard->intWrites + n;

    bool lAllAdded = z.StartBulktransfer();
    for (std::size_t i = 0; i < std::size(kObjects); ++i) {
      TRZelto_CatalogueEntry r = MakeEntry(2, 0, kObjects[i].pName, kObjects[i].intSize);
      const auto aData = Pattern(kObjects[i].intSize, static_cast<std::uint8_t>(i));
      lAllAdded = z.AddObjectToZelto(&r, aData.data(), false) && lAllAdded;
    }
    z.StopBulktransfer();
    const bool lFlushed = z.FlushMMCDevice(true);
    EXPECT_FALSE(lAllAdded && lFlushed);
    EXPECT_EQ(f.rMessages.Texts(),
              std::vector<std::string>{"Error - Could not write to device 'memcard'\nInput/output error"});

    // Whatever the card lists after a power cut is whole: the earlier object, and any
    // object whose bytes all reached it.
    f.pCard->PowerCut();
    TZelto& z2 = f.Open();
    ASSERT_TRUE(z2.lValidZelto());
    ASSERT_FALSE(z2.aCatalogue().empty());
    for (const PRZelto_CatalogueEntry p : z2.aCatalogue()) {
      const std::string strName = zelto::EntryName(*p);
      std::vector<std::uint8_t> aExpected;
      if (strName == "KEPT") aExpected = aKept;
      for (std::size_t i = 0; i < std::size(kObjects); ++i)
        if (strName == kObjects[i].pName) aExpected = Pattern(kObjects[i].intSize, static_cast<std::uint8_t>(i));
      ASSERT_FALSE(aExpected.empty()) << strName;
      EXPECT_EQ(f.pCard->Bytes(p->intMMCAddress, aExpected.size()), aExpected) << strName;
    }
  }
}

TEST(ZeltoBulk, ALongReadSeesBytesStillHeldForTheCard) {
  TCardFixture f(16 * 1024 * 1024, 4096);
  TZelto& z = f.Formatted();
  ASSERT_TRUE(z.StartBulktransfer());
  TRZelto_CatalogueEntry r = MakeEntry(2, 0, "HELD", 6 * 1024 * 1024 + 3);
  const auto aData = Pattern(r.intSizeInBytes, 5);
  ASSERT_TRUE(z.AddObjectToZelto(&r, aData.data(), false));
  // Part of the object is still in the piece; both a long and a short read must see it.
  std::vector<std::uint8_t> aLong(aData.size());
  ASSERT_TRUE(z.ReadMMC(aLong.data(), r.intMMCAddress, static_cast<std::uint32_t>(aLong.size())));
  EXPECT_EQ(aLong, aData);
  std::vector<std::uint8_t> aShort(100);
  ASSERT_TRUE(z.ReadMMC(aShort.data(), r.intMMCAddress + aData.size() - 100, 100));
  EXPECT_EQ(aShort, std::vector<std::uint8_t>(aData.end() - 100, aData.end()));
  z.StopBulktransfer();
  EXPECT_TRUE(f.rMessages.aShown.empty());
}

}  // namespace
