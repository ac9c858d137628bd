// What real disc and tape images become on the card: discs whose catalogue says 0
// sectors, files that only look like discs, discs of two 40-track sides, and tapes
// with data the card's tape blocks cannot hold.

#include <gtest/gtest.h>

#include "add/AddFixtures.h"
#include "core/add/FileAnalysis.h"
#include "core/add/ImportObjects.h"
#include "core/formats/DFSSides.h"
#include "fakes/CardFixture.h"
#include "fakes/FakeProgress.h"

using namespace addfixtures;

namespace {

struct RealImagesImport : ::testing::Test {
  TTempFolder rFolder;
  TCardFixture rCard;
  TZelto* pZelto = nullptr;
  TAddList aList;

  // Analysed hands out references into the list: it must not move its records.
  void SetUp() override {
    pZelto = &rCard.Formatted();
    aList.reserve(16);
  }

  TRZelto_RawCatalogueEntry& Analysed(const std::string& strName, const TBytes& aBytes) {
    TRZelto_RawCatalogueEntry r = zelto::NewRawEntry(rFolder.Write(strName, aBytes));
    EXPECT_TRUE(zelto::AnalyzeFile(r, rCard.rSettings, rCard.rMessages)) << strName;
    aList.push_back(r);
    return aList.back();
  }
  void Import() {
    TFakeProgress rProgress;
    EXPECT_EQ(zelto::ImportObjects(*pZelto, aList, rCard.rSettings, rCard.rMessages, rProgress).intAdded,
              aList.size());
  }
  TBytes CardBytes(const TRZelto_RawCatalogueEntry& r) const {
    for (PRZelto_CatalogueEntry p : pZelto->aCatalogue()) {
      if (zelto::EntryName(*p) != zelto::EntryName(r.rZeltoCatEntry)) continue;
      TBytes a(p->intSizeInBytes);
      EXPECT_TRUE(pZelto->ReadMMC(a.data(), p->intMMCAddress, p->intSizeInBytes));
      return a;
    }
    return {};
  }
};

std::uint16_t SectorsAt(const TBytes& a, std::size_t intOffset) {
  return static_cast<std::uint16_t>(((a[intOffset + 262] & 3) << 8) | a[intOffset + 263]);
}

TEST_F(RealImagesImport, ADiscWhoseCatalogueSaysZeroSectorsGoesOnTheCardAsADisc) {
  // One file on sectors 2 to 9, the count left at 0 by the tool that built the disc.
  const TBytes aWhole = DFSSide("ZERO", 0, 204800, 9);
  const TBytes aSmall = DFSSide("SMALL", 0, 2560, 9);
  TRZelto_RawCatalogueEntry& rWhole = Analysed("whole.ssd", aWhole);
  TRZelto_RawCatalogueEntry& rSmall = Analysed("small.img", aSmall);
  for (const TRZelto_RawCatalogueEntry* p : {&rWhole, &rSmall}) {
    EXPECT_EQ(p->rZeltoCatEntry.intObjectMaintype, 3);
    EXPECT_EQ(p->rZeltoCatEntry.intObjectSubtype, 1);
  }
  EXPECT_FALSE(rWhole.lSquashed);
  EXPECT_TRUE(rSmall.lSquashed);
  Import();

  TBytes aExpected = aWhole;
  aExpected[263] = 0x20;
  aExpected[262] = 0x03;
  EXPECT_EQ(CardBytes(aList[0]), aExpected);
  EXPECT_EQ(aList[0].intMendedSectorCount, 800);
  aExpected = aSmall;
  aExpected[263] = 10;  // the last used sector + 1
  EXPECT_EQ(CardBytes(aList[1]), aExpected);
  EXPECT_EQ(aList[1].intMendedSectorCount, 10);
}

// A file not named as a disc image is squashed only when nothing but filler is cut.
TEST_F(RealImagesImport, AFileThatOnlyLooksLikeADiscIsAToolWhole) {
  const TBytes aData = DFSSide("DATA", 4, 40000, 3);  // a catalogue, then 38976 bytes of data
  TBytes aPadded = DFSSide("PADDED", 4, 1024, 3);
  aPadded.resize(40000, 0);
  const TRZelto_RawCatalogueEntry& rData = Analysed("data.bin", aData);
  const TRZelto_RawCatalogueEntry& rNamed = Analysed("data.ssd", aData);
  const TRZelto_RawCatalogueEntry& rPadded = Analysed("padded.bin", aPadded);

  EXPECT_EQ(rData.rZeltoCatEntry.intObjectMaintype, 2);
  EXPECT_TRUE(rData.lLooksLikeDisc);
  EXPECT_EQ(zelto::EntryName(rData.rZeltoCatEntry), "data.bin");
  EXPECT_EQ(rNamed.rZeltoCatEntry.intObjectMaintype, 3);
  EXPECT_FALSE(rNamed.lLooksLikeDisc);
  EXPECT_EQ(rPadded.rZeltoCatEntry.intObjectMaintype, 3);
  Import();
  const TBytes aTool = CardBytes(aList[0]);
  ASSERT_GE(aTool.size(), aData.size());
  EXPECT_TRUE(std::equal(aData.begin(), aData.end(), aTool.begin()));  // whole
  EXPECT_EQ(CardBytes(aList[1]).size(), 1024u);
  EXPECT_EQ(CardBytes(aList[2]), TBytes(aPadded.begin(), aPadded.begin() + 1024));
}

TEST_F(RealImagesImport, ATwoSided40TrackDiscIsStoredSideAfterSideEachSquashed) {
  const TBytes aSide0 = DFSSide("SIDE0", 400, 102400, 0x20);
  const TBytes aSide1 = DFSSide("SIDE1", 400, 102400, 0x30);
  TRZelto_RawCatalogueEntry& r = Analysed("two.dsd", InterleaveDSD(aSide0, aSide1));
  EXPECT_TRUE(r.lSquashed);  // its sides are not full 80-track sides
  EXPECT_EQ(r.intDiscSides, 2);
  Import();
  const TBytes aCard = CardBytes(aList[0]);
  ASSERT_EQ(aCard.size(), 0x52u * 256);
  EXPECT_EQ(aList[0].DiscForm, TDiscForm::SidesSquashed);
  EXPECT_EQ(zelto::DFSObjectSides(aCard).size(), 2u);
  EXPECT_EQ(SectorsAt(aCard, 0), 0x21);
  EXPECT_EQ(SectorsAt(aCard, 0x2100), 0x31);
  EXPECT_TRUE(std::equal(aSide1.begin() + 264, aSide1.begin() + 0x3100, aCard.begin() + 0x2100 + 264));
}

// A protected tape: chunks of a loader's own data lie between the standard blocks.
TEST_F(RealImagesImport, TapeDataTheCardCannotHoldIsCounted) {
  const TBytes aBlock = TapeBlock("GAME", 100);
  TBytes aUEF = UEFFile("Protected", {aBlock});
  PutChunk(aUEF, 0x0100, {0xAA});                          // a file's start marker: no data
  PutChunk(aUEF, 0x0100, {0xDC});                          // a lone byte behind a block: no data
  PutChunk(aUEF, 0x0100, TBytes(50, 0x55));                // a loader's own bytes
  PutChunk(aUEF, 0x0104, {7, 'N', 1, 1, 2, 3, 4});         // 7-bit data
  PutChunk(aUEF, 0x0100, Joined({aBlock, TBytes(9, 0)}));  // a block with bytes behind it
  TRZelto_RawCatalogueEntry& r = Analysed("protected.uef", aUEF);
  EXPECT_EQ(r.rZeltoCatEntry.intObjectSubtype, 3);
  Import();
  EXPECT_EQ(aList[0].intTapeChunksLeftOut, 3u);
  EXPECT_EQ(aList[0].intTapeBytesLeftOut, 50u + 7u + 9u);
  const TBytes aCard = CardBytes(aList[0]);
  const TBytes aBlocks = Joined({aBlock, aBlock});
  ASSERT_GE(aCard.size(), aBlocks.size());
  EXPECT_TRUE(std::equal(aBlocks.begin(), aBlocks.end(), aCard.begin()));
}

}  // namespace
