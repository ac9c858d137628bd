/*
 * Checks the conversion of DFS disc objects on a card between full sides of 204800 bytes and
 * squashed sides that end after their last used sector. Run hands a selection of catalogue
 * pointers to ConvertDiscObjects and gets back an outcome by position. A conversion updates the
 * record behind the pointer in place, so tests read the same pointer afterwards and copy the
 * record beforehand where it must not change. Some reload the card to see that the written bytes
 * and catalogue agree with this. Others let the card fill up, fail or be damaged, or cancel the
 * run, and check what is kept.
 */
#include "core/commands/SquashExpand.h"

#include <gtest/gtest.h>

#include <cstring>

#include "commands/CommandFixtures.h"
#include "fakes/FakeProgress.h"

using namespace cmdfix;
using Outcome = TDiscConversionOutcome;

namespace {

// 800 sectors of 256 bytes.
constexpr std::uint32_t kFull = 204800;

class SquashExpandTest : public ::testing::Test {
 protected:
  // Always uses the fixture's progress; the test that cancels calls ConvertDiscObjects itself with
  // a progress of its own.
  TRDiscConversionRun Run(const std::vector<PRZelto_CatalogueEntry>& aSelection, TDiscConversion conversion) {
    return ConvertDiscObjects(*fix.pZelto, aSelection, conversion, progress, fix.rMessages);
  }
  // Flushes and reloads the card, as the next start of the program would see it.
  TZelto& Reloaded() {
    // Without the flush, changes still held in memory would be missing after the reopening. Look
    // entries up again in the returned TZelto, as the tests do with Find, and do not go on with
    // pointers taken before.
    fix.pZelto->FlushMMCDevice();
    return fix.Open();
  }
  // Compares with case, so "ELITE" and "elite" are two different objects. Gives the first match in
  // catalogue order, or null if there is none.
  const TRZelto_CatalogueEntry* Find(TZelto& z, const std::string& strName) {
    for (auto* p : z.aCatalogue())
      if (zelto::EntryName(*p) == strName) return p;
    return nullptr;
  }

