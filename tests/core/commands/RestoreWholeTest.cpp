// A restore knows what it restores: whether the backup is whole is known and said
// before the card is touched, images that are not whole are passed over and listed,
// and the end counts what the card holds afterwards.

#include <gtest/gtest.h>

#include "commands/CommandFixtures.h"
#include "core/add/SpaceTotals.h"
#include "core/commands/Backup.h"
#include "core/commands/BackupIndex.h"
#include "core/commands/Restore.h"
#include "fakes/FakeProgress.h"

using namespace cmdfix;

namespace {

namespace fs = std::filesystem;

const std::string kSep(1, static_cast<char>(fs::path::preferred_separator));

class RestoreWholeTest : public ::testing::Test {
 protected:
  RestoreWholeTest() : source(4 * 1024 * 1024), target(4 * 1024 * 1024) {
    TZelto& z = source.Formatted();
    for (int k = 0; k < 8; ++k)
      Put(z, 2, 0, "T" + std::to_string(k), Pattern(700 + 100 * k, static_cast<std::uint8_t>(k)));
    TNoProgress noProgress;
    strIndex = folder.Path("b.txt");
    EXPECT_EQ(BackupZelto(z, strIndex, "d", false, noProgress, source.rMessages).result, TBackupResult::Done);
    target.Formatted();
    Put(*target.pZelto, 2, 0, "P1", Pattern(100, 11));
    Put(*target.pZelto, 2, 0, "P2", Pattern(100, 12));
  }
  TRRestoreReport Restore(TRestoreFormat format, std::deque<TMsgAnswer> aAnswers = {}) {
    TNoProgress noProgress;
    target.rMessages = TFakeMessages();
    target.rMessages.aAnswers = std::move(aAnswers);
    return RestoreZelto(*target.pZelto, target.rSettings, strIndex, format, aAddList, target.rMessages, noProgress);
  }
  std::vector<std::string> TargetNames() {
    std::vector<std::string> aNames;
    for (auto* p : target.pZelto->aCatalogue()) aNames.push_back(zelto::EntryName(*p));
    return aNames;
  }
  std::string Image(int k) const {
    return folder.Path("b") + kSep + zelto::BackupImageFileName(static_cast<std::uint32_t>(k));
  }

