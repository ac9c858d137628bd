/*
 * Runs whole imports against a card held in memory: PC files are written, analysed into a pending
 * list, imported, and then read back from the card through its catalogue. The analysed entry is
 * only a plan, which tests may alter before the import; the import opens the PC file again, so a
 * file changed in between can still fail. It reports one status per entry and updates the entries
 * with what was really written. Order matters: the card must be formatted and the files analysed
 * before the import, and a test that swaps the card must fetch the card object anew.
 */
#include "core/add/ImportObjects.h"

#include <gtest/gtest.h>

#include "add/AddFixtures.h"
#include "core/add/FileAnalysis.h"
#include "fakes/CardFixture.h"
#include "fakes/FakeProgress.h"

using namespace addfixtures;

namespace {

struct TImportFixture : ::testing::Test {
  TTempFolder rFolder;
  TCardFixture rCard;
  TZelto* pZelto = nullptr;
  TAddList aList;

  void SetUp() override { pZelto = &rCard.Formatted(); }

  // Writes the file and appends its analysed entry.
  TRZelto_RawCatalogueEntry& Pending(const std::string& strRelative, const TBytes& aBytes) {
    TRZelto_RawCatalogueEntry r = zelto::NewRawEntry(rFolder.Write(strRelative, aBytes));
    EXPECT_TRUE(zelto::AnalyzeFile(r, rCard.rSettings, rCard.rMessages)) << strRelative;
    aList.push_back(r);
    // The reference leads into aList, so changes made through it reach the import. The tests use
    // it before they append another entry.
    return aList.back();
  }

  zelto::TImportResult Import(TProgress& rProgress) {
    return zelto::ImportObjects(*pZelto, aList, rCard.rSettings, rCard.rMessages, rProgress);
  }
  zelto::TImportResult Import() {
    TFakeProgress rProgress;
    return Import(rProgress);
  }