  TCardFixture fix;
  TFakeProgress progress;
};

TEST_F(SquashExpandTest, SquashCutsAFullSideAfterItsLastUsedSectorAndFreesTheRest) {
  TZelto& z = fix.Formatted();
  // The last used sector is 0x12F, so 0x130 = 304 sectors have to stay: 304 * 256 = 77824 of the
  // 204800 bytes.
  const TBytes aSide = DFSSide(800, kFull, 0x12F);
  PRZelto_CatalogueEntry p = Put(z, 3, 1, "ELITE", aSide);
  ASSERT_NE(p, nullptr);
  const std::int64_t intUsedBefore = z.intTotalUsed();

  const TRDiscConversionRun r = Run({p}, TDiscConversion::Squash);

  EXPECT_EQ(r.aOutcomes, std::vector<Outcome>{Outcome::Converted});
  EXPECT_EQ(r.intConverted, 1u);
  EXPECT_FALSE(r.lCancelled);
  EXPECT_EQ(p->intSizeInBytes, 77824u);  // the same record now describes the new place
  EXPECT_TRUE(zelto::IsSquashedDFS(*p));
  // The old place must be given back, not just a shorter copy written: the used space falls by
  // 204800 - 77824 = 126976 bytes.
  EXPECT_EQ(z.intTotalUsed(), intUsedBefore - (kFull - 77824));
  TBytes aExpected(aSide.begin(), aSide.begin() + 77824);
  // The side's own catalogue has to state the new length. Byte 263 holds the low eight bits of the
  // sector count and the two lowest bits of byte 262 hold the high ones, so 0x130 becomes 0x30 and
  // 1. The mask 0xFC keeps the other bits of byte 262.
  aExpected[263] = 0x30;
  aExpected[262] = static_cast<std::uint8_t>((aExpected[262] & 0xFC) | 1);
  EXPECT_TRUE(SameBytes(ObjectBytes(z, *p), aExpected));
  EXPECT_TRUE(fix.rMessages.aShown.empty());
  EXPECT_EQ(progress.aStarts, std::vector<std::string>{"Squashing DFS-object"});
  EXPECT_EQ(progress.aExtra, std::vector<std::string>{"Object: ELITE"});
  EXPECT_EQ(progress.intFinishes, 1);

  TZelto& z2 = Reloaded();
  const auto* pAfter = Find(z2, "ELITE");
  ASSERT_NE(pAfter, nullptr);
  EXPECT_EQ(pAfter->intSizeInBytes, 77824u);
  EXPECT_TRUE(SameBytes(ObjectBytes(z2, *pAfter), aExpected));
  // The card's free space is the rest: one object of the new size.
  EXPECT_EQ(z2.aCatalogue().size(), 1u);
}

TEST_F(SquashExpandTest, ExpandPadsASquashedSideWithZerosToAFullSide) {
  TZelto& z = fix.Formatted();
  const TBytes aSide = DFSSide(400, 102400, 0x100);
  PRZelto_CatalogueEntry p = Put(z, 3, 1, "HALF", aSide);
  ASSERT_NE(p, nullptr);

  const TRDiscConversionRun r = Run({p}, TDiscConversion::Expand);

  EXPECT_EQ(r.aOutcomes, std::vector<Outcome>{Outcome::Converted});
  EXPECT_EQ(p->intSizeInBytes, kFull);
  TBytes aExpected = Resized(aSide, kFull);
  // 800 sectors are 0x320, which gives 0x20 here and 3 in the two low bits of byte 262. Padding
  // alone would leave a catalogue that still speaks of 400 sectors.
  aExpected[263] = 0x20;
  aExpected[262] = static_cast<std::uint8_t>((aExpected[262] & 0xFC) | 3);
  TZelto& z2 = Reloaded();
  const auto* pAfter = Find(z2, "HALF");
  ASSERT_NE(pAfter, nullptr);
  EXPECT_TRUE(SameBytes(ObjectBytes(z2, *pAfter), aExpected));
  EXPECT_EQ(progress.aStarts, std::vector<std::string>{"Expanding DFS-object"});
}

TEST_F(SquashExpandTest, OnlyDFSImagesOfAMixedSelectionAreConvertedWithTheirShareOfProgress) {
  TZelto& z = fix.Formatted();
  PRZelto_CatalogueEntry pTool = Put(z, 2, 0, "TOOL", Pattern(3000, 1));
  // Holds the bytes of a DFS side on purpose: it must be skipped for its subtype 2, whatever its
  // content looks like.
  PRZelto_CatalogueEntry pADFS = Put(z, 3, 2, "ADFS", DFSSide(800, kFull, 0x12F));
  PRZelto_CatalogueEntry pA = Put(z, 3, 1, "A", DFSSide(800, kFull, 0x12F));
  PRZelto_CatalogueEntry pB = Put(z, 3, 1, "B", DFSSide(800, kFull, 0x50));
  // Copies by value, as comparing through the pointers would compare a record with itself.
  const TRZelto_CatalogueEntry rTool = *pTool, rADFS = *pADFS;

  const TRDiscConversionRun r = Run({pTool, pADFS, nullptr, pA, pB}, TDiscConversion::Squash);

  EXPECT_EQ(r.aOutcomes, (std::vector<Outcome>{Outcome::Skipped, Outcome::Skipped, Outcome::Skipped, Outcome::Converted,
                                               Outcome::Converted}));
  // Progress follows the position in the whole selection, not the number of discs: A is the fourth
  // of five, 80 %, and B the fifth, 100 %. The three skipped positions report nothing.
  EXPECT_EQ(progress.aValues, (std::vector<float>{80, 100}));
  EXPECT_EQ(progress.aExtra, (std::vector<std::string>{"Object: A", "Object: B"}));
  EXPECT_TRUE(SameEntry(*pTool, rTool));
  EXPECT_TRUE(SameEntry(*pADFS, rADFS));
  EXPECT_EQ(pA->intSizeInBytes, 0x130u * 256);
  EXPECT_EQ(pB->intSizeInBytes, 0x51u * 256 + 256);  // 0x51 sectors, rounded up to whole card sectors
}

TEST_F(SquashExpandTest, ProgressOfTheThirdAndFourthOfFourNodes) {
  TZelto& z = fix.Formatted();
  PRZelto_CatalogueEntry pTool = Put(z, 2, 0, "TOOL", Pattern(512, 1));
  PRZelto_CatalogueEntry pADFS = Put(z, 3, 2, "ADFS", Pattern(512, 2));
  PRZelto_CatalogueEntry pA = Put(z, 3, 1, "A", DFSSide(800, kFull, 0x12F));
  PRZelto_CatalogueEntry pB = Put(z, 3, 1, "B", DFSSide(800, kFull, 0x12F));
  Run({pTool, pADFS, pA, pB}, TDiscConversion::Squash);
  // The two skipped objects count in the total, so the discs report 3 / 4 and 4 / 4 and not 50 and
  // 100.
  EXPECT_EQ(progress.aValues, (std::vector<float>{75, 100}));
}

TEST_F(SquashExpandTest, ProgressRoundsHalvesToTheEvenPercent) {
  TZelto& z = fix.Formatted();
  // The null entries are skipped but make the total eight, which puts the first and third position
  // exactly between two percents.
  std::vector<PRZelto_CatalogueEntry> aSelection(8, nullptr);
  aSelection[0] = Put(z, 3, 1, "A", DFSSide(800, kFull, 0x12F));  // 12.5 %
  aSelection[2] = Put(z, 3, 1, "B", DFSSide(800, kFull, 0x12F));  // 37.5 %
  Run(aSelection, TDiscConversion::Squash);
  // 12.5 goes down to 12 and 37.5 up to 38. Rounding halves upwards would give 13 and 38, so the
  // first value is the one that tells the two rules apart.
  EXPECT_EQ(progress.aValues, (std::vector<float>{12, 38}));
}

TEST_F(SquashExpandTest, ExpandWithoutRoomKeepsTheObjectAndItsEntryAndSaysSo) {
  fix.pCard = std::make_shared<TMemoryCard>(512 * 1024);
  TZelto& z = fix.Formatted();
  const TBytes aSide = DFSSide(400, 102400, 0x100);
  PRZelto_CatalogueEntry p = Put(z, 3, 1, "Big game", aSide);
  // A 512 KiB card has 524288 - 8192 = 516096 usable bytes. The side takes 102400 and the filler,
  // rounded up, 250368. At most 163328 stay free, less than the 204800 of a full side.
  ASSERT_NE(Put(z, 2, 0, "FILLER", Pattern(250000, 3)), nullptr);
  const TRZelto_CatalogueEntry rBefore = *p;

  const TRDiscConversionRun r = Run({p}, TDiscConversion::Expand);

  EXPECT_EQ(r.aOutcomes, std::vector<Outcome>{Outcome::NoRoom});
  EXPECT_EQ(r.intConverted, 0u);
  EXPECT_EQ(
      fix.rMessages.Texts(),
      std::vector<std::string>{"Could not expand 'Big game' - not enough contigous free space or Zelto is full!"});
  EXPECT_EQ(fix.rMessages.aShown[0].kind, TMsgKind::Error);
  // A failed conversion must leave both the record and the bytes it points to as they were, or the
  // disc would be lost for lack of room.
  EXPECT_TRUE(SameEntry(*p, rBefore));
  EXPECT_TRUE(SameBytes(ObjectBytes(z, *p), aSide));
}

TEST_F(SquashExpandTest, ManyDiscsWithoutRoomAreNamedInOneMessageAfterTheRun) {
  fix.pCard = std::make_shared<TMemoryCard>(512 * 1024);
  TZelto& z = fix.Formatted();
  std::vector<PRZelto_CatalogueEntry> aSelection;
  for (const char* strName : {"D1", "D2", "D3", "D4", "D5", "D6", "D7"})
    aSelection.push_back(Put(z, 3, 1, strName, DFSSide(10, 2560, 4)));
  // The seven discs take 7 * 2560 = 17920 bytes and the filler 250368, so at most 247808 of 516096
  // are free. That is room for one full side of 204800, and what remains is far too little for a
  // second.
  ASSERT_NE(Put(z, 2, 0, "FILLER", Pattern(250000, 3)), nullptr);
  aSelection.insert(aSelection.begin() + 1, nullptr);  // a group node: no disc

  const TRDiscConversionRun r = Run(aSelection, TDiscConversion::Expand);

  // The first still finds room; the six that follow are named after the run.
  EXPECT_EQ(r.intConverted, 1u);
  EXPECT_EQ(progress.intFinishes, 1);
  // Five names are written out and the sixth, D7, is only counted. The null node is neither a disc
  // nor a failure, hence 6 of 7 although the selection has eight positions. A single disc without
  // room gets its own text, as in the test before.
  EXPECT_EQ(fix.rMessages.Texts(),
            std::vector<std::string>{"6 of 7 discs could not be expanded: not enough contiguous free space\n\n"
                                     "D2\nD3\nD4\nD5\nD6\n... and 1 more"});
  EXPECT_EQ(fix.rMessages.aShown[0].kind, TMsgKind::Error);
}

TEST_F(SquashExpandTest, SquashMessageWhenTheCardCannotTakeTheCopy) {
  // 512 KiB card: a full side and a filler leave less than the squashed copy needs.
  fix.pCard = std::make_shared<TMemoryCard>(512 * 1024);
  TZelto& z = fix.Formatted();
  // With 0x31F = 799 as last used sector nothing can be cut: the squashed copy needs all 800
  // sectors, 204800 bytes.
  PRZelto_CatalogueEntry p = Put(z, 3, 1, "X", DFSSide(800, kFull, 0x31F));
  // The filler comes to 109248 bytes, which the card rounds up to 109568. Next to the full side at
  // most 516096 - 204800 - 109568 = 201728 bytes stay free, 3072 too few for the copy.
  ASSERT_NE(Put(z, 2, 0, "FILLER", Pattern(516096 - 1024 - 205312 - 512 - 200000, 3)), nullptr);
  Run({p}, TDiscConversion::Squash);
  EXPECT_EQ(fix.rMessages.Texts(),
            std::vector<std::string>{"Could not squash 'X' - not enough contiguous free space or Zelto is full!"});
  EXPECT_EQ(p->intSizeInBytes, kFull);
}

TEST_F(SquashExpandTest, CancelSeenAtTheSecondOfFiveStillConvertsItAndLeavesTheRest) {
  TZelto& z = fix.Formatted();
  std::vector<PRZelto_CatalogueEntry> aSelection;
  for (int k = 0; k < 5; ++k) aSelection.push_back(Put(z, 3, 1, "D" + std::to_string(k), DFSSide(800, kFull, 0x12F)));
  // Records are copied before the run, because a conversion writes to the record behind the
  // pointer.
  std::vector<TRZelto_CatalogueEntry> aBefore;
  for (auto* p : aSelection) aBefore.push_back(*p);
  TFakeProgress cancelling(1);  // Cancel pressed during the first update, reported by the second
  const TRDiscConversionRun r = ConvertDiscObjects(z, aSelection, TDiscConversion::Squash, cancelling, fix.rMessages);

  EXPECT_TRUE(r.lCancelled);
  // The disc whose update reports the cancel is still finished, so the run stops between two discs
  // and not within one. NotReached marks the discs behind it and is kept apart from Skipped, which
  // stands for entries that are no DFS disc.
  EXPECT_EQ(r.aOutcomes, (std::vector<Outcome>{Outcome::Converted, Outcome::Converted, Outcome::NotReached,
                                               Outcome::NotReached, Outcome::NotReached}));
  EXPECT_EQ(cancelling.aValues.size(), 2u);
  for (int k = 2; k < 5; ++k) EXPECT_TRUE(SameEntry(*aSelection[k], aBefore[k]));
  // The progress is finished once on a cancelled run too.
  EXPECT_EQ(cancelling.intFinishes, 1);
}

TEST_F(SquashExpandTest, AnImageWithoutADFSCatalogueIsLeftSilently) {
  TZelto& z = fix.Formatted();
  TBytes aJunk = Pattern(kFull, 0x90);  // byte 0 is 0x90: not a title character
  PRZelto_CatalogueEntry p = Put(z, 3, 1, "JUNK", aJunk);
  const TRZelto_CatalogueEntry rBefore = *p;
  const TRDiscConversionRun r = Run({p}, TDiscConversion::Squash);
  EXPECT_EQ(r.aOutcomes, std::vector<Outcome>{Outcome::NotADFSSide});
  // Unlike a disc without room, this one is told by its outcome alone.
  EXPECT_TRUE(fix.rMessages.aShown.empty());
  EXPECT_TRUE(SameEntry(*p, rBefore));
  EXPECT_EQ(progress.aValues.size(), 1u);  // it was a DFS entry, so it had its progress step
}

TEST_F(SquashExpandTest, AnUnreadableObjectIsReportedAndTheNextOneStillConverted) {
  fix.intCacheSize = 4096;  // small window, so reading an object goes to the card
  TZelto& z = fix.Formatted();
  PRZelto_CatalogueEntry pA = Put(z, 3, 1, "A", DFSSide(800, kFull, 0x12F));
  PRZelto_CatalogueEntry pB = Put(z, 3, 1, "B", DFSSide(800, kFull, 0x12F));
  // Writes out what Put may have left pending, so that the read made to fail below belongs to the
  // conversion.
  z.FlushMMCDevice();
  const TRZelto_CatalogueEntry rBefore = *pA;
  // Counted from the reads made so far, so it is the next read that fails. The reads for B work
  // again, which shows that the run goes on behind a failure.
  fix.pCard->intFailReadAt = fix.pCard->intReads + 1;

  const TRDiscConversionRun r = Run({pA, pB}, TDiscConversion::Squash);

  EXPECT_EQ(r.aOutcomes, (std::vector<Outcome>{Outcome::NotReadable, Outcome::Converted}));
  ASSERT_FALSE(fix.rMessages.aShown.empty());
  EXPECT_EQ(fix.rMessages.Texts().back(), "Could not read from Zelto.");
  EXPECT_TRUE(SameEntry(*pA, rBefore));
  EXPECT_EQ(pB->intSizeInBytes, 77824u);
}

TEST_F(SquashExpandTest, SquashingASquashedImageRewritesItElsewhereWithTheSameBytes) {
  TZelto& z = fix.Formatted();
  // Already squashed: the catalogue gives 0x130 sectors and 0x12F is the last one used, so neither
  // the length nor the sector count has to change.
  PRZelto_CatalogueEntry p = Put(z, 3, 1, "S", DFSSide(0x130, 77824, 0x12F));
  const TBytes aBefore = ObjectBytes(z, *p);
  // Taken as a number before the run, since the record itself will hold the new address
  // afterwards.
  const std::uint32_t intOldAddress = p->intMMCAddress;
  Run({p}, TDiscConversion::Squash);
  // The object is written anew even though there is nothing to cut, so squashing again still needs
  // free room for a copy.
  EXPECT_NE(p->intMMCAddress, intOldAddress);
  EXPECT_TRUE(SameBytes(ObjectBytes(z, *p), aBefore));
}

// A side with an odd number of sectors lies on the card rounded up to whole card
// sectors; the extra bytes are not a second side.
TEST_F(SquashExpandTest, TheCardsRoundingBehindASquashedSideIsNotTakenForASide) {
  TZelto& z = fix.Formatted();
  const TBytes aSide = DFSSide(0x131, 0x131 * 256, 0x130);
  PRZelto_CatalogueEntry p = Put(z, 3, 1, "ODD", aSide);
  // 0x131 = 305 sectors are 78080 bytes, which is 152.5 card sectors of 512. The card stores 153
  // of them, 78336 bytes, and so 256 bytes lie behind the side.
  ASSERT_EQ(p->intSizeInBytes, 0x131u * 256 + 256);

  Run({p}, TDiscConversion::Squash);
  // The sector count was right already, so the side stays as it was, with zeros in the 256 bytes
  // behind it.
  EXPECT_TRUE(SameBytes(ObjectBytes(z, *p), Resized(aSide, 0x131 * 256 + 256)));

  Run({p}, TDiscConversion::Expand);
  // One full side. Had the 256 bytes been taken for a second one, the object would have grown to 2
  // * 204800.
  EXPECT_EQ(p->intSizeInBytes, kFull);
  TBytes aExpected = Resized(aSide, kFull);
  aExpected[263] = 0x20;
  aExpected[262] = static_cast<std::uint8_t>((aExpected[262] & 0xFC) | 3);
  EXPECT_TRUE(SameBytes(ObjectBytes(z, *p), aExpected));
}

// Each side of an object of sides is converted on its own; none is lost.
TEST_F(SquashExpandTest, EverySideOfAnObjectOfSidesIsConverted) {
  TZelto& z = fix.Formatted();
  const TBytes aSide0 = DFSSide(800, kFull, 0x12F, "SIDE0");
  const TBytes aSide1 = DFSSide(800, kFull, 0x40, "SIDE2");
  const TBytes aTwoSides = fixtures::Concat({aSide0, aSide1});
  PRZelto_CatalogueEntry p = Put(z, 3, 1, "DOUBLE", aTwoSides);

  // Both sides are full already, so the object keeps its bytes and the user is told that there was
  // nothing to do.
  Run({p}, TDiscConversion::Expand);
  EXPECT_EQ(p->intSizeInBytes, 2 * kFull);
  EXPECT_TRUE(SameBytes(ObjectBytes(z, *p), aTwoSides));
  ASSERT_EQ(fix.rMessages.aShown.size(), 1u);
  EXPECT_EQ(fix.rMessages.aShown[0].strText, "The disc 'DOUBLE' was expanded already: nothing changed.");

  Run({p}, TDiscConversion::Squash);
  // Each side is cut by its own last used sector and gets the count in its own catalogue: 0x130
  // sectors for the first, 0x41 for the second. 0x41 fits in eight bits, so the two high bits in
  // byte 262 become 0.
  TBytes aExpected0 = Resized(aSide0, 0x130 * 256);
  aExpected0[263] = 0x30;
  aExpected0[262] = static_cast<std::uint8_t>((aExpected0[262] & 0xFC) | 1);
  TBytes aExpected1 = Resized(aSide1, 0x41 * 256);
  aExpected1[263] = 0x41;
  aExpected1[262] = static_cast<std::uint8_t>(aExpected1[262] & 0xFC);
  // 0x171 sectors, which the card rounds up to whole card sectors.
  EXPECT_EQ(p->intSizeInBytes, (0x130u + 0x42u) * 256);
  // The second side follows the first directly and the rounding comes only at the end of the
  // object: 0x171 = 369 sectors are odd, so 256 zero bytes bring them to 370 * 256 = 94720.
  EXPECT_TRUE(SameBytes(ObjectBytes(z, *p), Resized(fixtures::Concat({aExpected0, aExpected1}), 0x172 * 256)));
  // Still the one message from the expansion: a squash that succeeds says nothing.
  EXPECT_EQ(fix.rMessages.aShown.size(), 1u);
}

// Data behind the last side is no disc, and neither conversion drops it unseen.
TEST_F(SquashExpandTest, DataBehindTheLastSideIsNeverCut) {
  TZelto& z = fix.Formatted();
  // The second half is as long as a full side but holds no catalogue, so the length alone must not
  // make it a side.
  const TBytes aObject = fixtures::Concat({DFSSide(800, kFull, 0x12F, "SIDE0"), Pattern(kFull, 7)});
  PRZelto_CatalogueEntry p = Put(z, 3, 1, "HALF", aObject);
  for (const TDiscConversion conversion : {TDiscConversion::Squash, TDiscConversion::Expand}) {
    // Cleared for each conversion, so that the count of one message below holds for both.
    fix.rMessages.aShown.clear();
    const TRDiscConversionRun r = Run({p}, conversion);
    EXPECT_EQ(r.aOutcomes, std::vector<Outcome>{Outcome::BytesBehindSides});
    // The valid first side is not converted either: the object is left whole or not touched at
    // all.
    EXPECT_TRUE(SameBytes(ObjectBytes(z, *p), aObject));
    ASSERT_EQ(fix.rMessages.aShown.size(), 1u);
    EXPECT_EQ(fix.rMessages.aShown[0].strText,
              std::string("The object 'HALF' holds 204800 bytes behind its last DFS side, which ") +
                  (conversion == TDiscConversion::Squash ? "squashing" : "expanding") +
                  " would cut; it was left as it is.");
  }
}

// A side with stray bytes behind it holds one side, however the card rounds its size.
TEST_F(SquashExpandTest, StrayBytesBehindAFullSideAreNoSecondSide) {
  TZelto& z = fix.Formatted();
  const TBytes aSide = DFSSide(800, kFull + 1, 21);
  PRZelto_CatalogueEntry p = Put(z, 3, 1, "STRAY", aSide);
  // The one byte too many costs a further card sector: 401 * 512 = 205312 bytes.
  ASSERT_EQ(p->intSizeInBytes, kFull + 512);
  Run({p}, TDiscConversion::Squash);
  // 21 is the last used sector, so 22 * 256 = 5632 bytes stay. The short tail goes with the unused
  // sectors and does not stop the conversion, as the 204800 bytes of data in the test before do.
  EXPECT_EQ(p->intSizeInBytes, 5632u);
  TBytes aExpected(aSide.begin(), aSide.begin() + 5632);
  aExpected[263] = 22;
  aExpected[262] = static_cast<std::uint8_t>(aExpected[262] & 0xFC);
  EXPECT_TRUE(SameBytes(ObjectBytes(z, *p), aExpected));
}

// Bytes that only pass the catalogue test are never cut.
TEST_F(SquashExpandTest, AnImplausibleCatalogueIsLeftAsItIs) {
  TZelto& z = fix.Formatted();
  const TBytes aRom = fixtures::RomWithACatalogueLikeHeader();
  PRZelto_CatalogueEntry p = Put(z, 3, 1, "ROM", aRom);
  const TRDiscConversionRun r = Run({p}, TDiscConversion::Squash);
  // The same outcome as for data without any catalogue, so a caller cannot tell the two cases
  // apart.
  EXPECT_EQ(r.aOutcomes, std::vector<Outcome>{Outcome::NotADFSSide});
  EXPECT_EQ(p->intSizeInBytes, 16384u);
  EXPECT_TRUE(SameBytes(ObjectBytes(z, *p), aRom));
}

TEST_F(SquashExpandTest, ExpandMakesEverySideOfAnObjectOfSidesFull) {
  TZelto& z = fix.Formatted();
  // Two 40-track sides, the second cut short.
  const TBytes aSideA = DFSSide(400, 102400, 0x12F, "A");
  // The catalogue gives 400 sectors but 51200 bytes hold only 200, still more than the 0x41 = 65
  // in use. Such a short last side has to be taken as a side, not as data behind the first.
  const TBytes aSideB = DFSSide(400, 51200, 0x40, "B");
  PRZelto_CatalogueEntry p = Put(z, 3, 1, "SHORT", fixtures::Concat({aSideA, aSideB}));
  Run({p}, TDiscConversion::Expand);
  // The object grows from 102400 + 51200 = 153600 bytes to 409600.
  EXPECT_EQ(p->intSizeInBytes, 2 * kFull);
  TBytes aExpectedA = Resized(aSideA, kFull);
  TBytes aExpectedB = Resized(aSideB, kFull);
  // Both sides get the count 0x320 = 800, the short one included.
  for (TBytes* pSide : {&aExpectedA, &aExpectedB}) {
    (*pSide)[263] = 0x20;
    (*pSide)[262] = static_cast<std::uint8_t>(((*pSide)[262] & 0xFC) | 3);
  }
  EXPECT_TRUE(SameBytes(ObjectBytes(z, *p), fixtures::Concat({aExpectedA, aExpectedB})));
}

// Replacing by name would take the first object of main type 3 with that name; a
// namesake of another subtype sorts first and must keep its own object.
TEST_F(SquashExpandTest, ANamesakeEarlierInTheCatalogueKeepsItsOwnObject) {
  TZelto& z = fix.Formatted();
  const TBytes aOther = Pattern(5000, 0x44);
  PRZelto_CatalogueEntry pOther = Put(z, 3, 0, "elite", aOther);
  PRZelto_CatalogueEntry pDisc = Put(z, 3, 1, "ELITE", DFSSide(800, kFull, 0x12F));
  // The test rests on this order. If the disc came first, a search by name would find the right
  // object by chance and the test would prove nothing.
  ASSERT_EQ(z.aCatalogue().front(), pOther);
  const TRZelto_CatalogueEntry rOther = *pOther;

  const TRDiscConversionRun r = Run({pDisc}, TDiscConversion::Squash);

  EXPECT_EQ(r.aOutcomes, std::vector<Outcome>{Outcome::Converted});
  EXPECT_TRUE(SameEntry(*pOther, rOther));
  // The 5000 bytes lie on the card as ten sectors, 5120 bytes.
  EXPECT_TRUE(SameBytes(ObjectBytes(z, *pOther), Resized(aOther, 5120)));
  EXPECT_EQ(pDisc->intSizeInBytes, 77824u);
  EXPECT_EQ(zelto::EntryName(*pDisc), "ELITE");
  EXPECT_EQ(z.aCatalogue().size(), 2u);
  // Reloaded, both objects are there as they should be.
  TZelto& z2 = Reloaded();
  EXPECT_EQ(z2.aCatalogue().size(), 2u);
  EXPECT_EQ(Find(z2, "ELITE")->intSizeInBytes, 77824u);
  EXPECT_TRUE(SameBytes(ObjectBytes(z2, *Find(z2, "elite")), Resized(aOther, 5120)));
}

TEST_F(SquashExpandTest, TwoDiscsOfTheSameNameInOtherCaseAreEachConverted) {
  TZelto& z = fix.Formatted();
  PRZelto_CatalogueEntry pFirst = Put(z, 3, 1, "Elite", DFSSide(800, kFull, 0x12F));
  PRZelto_CatalogueEntry pSecond = Put(z, 3, 1, "ELITE", DFSSide(800, kFull, 0x60));
  // Selected against the order of Put, with names that differ in case alone. The sizes show that
  // each record got its own data: 0x130 sectors for one, 0x61 rounded up to 0x62 = 98 sectors,
  // 25088 bytes, for the other.
  const TRDiscConversionRun r = Run({pSecond, pFirst}, TDiscConversion::Squash);
  EXPECT_EQ(r.intConverted, 2u);
  EXPECT_EQ(pFirst->intSizeInBytes, 0x130u * 256);
  EXPECT_EQ(pSecond->intSizeInBytes, 0x61u * 256 + 256);
  EXPECT_EQ(zelto::EntryName(*pFirst), "Elite");
  EXPECT_EQ(zelto::EntryName(*pSecond), "ELITE");
  EXPECT_EQ(z.aCatalogue().size(), 2u);
}

TEST_F(SquashExpandTest, ACardThatCannotBeOpenedIsReportedOnceAndNothingChanges) {
  TZelto& z = fix.Formatted();
  PRZelto_CatalogueEntry p = Put(z, 3, 1, "A", DFSSide(800, kFull, 0x12F));
  // Everything is on the card before it stops opening, so the error shown below comes from the
  // conversion and not from data still waiting to be written.
  z.FlushMMCDevice();
  const TRZelto_CatalogueEntry rBefore = *p;
  fix.pCard->lRefuseOpen = true;  // the card was pulled
  // The same entry twice makes two discs of it, so an error reported for each disc would show as
  // two messages.
  const TRDiscConversionRun r = Run({p, p}, TDiscConversion::Squash);
  EXPECT_EQ(r.intConverted, 0u);
  EXPECT_EQ(fix.rMessages.aShown.size(), 1u);  // the store's open error, once
  EXPECT_TRUE(SameEntry(*p, rBefore));
  EXPECT_EQ(progress.intFinishes, 1);
}

TEST(DiscLengthWithoutRounding, DropsOnlyLessThanACardSectorBehindTheLastWholeSide) {
  // What lies behind the last whole side is dropped only if it is shorter than a card sector:
  // 78336 - 78080 = 256 is less than 512 and goes. In the last two rows the same 512 bytes stay
  // with sectors of 512 and go with sectors of 4096. A size below one side is returned unchanged.
  struct {
    std::uint32_t intSize, intSide, intSector, intExpected;
  } const aCases[] = {
      {78336, 78080, 512, 78080},     // one side plus the rounding
      {204800, 204800, 512, 204800},  // a full side
      {409600, 204800, 512, 409600},  // two sides
      {102400, 204800, 512, 102400},  // shorter than its side
      {156160 + 256, 78080, 512, 156160},
      {153600, 102400, 512, 153600},  // a short second side is kept
      {102400 + 512, 102400, 512, 102400 + 512},
      {102400 + 512, 102400, 4096, 102400},
  };
  for (const auto& c : aCases)
    EXPECT_EQ(zelto::DiscLengthWithoutRounding(c.intSize, c.intSide, c.intSector), c.intExpected) << c.intSize;
}

}  // namespace

