// A backup is one unit: its index and its image folder restore together or not at
// all, a folder of the user's own is never replaced, and every object that can be read
// is in it, whatever its name.

#include <gtest/gtest.h>

#include <algorithm>

#include "commands/CommandFixtures.h"
#include "core/commands/Backup.h"
#include "core/commands/BackupIndex.h"
#include "core/commands/Restore.h"
#include "fakes/FakeProgress.h"

using namespace cmdfix;

namespace {

namespace fs = std::filesystem;

const std::string kSep(1, static_cast<char>(fs::path::preferred_separator));

class BackupUnitTest : public ::testing::Test {
 protected:
  BackupUnitTest() : oldCard(2 * 1024 * 1024), newCard(2 * 1024 * 1024), target(2 * 1024 * 1024) {
    Put(oldCard.Formatted(), 2, 0, "ONE", Pattern(1000, 1));
    Put(*oldCard.pZelto, 2, 0, "TWO", Pattern(1000, 2));
    Put(newCard.Formatted(), 2, 0, "NEW1", Pattern(1000, 3));
    Put(*newCard.pZelto, 2, 0, "NEW2", Pattern(1000, 4));
    target.Formatted();
    Put(*target.pZelto, 2, 0, "KEEP", Pattern(100, 9));
  }
  TBackupResult Backup(TCardFixture& card, const std::string& strIndex, bool lReplace = false) {
    TNoProgress noProgress;
    return BackupZelto(*card.pZelto, strIndex, "d", lReplace, noProgress, card.rMessages).result;
  }
  TRRestoreReport Restore(const std::string& strIndex) {
    TNoProgress noProgress;
    target.rMessages = TFakeMessages();
    return RestoreZelto(*target.pZelto, target.rSettings, strIndex, TRestoreFormat::Always, aAddList, target.rMessages,
                        noProgress);
  }
  std::vector<std::string> TargetNames() {
    std::vector<std::string> aNames;
    for (auto* p : target.pZelto->aCatalogue()) aNames.push_back(zelto::EntryName(*p));
    return aNames;
  }

  TCardFixture oldCard, newCard, target;
  TTempFolder folder;
  TAddList aAddList;
};

// What a kill between the two renames of a replacing backup leaves: the earlier index
// beside the new images, or the new index beside the earlier images. Neither restores.
TEST_F(BackupUnitTest, AnIndexWithTheImagesOfAnotherBackupIsRefusedBeforeTheCardIsTouched) {
  ASSERT_EQ(Backup(oldCard, folder.Path("b.txt")), TBackupResult::Done);
  ASSERT_EQ(Backup(newCard, folder.Path("n.txt")), TBackupResult::Done);
  // An index of an older version (no ID line), beside a folder that names a backup.
  WriteFile(folder.Path("old.txt"), std::string("ZeltoExplorer Backup (d)\r\n"
                                                " 2  0 00000400 00100000 IMG00000.bin ONE\r\n"
                                                " 2  0 00000400 00100400 IMG00001.bin TWO\r\n"));
  fs::copy(folder.Path("n"), folder.Path("old"));
  struct {
    const char* strIndex;
    const char* strSwapIn;  // the folder put in place of the index's own
  } const aCases[] = {{"b.txt", "n"}, {"n.txt", "b"}, {"old.txt", nullptr}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.strIndex);
    const std::string strIndex = folder.Path(c.strIndex);
    const std::string strFolder = zelto::BackupImageFolder(strIndex);
    if (c.strSwapIn) {
      fs::rename(strFolder, strFolder + "-aside");
      fs::copy(folder.Path(c.strSwapIn), strFolder);
    }
    const TRRestoreReport r = Restore(strIndex);
    EXPECT_EQ(r.result, TRestoreResult::Failed);
    EXPECT_EQ(target.rMessages.Texts(), std::vector<std::string>{zelto::RestoreOtherBackupText(strIndex, strFolder)});
    EXPECT_EQ(TargetNames(), std::vector<std::string>{"KEEP"});
    if (c.strSwapIn) {
      fs::remove_all(strFolder);
      fs::rename(strFolder + "-aside", strFolder);
    }
  }
  // Each with its own folder restores.
  EXPECT_EQ(Restore(folder.Path("b.txt")).result, TRestoreResult::Done);
  EXPECT_EQ(TargetNames(), (std::vector<std::string>{"ONE", "TWO"}));
}