  // The comparison is exact, which the overwrite test needs to tell ELITE.ROM from elite.rom.
  // Where names repeat, the first in catalogue order is returned; an unknown name gives nullptr.
  PRZelto_CatalogueEntry Find(const std::string& strName) const {
    for (PRZelto_CatalogueEntry p : pZelto->aCatalogue())
      if (zelto::EntryName(*p) == strName) return p;
    return nullptr;
  }
  // The object's bytes on the card, as long as its catalogue entry says.
  TBytes CardBytes(const std::string& strName) const {
    const PRZelto_CatalogueEntry p = Find(strName);
    if (!p) return {};
    // The length comes from the catalogue and not from the PC file, so a comparison also covers
    // the padding and the size the import recorded.
    TBytes a(p->intSizeInBytes);
    EXPECT_TRUE(pZelto->ReadMMC(a.data(), p->intMMCAddress, p->intSizeInBytes));
    return a;
  }
};

TBytes PaddedTo(TBytes a, std::size_t intLength) {
  a.resize(intLength, 0);
  return a;
}

TEST_F(TImportFixture, EachKindIsWrittenConverted) {
  // A 400-sector side whose last file ends on sector 0x12F: squashed to 0x130 sectors.
  const TBytes aShort = DFSSide("SQUASHME", 400, 102400, 0x12F);
  Pending("Squash.ssd", aShort);
  // Analysis marks a 102400-byte side as squashed. Only the flag is changed here and not the
  // stored size, so the import must work out the 204800 bytes itself.
  Pending("Expand.ssd", DFSSide("EXPANDME", 400, 102400, 0x12F)).lSquashed = false;
  const TBytes aTape = Joined({TapeBlock("CITADEL", 300), TapeBlock("LEVELS", 20)});
  Pending("Citadel.uef.gz", Gzip(UEFFile("Citadel", {TapeBlock("CITADEL", 300), TapeBlock("LEVELS", 20)})));
  const TBytes aTool(1000, 0x4C);
  Pending("Tool.rom", aTool);
  // Written byte for byte, as restore marks its images: neither squashed nor converted.
  const TBytes aRestored = DFSSide("RESTORED", 400, 102400, 0x12F);
  Pending("Restored.ssd", aRestored).lProcessTransparent = true;
  const TBytes aUEF = UEFFile("Raw", {TapeBlock("RAW", 5)});
  TRZelto_RawCatalogueEntry& rRawTape = Pending("Raw.uef", aUEF);
  rRawTape.lProcessTransparent = true;
  // Analysis counted the 31 bytes of the block alone. An entry written byte for byte needs the
  // length of the whole container, 67 bytes, so both length fields are set by hand.
  rRawTape.intUseableDataLength = rRawTape.rZeltoCatEntry.intSizeInBytes = static_cast<std::uint32_t>(aUEF.size());

  TFakeProgress rProgress;
  const zelto::TImportResult rResult = Import(rProgress);
  EXPECT_EQ(6u, rResult.intAdded);
  EXPECT_FALSE(rResult.lStoppedEarly);
  EXPECT_TRUE(rCard.rMessages.aShown.empty());
  EXPECT_EQ(std::vector<std::string>{"Adding files to Zelto..."}, rProgress.aStarts);
  EXPECT_EQ((std::vector<std::string>{"Adding SQUASHME", "Adding EXPANDME", "Adding Citadel", "Adding Tool.rom",
                                      "Adding RESTORED", "Adding Raw"}),
            rProgress.aExtra);
  EXPECT_EQ(1, rProgress.intFinishes);
  EXPECT_FALSE(pZelto->lDeviceOpen());  // the bulk transfer is over

  // The last file ends on sector 0x12F, so 0x130 (304) sectors remain, 77824 bytes. The count in
  // the catalogue must follow the cut: byte 262 holds its high part, byte 263 its low byte.
  TBytes aSquashed(aShort.begin(), aShort.begin() + 0x130 * 256);
  aSquashed[263] = 0x30;
  aSquashed[262] = 0x01;
  EXPECT_EQ(aSquashed, CardBytes("SQUASHME"));
  EXPECT_EQ(77824u, aList[0].intUseableDataLength);

  TBytes aExpanded = PaddedTo(DFSSide("EXPANDME", 400, 102400, 0x12F), 204800);
  // 0x320 is 800, the sector count of a full side. The import raises it from 400 along with adding
  // the zero padding.
  aExpanded[263] = 0x20;
  aExpanded[262] = 0x03;
  EXPECT_EQ(aExpanded, CardBytes("EXPANDME"));

  // Rounds up to whole card sectors of 512 bytes: the blocks take 379 bytes and fill 512 on the
  // card. The catalogue holds the padded size, while intUseableDataLength below keeps 379.
  EXPECT_EQ(PaddedTo(aTape, (aTape.size() + 511) / 512 * 512), CardBytes("Citadel"));
  EXPECT_EQ(aTape.size(), aList[2].intUseableDataLength);
  EXPECT_EQ(PaddedTo(aTool, 1024), CardBytes("Tool.rom"));
  EXPECT_EQ(aRestored, CardBytes("RESTORED"));
  EXPECT_EQ(PaddedTo(aUEF, 512), CardBytes("Raw"));
}

TEST_F(TImportFixture, AnObjectOfTwoSidesIsNeverCut) {
  const TBytes aSide0 = DFSSide("TWIN", 400, 102400, 0x20);
  TBytes aSide1(102400);
  for (std::size_t i = 0; i < aSide1.size(); ++i) aSide1[i] = static_cast<std::uint8_t>(i % 251);
  const TBytes aDSD = InterleaveDSD(aSide0, aSide1);
  for (const bool lSquash : {true, false}) {
    SCOPED_TRACE(lSquash);
    aList.clear();
    TRZelto_RawCatalogueEntry& r = Pending(lSquash ? "Squashed.dsd" : "Expanded.dsd", aDSD);
    ASSERT_TRUE(r.lMoreThanOneSide);
    // Two sides of 102400 bytes are together as long as one full side, so the length cannot tell
    // the two forms apart; lMoreThanOneSide does.
    EXPECT_EQ(204800u, r.intUseableDataLength);
    zelto::SetSquashed(r, lSquash);
    EXPECT_EQ(204800u, r.rZeltoCatEntry.intSizeInBytes);
    const std::string strName = lSquash ? "SQ" : "EX";
    zelto::SetEntryName(r.rZeltoCatEntry, strName);
    EXPECT_EQ(1u, Import().intAdded);
    // On the card the tracks are no longer interleaved: side 0 stands whole before side 1, and the
    // squash flag makes no difference to this pair.
    EXPECT_EQ(Joined({aSide0, aSide1}), CardBytes(strName));
    EXPECT_EQ(204800u, aList[0].intUseableDataLength);
  }
  // Two sides stored one after the other in an .ssd file keep their second side, each
  // side squashed on its own.
  aList.clear();
  const TBytes aSide2 = DFSSide("TWIN2", 400, 102400, 0x30);
  TRZelto_RawCatalogueEntry& r = Pending("Both.ssd", Joined({aSide0, aSide2}));
  EXPECT_TRUE(r.lMoreThanOneSide);
  zelto::SetSquashed(r, true);
  EXPECT_EQ(1u, Import().intAdded);
  TBytes aSquashed0(aSide0.begin(), aSide0.begin() + 0x21 * 256);
  aSquashed0[263] = 0x21;
  aSquashed0[262] = 0;
  TBytes aSquashed2(aSide2.begin(), aSide2.begin() + 0x31 * 256);
  aSquashed2[263] = 0x31;
  aSquashed2[262] = 0;
  // The sides follow each other without a gap. The first takes 33 sectors, 8448 bytes, which is
  // 16.5 card sectors, so the second begins in the middle of one; together they make 20992 bytes,
  // exactly 41 card sectors, and need no padding. The object bears the title of its first side.
  EXPECT_EQ(Joined({aSquashed0, aSquashed2}), CardBytes("TWIN"));
}

// Files that only look like discs, and single sides with bytes behind them: the kind
// chosen, and the bytes that reach the card.
TEST_F(TImportFixture, OnlyPlausibleSingleSidesAreCut) {
  const TBytes aRom = RomWithACatalogueLikeHeader();
  Pending("tool16k.rom", aRom);
  // A 400-sector side with one sector behind it, expanded.
  const TBytes aLong = DFSSide("LONG", 400, 102656, 21);
  // 102656 bytes are 401 sectors. The one behind the side must not be taken for a second side, and
  // expanding keeps its bytes in front of the zero padding.
  zelto::SetSquashed(Pending("Long.ssd", aLong), false);
  // A 400-sector side in 204800 bytes whose last file ends on sector 21, squashed.
  const TBytes aPadded = DFSSide("PADDED", 400, 204800, 21);
  // The catalogue speaks of 400 sectors but the file holds 800. Squashing goes by the last used
  // sector, so 22 sectors or 5632 bytes remain and the pattern bytes behind them are left out.
  zelto::SetSquashed(Pending("Padded.ssd", aPadded), true);
  // A single-sided image named .dsd, written as the one side it is.
  const TBytes aOneSide = DFSSide("ONESIDE", 800, 204800, 21);
  Pending("One.dsd", aOneSide);

  EXPECT_FALSE(aList[1].lMoreThanOneSide);
  EXPECT_EQ(204800u, aList[1].rZeltoCatEntry.intSizeInBytes);
  EXPECT_FALSE(aList[2].lMoreThanOneSide);
  EXPECT_EQ(4u, Import().intAdded);
  EXPECT_TRUE(rCard.rMessages.aShown.empty());

  EXPECT_EQ(2, aList[0].rZeltoCatEntry.intObjectMaintype);
  EXPECT_EQ(aRom, CardBytes("tool16k.rom"));

  TBytes aExpanded = PaddedTo(aLong, 204800);
  aExpanded[263] = 0x20;
  aExpanded[262] = 0x03;
  EXPECT_EQ(aExpanded, CardBytes("LONG"));
  EXPECT_EQ(TDiscForm::FullSide, aList[1].DiscForm);

  TBytes aSquashed(aPadded.begin(), aPadded.begin() + 5632);
  aSquashed[263] = 22;
  aSquashed[262] = 0;
  EXPECT_EQ(aSquashed, CardBytes("PADDED"));  // 22 sectors fill 11 card sectors
  EXPECT_EQ(TDiscForm::Squashed, aList[2].DiscForm);

  EXPECT_EQ(aOneSide, CardBytes("ONESIDE"));
  EXPECT_EQ(TDiscForm::FullSide, aList[3].DiscForm);
}

// A gzip file that is no tape is a tool, taken whole, damaged or not.
TEST_F(TImportFixture, GzipThatIsNoTapeIsAToolWrittenWhole) {
  TBytes aBroken = Gzip(UEFFile("Tape", {TapeBlock("T", 5)}));
  aBroken.resize(aBroken.size() - 12);
  Pending("broken.uef.gz", aBroken);
  const TBytes aOther = Gzip(TBytes(3000, 0x33));
  Pending("data.gz", aOther);
  EXPECT_EQ(2u, Import().intAdded);
  EXPECT_TRUE(rCard.rMessages.aShown.empty());
  EXPECT_EQ(PaddedTo(aBroken, (aBroken.size() + 511) / 512 * 512), CardBytes("broken.uef.gz"));
  EXPECT_EQ(PaddedTo(aOther, (aOther.size() + 511) / 512 * 512), CardBytes("data.gz"));
}

// A file too long for any conversion goes to the card in pieces as it is read.
TEST_F(TImportFixture, ALongFileIsWrittenWhole) {
  rCard.pCard = std::make_shared<TMemoryCard>(24 * 1024 * 1024);
  pZelto = &rCard.Formatted();
  TBytes aLong(zelto::kMaxConvertedFileLength + 1000);
  // i * 7 repeats every 256 bytes; adding one for each further 64 KiB makes the pieces differ, so
  // one written twice or in the wrong place is noticed.
  for (std::size_t i = 0; i < aLong.size(); ++i) aLong[i] = static_cast<std::uint8_t>(i * 7 + i / 65536);
  Pending("long.bin", aLong);
  EXPECT_EQ(1u, Import().intAdded);
  EXPECT_TRUE(rCard.rMessages.aShown.empty());
  EXPECT_EQ(PaddedTo(aLong, (aLong.size() + 511) / 512 * 512), CardBytes("long.bin"));
}

TEST_F(TImportFixture, TheOverwriteQuestion) {
  rCard.rSettings.lPropertyImportOverwrite = true;
  rCard.rSettings.lPropertyImportAskBeforeOverwrite = true;
  const auto Question = [](const std::string& strName) {
    return "The object '" + strName +
           "' will be overwritten.\n\nPress YES to overwrite this object or\npress NO to skip this object or\n"
           "press CANCEL to stop importing completely.";
  };
  // The answer decides about the first of two entries. No leaves the old object and goes on;
  // Cancel also counts the entry as declined, but the second is then not reached and lStoppedEarly
  // is set.
  const struct {
    TMsgAnswer answer;
    std::vector<zelto::TImportStatus> aStatus;
    std::uint8_t intFirstByte;  // of ELITE on the card afterwards
  } aCases[] = {
      {TMsgAnswer::Yes, {zelto::TImportStatus::Added, zelto::TImportStatus::Added}, 0xBB},
      {TMsgAnswer::No, {zelto::TImportStatus::Declined, zelto::TImportStatus::Added}, 0xAA},
      {TMsgAnswer::Cancel, {zelto::TImportStatus::Declined, zelto::TImportStatus::NotReached}, 0xAA},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    pZelto = &rCard.Formatted();
    aList.clear();
    Pending("old/elite.rom", TBytes(600, 0xAA));
    ASSERT_EQ(1u, Import().intAdded);

    aList.clear();
    Pending("new/ELITE.ROM", TBytes(700, 0xBB));  // same kind, name differs only in case
    Pending("other.rom", TBytes(10, 0xCC));
    rCard.rMessages.aShown.clear();
    rCard.rMessages.aAnswers = {c.answer};
    const zelto::TImportResult rResult = Import();
    ASSERT_EQ(1u, rCard.rMessages.aShown.size());
    EXPECT_EQ(Question("ELITE.ROM"), rCard.rMessages.aShown[0].strText);
    EXPECT_EQ(TMsgKind::Confirmation, rCard.rMessages.aShown[0].kind);
    EXPECT_EQ(TMsgButtons::YesNoCancel, rCard.rMessages.aShown[0].buttons);
    EXPECT_EQ(c.aStatus, rResult.aStatus);
    EXPECT_EQ(c.answer == TMsgAnswer::Cancel, rResult.lStoppedEarly);

    // Overwriting replaces the entry: the count stays.
    const std::size_t intExpected = 1 + (c.aStatus[1] == zelto::TImportStatus::Added ? 1 : 0);
    EXPECT_EQ(intExpected, pZelto->aCatalogue().size());
    const PRZelto_CatalogueEntry p = c.answer == TMsgAnswer::Yes ? Find("ELITE.ROM") : Find("elite.rom");
    ASSERT_NE(nullptr, p);
    std::uint8_t intByte = 0;
    ASSERT_TRUE(pZelto->ReadMMC(&intByte, p->intMMCAddress, 1));
    EXPECT_EQ(c.intFirstByte, intByte);
  }

  // Overwrite off: no question, the new object stands beside the old one.
  rCard.rSettings.lPropertyImportOverwrite = false;
  aList.clear();
  Pending("again/elite.rom", TBytes(10, 0xDD));
  rCard.rMessages.aShown.clear();
  EXPECT_EQ(1u, Import().intAdded);
  EXPECT_TRUE(rCard.rMessages.aShown.empty());
  // The last row of the table is Cancel, which left only the old elite.rom on the card. The count
  // of 2 depends on that row staying last.
  EXPECT_EQ(2u, pZelto->aCatalogue().size());

  // Overwrite on without asking: replaced silently.
  rCard.rSettings.lPropertyImportOverwrite = true;
  rCard.rSettings.lPropertyImportAskBeforeOverwrite = false;
  aList.clear();
  Pending("fourth/elite.rom", TBytes(10, 0xEE));
  EXPECT_EQ(1u, Import().intAdded);
  EXPECT_TRUE(rCard.rMessages.aShown.empty());
  // Two objects already bear the name elite.rom here. The new one takes the place of one of them,
  // so the count does not grow to 3.
  EXPECT_EQ(2u, pZelto->aCatalogue().size());
}

TEST_F(TImportFixture, CancelFinishesTheEntryInHand) {
  for (const char* szName : {"1.rom", "2.rom", "3.rom", "4.rom", "5.rom"}) Pending(szName, TBytes(100, 1));
  // Cancel pressed while the third entry is added: the fourth update reports it.
  TFakeProgress rProgress(3);
  const zelto::TImportResult rResult = Import(rProgress);
  using S = zelto::TImportStatus;
  // The update for index 3 learns of the cancel, yet that entry is still added, so four are
  // written and the fifth is not reached. Updates come before the entry they announce, hence 0,
  // 20, 40 and 60 percent.
  EXPECT_EQ((std::vector<S>{S::Added, S::Added, S::Added, S::Added, S::NotReached}), rResult.aStatus);
  EXPECT_TRUE(rResult.lStoppedEarly);
  EXPECT_EQ((std::vector<float>{0, 20, 40, 60}), rProgress.aValues);
  EXPECT_EQ(1, rProgress.intFinishes);
  EXPECT_EQ(4u, pZelto->aCatalogue().size());
  EXPECT_EQ(nullptr, Find("5.rom"));
}

TEST_F(TImportFixture, AFullCardStopsTheImport) {
  rCard.pCard = std::make_shared<TMemoryCard>(512 * 1024);
  pZelto = &rCard.Formatted();
  Pending("small.rom", TBytes(1000, 1));
  Pending("large.rom", TBytes(600 * 1024, 2));
  Pending("after.rom", TBytes(1000, 3));
  const zelto::TImportResult rResult = Import();
  using S = zelto::TImportStatus;
  // Lack of space ends the import: after.rom is not tried, though its 1000 bytes are far fewer.
  // The failed object leaves no catalogue entry.
  EXPECT_EQ((std::vector<S>{S::Added, S::Failed, S::NotReached}), rResult.aStatus);
  EXPECT_EQ(std::vector<std::string>{"Could not add 'large.rom' to Zelto - Zelto full?"}, rCard.rMessages.Texts());
  EXPECT_EQ(1u, pZelto->aCatalogue().size());
}

TEST_F(TImportFixture, AFileThatCanNoLongerBeReadIsSkipped) {
  const std::string strGone = Pending("gone.rom", TBytes(100, 1)).strFilePath;
  const std::string strFolder = Pending("folder.rom", TBytes(100, 2)).strFilePath;
  const std::string strGrown = Pending("grown.rom", TBytes(100, 3)).strFilePath;
  const std::string strShrunk = Pending("shrunk.rom", TBytes(100, 4)).strFilePath;
  const std::string strNoGzip = Pending("tape.uef", Gzip(UEFFile("Tape", {TapeBlock("T", 5)}))).strFilePath;
  Pending("fine.rom", TBytes(100, 5));
  std::filesystem::remove(strGone);
  std::filesystem::remove(strFolder);
  std::filesystem::create_directory(strFolder);
  rFolder.Write("grown.rom", TBytes(101, 3));
  rFolder.Write("shrunk.rom", TBytes(99, 4));
  TBytes aDamaged = Gzip(UEFFile("Tape", {TapeBlock("T", 5)}));
  // The last eight bytes of a gzip file are the checksum and the length, four each, so size - 5 is
  // the last byte of the checksum. With the file length unchanged, the damage shows only on
  // unpacking.
  aDamaged[aDamaged.size() - 5] ^= 0xFF;  // same length, broken check value
  rFolder.Write("tape.uef", aDamaged);

  const zelto::TImportResult rResult = Import();
  using S = zelto::TImportStatus;
  EXPECT_EQ((std::vector<S>{S::Failed, S::Failed, S::Failed, S::Failed, S::Failed, S::Added}), rResult.aStatus);
  // A file that fails on the PC side costs only its own entry, unlike a full card, and fine.rom is
  // still added.
  EXPECT_FALSE(rResult.lStoppedEarly);
  EXPECT_EQ(
      (std::vector<std::string>{
          "Could not read file '" + strGone + "'.\nNo such file or directory\nThe object 'gone.rom' was not added.",
          "Could not read file '" + strFolder + "'.\nNot a regular file\nThe object 'folder.rom' was not added.",
          "The file '" + strGrown + "' has changed since it was analysed.\nThe object 'grown.rom' was not added.",
          "The file '" + strShrunk + "' has changed since it was analysed.\nThe object 'shrunk.rom' was not added.",
          "Could not unpack file '" + strNoGzip +
              "'.\nThe gzip-compressed data is damaged (incorrect data check).\nThe object 'Tape' was not added.",
      }),
      rCard.rMessages.Texts());
  ASSERT_EQ(1u, pZelto->aCatalogue().size());
  EXPECT_EQ("fine.rom", zelto::EntryName(*pZelto->aCatalogue()[0]));
}

TEST_F(TImportFixture, NothingHappensWithoutACard) {
  Pending("x.rom", TBytes(10, 1));
  rCard.pCard = std::make_shared<TMemoryCard>(1024 * 1024);  // never formatted
  // Open is used here instead of Formatted, so there is no catalogue to add to. The import gives
  // up before it starts the progress display, and the entry keeps the status NotReached.
  pZelto = &rCard.Open();
  TFakeProgress rProgress;
  const zelto::TImportResult rResult = Import(rProgress);
  EXPECT_EQ(std::vector<zelto::TImportStatus>{zelto::TImportStatus::NotReached}, rResult.aStatus);
  EXPECT_EQ(std::vector<std::string>{"There is no Zelto-formatted card to add objects to."}, rCard.rMessages.Texts());
  EXPECT_TRUE(rProgress.aStarts.empty());
}

}  // namespace