namespace {

TEST_F(SquashExpandTest, ADamagedCardIsRefusedBeforeAnyDiscIsRead) {
  TZelto& z = fix.Formatted();
  ASSERT_NE(Put(z, 3, 1, "ELITE", DFSSide(800, kFull, 0x12F)), nullptr);
  // The entry is altered in the card's bytes below, so it has to be there first.
  ASSERT_TRUE(z.FlushMMCDevice());
  // The entry now claims almost 4 GB, far past the end of the card.
  TRZelto_CatalogueEntry e;
  // The first catalogue entry lies at byte 512 and is 64 bytes long. It is copied out and back
  // with memcpy because a byte buffer need not be aligned for the struct.
  std::memcpy(&e, fix.pCard->aVisible.data() + 512, 64);
  e.intSizeInBytes = 0xF0000000u;
  std::memcpy(fix.pCard->aVisible.data() + 512, &e, 64);
  // Taken after the damage was done, so any difference at the end would be a write made since
  // then.
  const auto aBefore = fix.pCard->aVisible;
  TZelto& z2 = fix.Open();
  ASSERT_TRUE(z2.lCardDamaged());
  // Opening the damaged card may have shown messages of its own; the list below has to hold those
  // of the run alone.
  fix.rMessages.aShown.clear();

  const TRDiscConversionRun r = Run({z2.aCatalogue()[0]}, TDiscConversion::Expand);

  // The run stops before its first disc and, as the empty aStarts shows, before the progress is
  // even started.
  EXPECT_EQ(r.aOutcomes, std::vector<Outcome>{Outcome::NotReached});
  EXPECT_EQ(fix.rMessages.Texts(),
            std::vector<std::string>{"Error - The card in 'memcard' is damaged: entry 0 (\"ELITE\") ends beyond the "
                                     "usable size of the card.\nNothing was written to it. Back up the objects that "
                                     "can still be read."});
  EXPECT_TRUE(progress.aStarts.empty());
  // Destroyed before the comparison, so that a write made while closing the card would be noticed
  // too.
  fix.pZelto.reset();
  EXPECT_EQ(aBefore, fix.pCard->aVisible);
}

}  // namespace
