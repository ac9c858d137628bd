// Files inside disc and tape objects on a card: put, read back from the card after a
// reload, and changes refused with the room they lack before anything is written.

#include <gtest/gtest.h>

#include "core/files/ObjectFiles.h"
#include "core/formats/AcornDFS.h"
#include "core/formats/TapeFiles.h"
#include "core/formats/UEF.h"
#include "fakes/CardFixture.h"
#include "formats/FormatFixtures.h"

namespace {

using fixtures::TBytes;

// A disc of intSides sides of intSectors sectors, each holding one file "$.OLD".
TBytes MakeDisc(std::uint16_t intSectors, int intSides, bool lWatford) {
  // Each side's number seeds the data of its OLD file, so a test can tell from the bytes which
  // side it has read.
  TBytes a;
  for (int s = 0; s < intSides; ++s) {
    TDFSSideImage rSide = TDFSSideImage::NewSide("SIDE" + std::to_string(s), intSectors, lWatford);
    TRDFSFile r;
    r.strName = "OLD";
    std::uint32_t intMissing = 0;
    rSide.AddFile(r, fixtures::DataOf(700, static_cast<std::uint8_t>(s)), intMissing);
    a.insert(a.end(), rSide.aBytes().begin(), rSide.aBytes().end());
  }
  return a;
}

struct TFilesFixture : ::testing::Test {
  // Flushes the new object to the card and returns the store's own catalogue entry, not the local
  // one, which ends with this call. The pointer belongs to the current store, so it must be looked
  // up again after Reloaded.
  PRZelto_CatalogueEntry AddObject(const std::string& strName, std::uint8_t intSub, const TBytes& aBytes) {
    TRZelto_CatalogueEntry r = MakeEntry(zelto::kTypeImage, intSub, strName, static_cast<std::uint32_t>(aBytes.size()));
    EXPECT_TRUE(Zelto().AddObjectToZelto(&r, aBytes.data(), false));
    EXPECT_TRUE(Zelto().FlushMMCDevice());
    return Find(strName);
  }
  // Compares the name exactly, case included, and returns null when no entry has it.
  PRZelto_CatalogueEntry Find(const std::string& strName) {
    for (const PRZelto_CatalogueEntry p : Zelto().aCatalogue())
      if (zelto::EntryName(*p) == strName) return p;
    return nullptr;
  }
  TZelto& Zelto() { return *rCard.pZelto; }
  // On the store in use (a reload makes a new one).
  zelto::TObjectFiles Files() { return zelto::TObjectFiles(Zelto(), rCard.rMessages); }
  // The store again from the card, as the next program run sees it.
  zelto::TObjectFiles Reloaded() {
    // Flushes first, because Open destroys this store and the next one knows only what is on the
    // card. Entries found before this call must not be used after it.
    EXPECT_TRUE(Zelto().FlushMMCDevice());
    rCard.Open();
    return zelto::TObjectFiles(Zelto(), rCard.rMessages);
  }