// Only a folder that holds nothing but a backup's own files is replaced.
TEST_F(BackupUnitTest, AFolderOfTheUsersOwnFilesIsNeverReplaced) {
  struct {
    const char* strPlanted;  // below the image folder "games"
    bool lFolder;
  } const aCases[] = {{"notes.txt", false}, {"IMG00000.bin.doc", false}, {"saves", true}, {"IMG00001.bin", true}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.strPlanted);
    TTempFolder here;
    const std::string strIndex = here.Path("games.txt");
    WriteFile(strIndex, std::string("ZeltoExplorer Backup (d)\r\n"));
    const std::string strPlanted = here.Path("games") + kSep + c.strPlanted;
    if (c.lFolder)
      here.Write(std::string("games/") + c.strPlanted + "/mine.txt", {1, 2, 3});
    else
      here.Write(std::string("games/") + c.strPlanted, {1, 2, 3});
    oldCard.rMessages = TFakeMessages();
    EXPECT_EQ(Backup(oldCard, strIndex, true), TBackupResult::Failed);
    EXPECT_EQ(oldCard.rMessages.Texts(),
              std::vector<std::string>{zelto::BackupFolderForeignText(here.Path("games"), c.strPlanted)});
    EXPECT_TRUE(fs::exists(strPlanted));
    EXPECT_EQ(FileText(strIndex), "ZeltoExplorer Backup (d)\r\n");
  }
  // A file where the image folder would go is the user's too.
  TTempFolder here;
  WriteFile(here.Path("games"), std::string("mine"));
  EXPECT_EQ(Backup(oldCard, here.Path("games.txt"), true), TBackupResult::Failed);
  EXPECT_EQ(FileText(here.Path("games")), "mine");
}

TEST_F(BackupUnitTest, AnImageFolderOfAnotherIndexFileIsNotReplaced) {
  ASSERT_EQ(Backup(oldCard, folder.Path("s.txt")), TBackupResult::Done);
  const TBytes aImage = FileBytes(folder.Path("s") + kSep + "IMG00000.bin");
  newCard.rMessages = TFakeMessages();
  EXPECT_EQ(Backup(newCard, folder.Path("s.lst"), true), TBackupResult::Failed);
  EXPECT_EQ(newCard.rMessages.Texts(),
            std::vector<std::string>{zelto::BackupFolderOfOtherText(folder.Path("s"), folder.Path("s.txt"))});
  EXPECT_TRUE(SameBytes(FileBytes(folder.Path("s") + kSep + "IMG00000.bin"), aImage));
  EXPECT_FALSE(fs::exists(folder.Path("s.lst")));
  // The index's own backup may still be replaced.
  EXPECT_EQ(Backup(newCard, folder.Path("s.txt"), true), TBackupResult::Done);
}

// Names an index line cannot carry as they are: backed up coded, listed at the end, and
// restored to the same bytes.
TEST_F(BackupUnitTest, EveryNameIsBackedUpAndRestoredByteForByte) {
  const std::string aNames[] = {"TWO\r\nLINES", "ESC\x1b[2J", "   ", "", "TAB\tX"};
  TCardFixture card(2 * 1024 * 1024);
  Put(card.Formatted(), 2, 0, "FINE", Pattern(100, 1));
  for (std::size_t k = 0; k < std::size(aNames); ++k)
    ASSERT_NE(Put(*card.pZelto, 2, 0, aNames[k], Pattern(100 + k, static_cast<std::uint8_t>(k))), nullptr);
  const std::string strIndex = folder.Path("n.txt");
  EXPECT_EQ(Backup(card, strIndex), TBackupResult::Done);
  ASSERT_EQ(card.rMessages.Texts().size(), 1u);
  // Listed in the order of the index (by card address: the last placed first).
  EXPECT_EQ(card.rMessages.Texts()[0],
            "Zelto successfully backed up.\n5 objects have names that an index line cannot hold as they are:\n"
            "  'TAB\\x09X'\n  ''\n  '   '\n  'ESC\\x1B[2J'\n  'TWO\\x0D\\x0ALINES'\n"
            "The index gives them in a coded form that a restore turns back into the same names.");
  // An older reader skips the "#" lines and finds printable stand-ins.
  const std::string strText = FileText(strIndex);
  EXPECT_NE(strText.find("\r\n#Name \r\n"), std::string::npos);
  EXPECT_NE(strText.find(" IMG00003.bin ESC?[2J\r\n"), std::string::npos);

  EXPECT_EQ(Restore(strIndex).result, TRestoreResult::Done);
  std::vector<std::string> aExpected(std::begin(aNames), std::end(aNames));
  aExpected.push_back("FINE");
  std::vector<std::string> aGot = TargetNames();
  std::sort(aExpected.begin(), aExpected.end());
  std::sort(aGot.begin(), aGot.end());
  EXPECT_EQ(aGot, aExpected);
}

}  // namespace
