// zelto squash and zelto expand on a card image.

#include <algorithm>

#include "CliTestSupport.h"
#include "commands/CommandFixtures.h"

using namespace cmdfix;

namespace {

using TLines = std::vector<std::string>;

class SquashExpandCommandsTest : public TCliTest {
 protected:
  void SetUp() override {
    TCliTest::SetUp();
    MakeCard("card.img", "1M");  // objects stack down from 0xFE000
    WriteSettings("[General]\nMMCDrive=card.img\n");
  }
  void Put(const std::vector<TRCardObject>& aObjects) const { PutOnCardImage(Path("card.img").string(), aObjects); }
  TBytes Get(const std::string& strName) const {
    const TRRun r = Run({"get", "-o", "-", strName});
    EXPECT_EQ(r.intExit, 0) << r.strErr;
    return TBytes(r.strOut.begin(), r.strOut.end());
  }
};

TEST_F(SquashExpandCommandsTest, SquashAndExpandPrintTheNewEntriesAndRewriteTheBytes) {
  const TBytes aSide = DFSSide(800, 204800, 0x12F, "ELITE");
  Put({{3, 1, "ELITE", aSide}, {3, 1, "OTHER", DFSSide(800, 204800, 0x20, "OTHER")}});
  // ELITE at 0xCC000, OTHER at 0x99E00. Space freed within a run is not reused before
  // the catalogue that frees it is on the card: ELITE's copy goes below both, and
  // OTHER's below that, not into ELITE's old place.

  TRRun r = Run({"squash", "elite", "OTHER"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(r.strErr, "");
  EXPECT_EQ(r.OutLines(), (TLines{" 3  1 00013000 00086C00 ELITE", " 3  1 00002200 00084800 OTHER"}));
  TBytes aSquashed(aSide.begin(), aSide.begin() + 0x13000);
  aSquashed[263] = 0x30;
  aSquashed[262] = static_cast<std::uint8_t>((aSquashed[262] & 0xFC) | 1);
  EXPECT_TRUE(SameBytes(Get("ELITE"), aSquashed));

  r = Run({"expand", "ELITE"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(r.OutLines(), TLines{" 3  1 00032000 000CC000 ELITE"});  // back into its old place, an exact fit
  TBytes aExpanded = Resized(aSquashed, 204800);
  aExpanded[263] = 0x20;
  aExpanded[262] = static_cast<std::uint8_t>((aExpanded[262] & 0xFC) | 3);
  EXPECT_TRUE(SameBytes(Get("ELITE"), aExpanded));
}

TEST_F(SquashExpandCommandsTest, NothingChangesUnlessEveryNameIsADFSDiscImage) {
  Put({{3, 1, "DISC", DFSSide(800, 204800, 0x12F)}, {2, 0, "TOOL", cmdfix::Pattern(100, 1)}});
  const TBytes aCard = ReadFile("card.img");

  TRRun r = Run({"squash", "DISC", "TOOL"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strOut, "");
  EXPECT_EQ(r.strErr, "The object 'TOOL' is not a DFS disc image.\n");

  r = Run({"expand", "DISC", "NOSUCH"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strErr, "No object is named 'NOSUCH'.\n");
  EXPECT_TRUE(ReadFile("card.img") == aCard);

  EXPECT_EQ(Run({"squash"}).intExit, 2);
}

TEST_F(SquashExpandCommandsTest, AnImageThatDoesNotFitIsLeftWhereItWasWithTheMessage) {
  Put({{3, 1, "HALF", DFSSide(400, 102400, 0x100)}, {2, 0, "FILLER", cmdfix::Pattern(800000, 1)}});
  const TBytes aCard = ReadFile("card.img");

  const TRRun r = Run({"expand", "HALF"});

  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strOut, "");
  EXPECT_EQ(r.strErr, "Could not expand 'HALF' - not enough contigous free space or Zelto is full!\n");
  EXPECT_TRUE(ReadFile("card.img") == aCard);
}

TEST_F(SquashExpandCommandsTest, AnImageWithoutADFSCatalogueIsNamed) {
  Put({{3, 1, "JUNK", cmdfix::Pattern(4096, 0x90)}});
  const TRRun r = Run({"squash", "JUNK"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strErr, "The object 'JUNK' holds no readable DFS catalogue and was left as it is.\n");
}

TEST_F(SquashExpandCommandsTest, ADiscOfTwoSidesKeepsBothWhenExpandedOrSquashed) {
  const TBytes aSideA = DFSSide(800, 204800, 0x12F, "A");
  const TBytes aSideB = DFSSide(800, 204800, 0x20, "B");
  const TBytes aTwo = fixtures::Concat({aSideA, aSideB});
  Put({{3, 1, "TWO", aTwo}});
  TRRun r = Run({"expand", "TWO"});
  EXPECT_EQ(r.intExit, 0);
  EXPECT_EQ(r.strErr, "The disc 'TWO' was expanded already: nothing changed.\n");
  EXPECT_TRUE(SameBytes(Get("TWO"), aTwo));

  // Each side is cut after its own last used sector.
  EXPECT_EQ(Run({"squash", "TWO"}).intExit, 0);
  const TBytes aSquashed = Get("TWO");
  ASSERT_EQ(aSquashed.size(), (0x130u + 0x21u + 1u) * 256);  // rounded up to whole card sectors
  EXPECT_TRUE(std::equal(aSideA.begin() + 264, aSideA.begin() + 0x13000, aSquashed.begin() + 264));
  EXPECT_TRUE(std::equal(aSideB.begin() + 264, aSideB.begin() + 0x2100, aSquashed.begin() + 0x13000 + 264));
  TLines aLines = Run({"cat", "TWO"}).OutLines();
  EXPECT_EQ(aLines[0], ":0.A");
  EXPECT_EQ(aLines[2], "Sectors: 130/130");
  EXPECT_NE(std::find(aLines.begin(), aLines.end(), ":2.B"), aLines.end());

  // Expanded again, each side is a full side once more, its files where they were.
  EXPECT_EQ(Run({"expand", "TWO"}).intExit, 0);
  const TBytes aExpanded = Get("TWO");
  ASSERT_EQ(aExpanded.size(), 409600u);
  EXPECT_TRUE(std::equal(aSideA.begin() + 264, aSideA.begin() + 0x13000, aExpanded.begin() + 264));
  EXPECT_TRUE(std::equal(aSideB.begin() + 264, aSideB.begin() + 0x2100, aExpanded.begin() + 204800 + 264));
  aLines = Run({"cat", "TWO"}).OutLines();
  EXPECT_EQ(aLines[2], "Sectors: 130/320");
}

}  // namespace