  TCardFixture rCard{8 * 1024 * 1024};
  // Its initialiser formats the card before each test body runs, so it has to stand behind rCard.
  // It refers to the first store and dangles after a reload; Zelto() gives the current one.
  TZelto& rFormatted = rCard.Formatted();
};

// Adds one file to each kind of disc and checks it three ways: the messages shown, the files read
// back after a reload, and the sides as the separate catalogue reader sees them.
TEST_F(TFilesFixture, PutThenReadOnAcornAndWatfordSquashedAndWhole) {
  struct TCase {
    bool lWatford;
    std::uint16_t intSectors;  // 800: whole; fewer: squashed
    int intSides;
  };
  int intCase = 0;
  for (const TCase& c : {TCase{false, 800, 1}, TCase{true, 800, 1}, TCase{false, 8, 1}, TCase{true, 8, 1},
                         TCase{false, 800, 2}, TCase{true, 800, 2}, TCase{false, 8, 2}}) {
    const std::string strName = "DISC" + std::to_string(intCase++);
    const TBytes aDisc = MakeDisc(c.intSectors, c.intSides, c.lWatford);
    PRZelto_CatalogueEntry p = AddObject(strName, zelto::kImageDFS, aDisc);
    // On two-sided discs the file goes to the second side, which is named 2, so that a write
    // landing on the wrong side shows up.
    const std::string strSide = c.intSides == 2 ? "2" : "0";
    // 5000 bytes fill 19 sectors of 256 and part of another, hence the 20 sectors counted below.
    const TBytes aData = fixtures::DataOf(5000, 9);
    rCard.rMessages.aShown.clear();
    ASSERT_TRUE(Files().Put(p, strSide, {{"W.NEW", 0xFFFF1900, 0x8023, true, aData}}, zelto::TReplaceFiles::Refuse))
        << strName;
    if (c.intSectors < 800) {
      // The squashed side grew behind its new file: catalogue 2 sectors (4 on Watford's),
      // OLD 3 sectors, NEW 20 sectors.
      const int intGrown = (c.lWatford ? 4 : 2) + 3 + 20;
      // Gives 25 sectors, or 27 on Watford's. Comparing the whole list also proves that the growth
      // was reported once and nothing else was shown.
      ASSERT_EQ(rCard.rMessages.Texts(),
                std::vector<std::string>{"The squashed disc '" + strName + "' was expanded to take the files: side " +
                                         strSide + " of '" + strName + "' grew from " + std::to_string(c.intSectors) +
                                         " to " + std::to_string(intGrown) + " sectors."});
    } else {
      EXPECT_TRUE(rCard.rMessages.Texts().empty());
    }
    zelto::TObjectFiles objAgain = Reloaded();
    // The reload replaced the store, so the old entry pointer is no longer valid.
    p = Find(strName);
    zelto::TRObjectFile rInfo;
    // Asks in lower case for what was stored as W.NEW: file names are found regardless of case.
    EXPECT_EQ(objAgain.Read(*p, strSide, "w.new", &rInfo), std::optional<TBytes>(aData)) << strName;
    // The file was put with 0xFFFF1900; the address comes back with 24 bits.
    EXPECT_EQ(rInfo.intLoad, 0xFF1900u);
    EXPECT_EQ(rInfo.intExec, 0x8023u);
    EXPECT_TRUE(rInfo.lLocked);
    // On two sides the file was added to the second one, whose OLD was made with seed 1.
    EXPECT_EQ(objAgain.Read(*p, strSide, "OLD"), std::optional<TBytes>(fixtures::DataOf(700, c.intSides == 2 ? 1 : 0)));
    if (c.intSides == 2) {
      // The other side is untouched.
      EXPECT_EQ(objAgain.Read(*p, "0", "OLD"), std::optional<TBytes>(fixtures::DataOf(700, 0)));
      const auto aList = objAgain.List(*p, "0");
      ASSERT_TRUE(aList);
      EXPECT_EQ(aList->size(), 1u);
    }
    // The catalogue reader of the details pane sees the same sides and files.
    TBytes aObject(p->intSizeInBytes);
    ASSERT_TRUE(Zelto().ReadMMC(aObject.data(), p->intMMCAddress, p->intSizeInBytes));
    TAcornDFSDiscObject objDisc;
    EXPECT_EQ(objDisc.AddObjectSides(aObject), static_cast<std::size_t>(c.intSides));
    EXPECT_EQ(objDisc.aDiscSides()[c.intSides == 2 ? 1 : 0].aCatalogue.size(), 2u);
    // A squashed side that has grown to 25 or 27 sectors is still shorter than 800, so the object
    // must still count as squashed.
    EXPECT_EQ(zelto::IsSquashedDFS(*p), c.intSectors < 800);
  }
}

TEST_F(TFilesFixture, ASideTooFullSaysWhatIsMissingAndChangesNothing) {
  const PRZelto_CatalogueEntry p = AddObject("FULL", zelto::kImageDFS, MakeDisc(800, 1, false));
  // Copies of the card and of the entry, taken before the attempt, are what the refusal is
  // measured against.
  const TBytes aCardBefore = rCard.pCard->aVisible;
  const TRZelto_CatalogueEntry rBefore = *p;
  // 800 sectors: 2 for the catalogue, 3 for OLD, 795 free.
  EXPECT_FALSE(Files().Put(p, "0", {{"BIG", 0, 0, false, TBytes(796 * 256, 1)}}, zelto::TReplaceFiles::Refuse));
  // The file needs 796 sectors (796 * 256 = 203776 bytes) and 795 are free, so one sector of 256
  // bytes is missing.
  EXPECT_EQ(rCard.rMessages.Texts(),
            std::vector<std::string>{"The file '$.BIG' (203776 bytes) does not fit on side 0 of 'FULL': 256 more "
                                     "bytes would have to be free. Nothing was changed."});
  // Nothing may wait in the store, differ on the card or have changed in the entry; a change still
  // held in the cache would escape a look at the card alone.
  EXPECT_FALSE(Zelto().lAnyBytesUnwritten());
  EXPECT_EQ(rCard.pCard->aVisible, aCardBefore);
  EXPECT_EQ(std::memcmp(p, &rBefore, sizeof rBefore), 0);
}

TEST_F(TFilesFixture, AWholeFragmentedSideAsksBeforeCompacting) {
  // An 800-sector side whose 6 free sectors lie in two gaps of 3.
  TDFSSideImage rSide = TDFSSideImage::NewSide("FRAG", 800);
  std::uint32_t intMissing = 0;
  const auto Add = [&](const std::string& strName, std::size_t intSectors) {
    TRDFSFile r;
    r.strName = strName;
    ASSERT_EQ(rSide.AddFile(r, fixtures::DataOf(intSectors * 256, static_cast<std::uint8_t>(strName[0])), intMissing),
              TDFSPlaceResult::Placed);
  };
  Add("A", 3);    // 2-4
  Add("B", 3);    // 5-7
  Add("C", 789);  // 8-796
  Add("D", 3);    // 797-799: the side is full
  // The position is looked up anew for each deletion, as removing one file can shift the others in
  // the list.
  rSide.DeleteFile(static_cast<std::size_t>(rSide.FindFile("A")));
  rSide.DeleteFile(static_cast<std::size_t>(rSide.FindFile("D")));
  ASSERT_EQ(rSide.intFreeSectors(), 6u);
  const PRZelto_CatalogueEntry p = AddObject("FRAG", zelto::kImageDFS, rSide.aBytes());
  const TBytes aCardBefore = rCard.pCard->aVisible;

  // The new file needs 4 sectors in one piece: 6 are free, but neither gap of 3 can hold it, so
  // the question must come. The first run declines it.
  rCard.rMessages.aAnswers = {TMsgAnswer::No};
  EXPECT_FALSE(Files().Put(p, "0", {{"E", 0, 0, false, fixtures::DataOf(4 * 256, 5)}}, zelto::TReplaceFiles::Refuse));
  EXPECT_EQ(rCard.rMessages.Texts(),
            (std::vector<std::string>{"The file '$.E' fits on side 0 of 'FRAG' only when the side's files are moved "
                                      "together.\n\nDo you want to compact the side?",
                                      "The file '$.E' was not added; nothing was changed."}));
  // After the refusal the card must match byte for byte, so the second run starts from the same
  // fragmented side.
  EXPECT_EQ(rCard.pCard->aVisible, aCardBefore);

  rCard.rMessages.aShown.clear();
  rCard.rMessages.aAnswers = {TMsgAnswer::Yes};
  ASSERT_TRUE(Files().Put(p, "0", {{"E", 0, 0, false, fixtures::DataOf(4 * 256, 5)}}, zelto::TReplaceFiles::Refuse));
  zelto::TObjectFiles objAgain = Reloaded();
  const PRZelto_CatalogueEntry pAgain = Find("FRAG");
  EXPECT_EQ(objAgain.Read(*pAgain, "0", "E"), std::optional<TBytes>(fixtures::DataOf(4 * 256, 5)));
  // B and C must survive the compaction with their contents intact. Together with the new file
  // they fill 2 + 3 + 789 + 4 = 798 of the 800 sectors.
  EXPECT_EQ(objAgain.Read(*pAgain, "0", "B"), std::optional<TBytes>(fixtures::DataOf(3 * 256, 'B')));
  EXPECT_EQ(objAgain.Read(*pAgain, "0", "C"), std::optional<TBytes>(fixtures::DataOf(789 * 256, 'C')));
}

// The steps build on each other: OLD is replaced, renamed, locked, unlocked and deleted, with
// refused attempts in between that must leave it as it was.
TEST_F(TFilesFixture, ReplaceDeleteRenameLockAndTheirRefusals) {
  PRZelto_CatalogueEntry p = AddObject("EDIT", zelto::kImageDFS, MakeDisc(800, 1, false));
  EXPECT_FALSE(Files().Put(p, "0", {{"OLD", 0, 0, false, TBytes(10, 1)}}, zelto::TReplaceFiles::Refuse));
  // One No is queued. The first Ask uses it up, and the second finds the script empty and gets
  // Yes, so the same question is first declined and then accepted.
  rCard.rMessages.aAnswers = {TMsgAnswer::No};
  EXPECT_FALSE(Files().Put(p, "0", {{"OLD", 0, 0, false, TBytes(10, 1)}}, zelto::TReplaceFiles::Ask));
  ASSERT_TRUE(Files().Put(p, "0", {{"OLD", 0, 0, false, TBytes(10, 1)}}, zelto::TReplaceFiles::Ask));
  EXPECT_EQ(rCard.rMessages.Texts(),
            (std::vector<std::string>{"The file '$.OLD' exists already on side 0 of 'EDIT'.",
                                      "The file '$.OLD' exists already on side 0 of 'EDIT'.\n\nDo you want to replace it?",
                                      "The file '$.OLD' exists already on side 0 of 'EDIT'.\n\nDo you want to replace it?"}));
  EXPECT_EQ(Files().Read(*p, "0", "OLD"), std::optional<TBytes>(TBytes(10, 1)));

  ASSERT_TRUE(Files().Rename(p, "0", "OLD", "NEWNAME"));
  ASSERT_TRUE(Files().SetLocked(p, "0", {"NEWNAME"}, true));
  // Drops the replace questions, so that the next comparison sees the three refusals alone.
  rCard.rMessages.aShown.clear();
  EXPECT_FALSE(Files().Delete(p, "0", {"NEWNAME"}));
  EXPECT_FALSE(Files().Rename(p, "0", "NEWNAME", "X"));
  EXPECT_FALSE(Files().Delete(p, "0", {"NOFILE"}));
  EXPECT_EQ(rCard.rMessages.Texts(),
            (std::vector<std::string>{
                "The file '$.NEWNAME' on side 0 of 'EDIT' is locked; it is not deleted. Nothing was changed.",
                "The file '$.NEWNAME' on side 0 of 'EDIT' is locked; it is not renamed.",
                "There is no file 'NOFILE' on side 0 of 'EDIT'. Nothing was changed."}));
  // The lock has to go before the deletion can succeed. The file is named in lower case here and
  // with its directory in the next call, and both must find it.
  ASSERT_TRUE(Files().SetLocked(p, "0", {"newname"}, false));
  ASSERT_TRUE(Files().Delete(p, "0", {"$.NEWNAME"}));
  ASSERT_TRUE(Files().SetTitle(p, "0", "TITLE"));
  ASSERT_TRUE(Files().SetBootOption(p, "0", 3));
  zelto::TObjectFiles objAgain = Reloaded();
  p = Find("EDIT");
  EXPECT_EQ(objAgain.List(*p, "0")->size(), 0u);
  // The first 1024 bytes are enough: DFS keeps title and boot option in the catalogue, which is
  // the first two sectors of 256 bytes.
  TBytes aObject(1024);
  Zelto().ReadMMC(aObject.data(), p->intMMCAddress, 1024);
  TAcornDFSDiscObject objDisc;
  ASSERT_TRUE(objDisc.AddDiscSide(aObject));
  EXPECT_EQ(objDisc.aDiscSides()[0].strDiscTitle, "TITLE");
  EXPECT_EQ(objDisc.aDiscSides()[0].intDiscBootOption, 3);
}

// Checks sizes and side names of new discs, then two refusals that return null with a message.
TEST_F(TFilesFixture, NewDiscsAreEmptySidesOneBehindTheOther) {
  const PRZelto_CatalogueEntry p = Files().NewDisc("GAMES.NEW", "BLANK", 80, 2);
  ASSERT_NE(p, nullptr);
  // 80 tracks of 10 sectors of 256 bytes make 204800 bytes a side; 40 tracks make half of that,
  // the 102400 expected below.
  EXPECT_EQ(p->intSizeInBytes, 2 * 204800u);
  EXPECT_EQ(p->intObjectSubtype, zelto::kImageDFS);
  EXPECT_EQ(Files().Sides(*p), (std::vector<std::string>{"0", "2"}));
  const PRZelto_CatalogueEntry p40 = Files().NewDisc("SMALL", "", 40, 1);
  ASSERT_NE(p40, nullptr);
  EXPECT_EQ(p40->intSizeInBytes, 102400u);
  // Object names clash regardless of case, so this one collides with GAMES.NEW.
  EXPECT_EQ(Files().NewDisc("games.new", "", 80, 1), nullptr);
  EXPECT_EQ(Files().NewDisc("X", "", 60, 1), nullptr);
  EXPECT_EQ(rCard.rMessages.Texts(), (std::vector<std::string>{"An object named 'games.new' exists already.",
                                                               "A new disc has 40 or 80 tracks and 1 or 2 sides."}));
}

TEST_F(TFilesFixture, TapeFilesAreAppendedReadAndDeleted) {
  const TBytes aTape = zelto::BuildTapeFile("FIRST", 0x1900, 0x8023, false, fixtures::DataOf(300, 1));
  PRZelto_CatalogueEntry p = AddObject("TAPE", zelto::kImageTape, aTape);
  // Tapes have no sides, so the side is given as an empty string in each call.
  ASSERT_TRUE(Files().Put(p, "", {{"SECOND", 0xE00, 0xE00, false, fixtures::DataOf(1000, 2)}}, zelto::TReplaceFiles::Refuse));
  zelto::TObjectFiles objAgain = Reloaded();
  p = Find("TAPE");
  EXPECT_EQ(objAgain.Read(*p, "", "second"), std::optional<TBytes>(fixtures::DataOf(1000, 2)));
  TBytes aObject(p->intSizeInBytes);
  Zelto().ReadMMC(aObject.data(), p->intMMCAddress, p->intSizeInBytes);
  TUEF objTape;
  // Reads the object with the tape parser as well, which shows that SECOND was appended behind
  // FIRST as a regular tape file.
  objTape.FetchUEF(aObject);
  ASSERT_EQ(objTape.aCatalogue().size(), 2u);
  EXPECT_EQ(objTape.aCatalogue()[1].strFilename, "SECOND");
  EXPECT_EQ(objTape.aCatalogue()[1].intFilelength, 1000u);
  // Deletes the first file, so the one behind it must remain intact in the list.
  ASSERT_TRUE(objAgain.Delete(p, "", {"FIRST"}));
  const auto aList = objAgain.List(*p, "");
  ASSERT_TRUE(aList);
  ASSERT_EQ(aList->size(), 1u);
  EXPECT_EQ((*aList)[0].strName, "SECOND");
}

}  // namespace