  TCardFixture source, target;
  TTempFolder folder;
  std::string strIndex;
  TAddList aAddList;
};

// The index of T7 (lowest) to T0 names IMG00000 (T7) to IMG00007 (T0).
TEST_F(RestoreWholeTest, AFormatForABackupThatIsNotWholeIsAskedAgainAndNoLeavesTheCard) {
  fs::remove(Image(1));
  fs::remove(Image(6));
  const TRRestoreReport r = Restore(TRestoreFormat::Always, {TMsgAnswer::No});
  EXPECT_EQ(r.result, TRestoreResult::Cancelled);
  EXPECT_EQ(target.rMessages.Texts(),
            (std::vector<std::string>{"The backup '" + strIndex +
                                          "' is not whole: 6 of its 8 objects can be restored.\n"
                                          "  IMG00001.bin 'T6': the image is missing\n"
                                          "  IMG00006.bin 'T1': the image is missing",
                                      zelto::RestoreFormatNotWholeText(6, 8), "Restore cancelled."}));
  EXPECT_EQ(target.rMessages.aShown[1].buttons, TMsgButtons::YesNo);
  EXPECT_EQ(TargetNames(), (std::vector<std::string>{"P1", "P2"}));

  // Yes: formatted, the six written, and the end says what is missing.
  const TRRestoreReport rYes = Restore(TRestoreFormat::Always, {TMsgAnswer::Yes});
  EXPECT_EQ(rYes.result, TRestoreResult::Incomplete);
  EXPECT_EQ(rYes.intRestored, 6u);
  EXPECT_EQ(target.rMessages.Texts().back(),
            "Restore incomplete: 6 of 8 objects restored.\n  IMG00001.bin 'T6': the image is missing\n"
            "  IMG00006.bin 'T1': the image is missing");
  EXPECT_EQ(TargetNames().size(), 6u);
}

TEST_F(RestoreWholeTest, AnIndexCutAtALineBoundaryIsNotWhole) {
  const std::string strText = FileText(strIndex);
  std::size_t intCut = 0;
  for (int intLines = 0; intLines < 5; ++intLines) intCut = strText.find("\r\n", intCut) + 2;  // header, ID, 3 objects
  WriteFile(strIndex, strText.substr(0, intCut));
  const TRRestoreReport r = Restore(TRestoreFormat::AsSettings);
  EXPECT_EQ(r.result, TRestoreResult::Incomplete);
  EXPECT_EQ(r.intRestored, 3u);
  EXPECT_EQ(target.rMessages.Texts(),
            (std::vector<std::string>{
                "The backup '" + strIndex +
                    "' is not whole: 3 of its 8 objects can be restored.\n  the index file lists only 3 of the 8 "
                    "objects",
                "Restore incomplete: 3 of 8 objects restored.\n  the index file lists only 3 of the 8 objects"}));

  // Cut inside the last line: the end line is missing.
  WriteFile(strIndex, strText.substr(0, strText.size() - 5));
  EXPECT_EQ(Restore(TRestoreFormat::AsSettings).result, TRestoreResult::Incomplete);
  EXPECT_EQ(target.rMessages.Texts().front(),
            "The backup '" + strIndex +
                "' is not whole: 8 of its 8 objects can be restored.\n  the index file ends early: its last line is "
                "missing");
}

// One image that is empty or of the wrong size blocks nothing else.
TEST_F(RestoreWholeTest, ImagesThatAreEmptyOrOfTheWrongSizeArePassedOverAndListed) {
  WriteFile(Image(2), TBytes{});
  WriteFile(Image(5), Pattern(100, 1));
  const TRRestoreReport r = Restore(TRestoreFormat::AsSettings);
  EXPECT_EQ(r.result, TRestoreResult::Incomplete);
  EXPECT_EQ(r.intRestored, 6u);
  const std::string strList =
      "\n  IMG00002.bin 'T5': the image is empty\n"
      "  IMG00005.bin 'T2': the image holds 100 bytes, the index gives 1024";
  EXPECT_EQ(target.rMessages.Texts(),
            (std::vector<std::string>{
                "The backup '" + strIndex + "' is not whole: 6 of its 8 objects can be restored." + strList,
                "Restore incomplete: 6 of 8 objects restored." + strList}));
  EXPECT_EQ(TargetNames().size(), 8u);  // P1, P2 and six restored
}

// Two objects whose names differ in case alone: with overwrite on, the second replaces
// the first, and the end counts the card, not the attempts.
TEST(RestoreCount, AnObjectReplacedByALaterOneOfTheSameBackupIsNotCountedAsRestored) {
  TCardFixture source(2 * 1024 * 1024), target(2 * 1024 * 1024);
  Put(source.Formatted(), 2, 0, "ABC", Pattern(600, 1));
  Put(*source.pZelto, 2, 0, "abc", Pattern(600, 2));
  Put(*source.pZelto, 2, 0, "XYZ", Pattern(600, 3));
  TTempFolder folder;
  TNoProgress noProgress;
  ASSERT_EQ(BackupZelto(*source.pZelto, folder.Path("c.txt"), "d", false, noProgress, source.rMessages).result,
            TBackupResult::Done);
  target.Formatted();
  target.rSettings.lPropertyImportOverwrite = true;
  target.rSettings.lPropertyImportAskBeforeOverwrite = false;
  TAddList aAddList;
  const TRRestoreReport r = RestoreZelto(*target.pZelto, target.rSettings, folder.Path("c.txt"),
                                         TRestoreFormat::AsSettings, aAddList, target.rMessages, noProgress);
  EXPECT_EQ(r.result, TRestoreResult::Incomplete);
  EXPECT_EQ(r.intRestored, 2u);
  EXPECT_EQ(r.aRestored.size(), 2u);
  EXPECT_EQ(target.pZelto->aCatalogue().size(), 2u);
  EXPECT_EQ(target.rMessages.Texts(),
            std::vector<std::string>{"Restore incomplete: 2 of 3 objects restored.\n"
                                     "  IMG00001.bin 'abc': replaced by a later object of the same kind and name"});
}

// A restored disc of two sides is written as it is: the add dialog counts its own length.
TEST_F(RestoreWholeTest, ARestoredTwoSidedDiscCountsItsWholeLengthInTheSpaceFigures) {
  TCardFixture disc(2 * 1024 * 1024);
  Put(disc.Formatted(), 3, 1, "TWO",
      fixtures::Concat({DFSSide(800, 204800, 0x40, "S0"), DFSSide(800, 204800, 0x30, "S2")}));
  TNoProgress noProgress;
  ASSERT_EQ(BackupZelto(*disc.pZelto, folder.Path("d.txt"), "d", false, noProgress, disc.rMessages).result,
            TBackupResult::Done);
  ASSERT_EQ(zelto::ReadRestoreIndex(folder.Path("d.txt"), aAddList, noProgress, target.rMessages),
            TRestoreIndexRead::Objects);
  ASSERT_EQ(aAddList.size(), 1u);
  const zelto::TRSpaceTotals r = zelto::AddSpaceTotals(aAddList, 512, 2 * 1024 * 1024, 0);
  EXPECT_EQ(r.intNeeded, 409600 + 512 + 64);
}

}  // namespace
