/*
 * Runs a backup of a fake card into a temporary folder and checks what is left behind: the index
 * text, the image files, the messages and the progress calls. Most tests share one card that is
 * prepared and flushed before the test body, then plant files, a cancel or a failure, and call the
 * backup through one helper. Expected index text is rebuilt afterwards from the finished index,
 * because the backup chooses its own ID. Two tests build their own card instead, one with many
 * objects and one with none.
 */
#include "core/commands/Backup.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <csignal>

#include "commands/CommandFixtures.h"
#include "core/commands/BackupIndex.h"
#include "fakes/FakeProgress.h"

using namespace cmdfix;

namespace {

// Paths inside the image folder are compared with message texts character by character, so they
// need the platform's own separator. The cast is there because that constant is a wide character
// on Windows.
const std::string kSep(1, static_cast<char>(std::filesystem::path::preferred_separator));

class BackupTest : public ::testing::Test {
 protected:
  // A card holding A (placed first, so highest), a deleted object X, then B (lowest).
  void SetUp() override {
    // The store places each new object below the earlier ones, so the order of the Put calls fixes
    // the address order and with it the image numbers: B becomes image 0 and A image 1.
    TZelto& z = fix.Formatted();
    aA = Pattern(10000, 1);  // stored as 10240 bytes: the image holds the card's bytes, zeros included
    aB = DFSSide(400, 102400, 0x100, "BEE");
    pA = Put(z, 2, 0, "A tool", aA);
    PRZelto_CatalogueEntry pX = Put(z, 3, 1, "X", Pattern(2048, 2));
    pB = Put(z, 3, 1, "GAMES.B", aB);
    // X is changed through a copy of its record handed to the store. It stays in the catalogue
    // with main type 0, so a backup still counts it as a progress step but gives it no index line
    // and no image.
    TRZelto_CatalogueEntry rDeleted = *pX;
    rDeleted.intObjectMaintype = 0;
    z.UpdateCatEntry(pX, &rDeleted);
    // Flushing here lets a test check later that a backup left no unwritten bytes: without it the
    // bytes of this setup would still be pending.
    z.FlushMMCDevice();
  }
  // The date is a fixed text, so the header line of the index can be predicted. Messages go to the
  // fixture's list, which a test resets before a second run if it compares the texts of that run
  // alone.
  TRBackupReport Backup(const std::string& strIndex, TProgress& rProgress, bool lReplace = false) {
    return BackupZelto(*fix.pZelto, strIndex, "10.11.2017 14:03", lReplace, rProgress, fix.rMessages);
  }
  // The names in the folder, sorted.
  static std::vector<std::string> Names(const std::string& strFolder) {
    // Sorted because directory iteration has no defined order, while the tests compare whole
    // lists.
    std::vector<std::string> aNames;
    for (const auto& e : std::filesystem::directory_iterator(strFolder)) aNames.push_back(e.path().filename().string());
    std::sort(aNames.begin(), aNames.end());
    return aNames;
  }
  // The index of this card, with the ID that the backup in strIndex chose.
  std::string IndexOfThisCard(const std::string& strIndex) const {
    char szA[80], szB[80];
    // Each line holds main type, subtype, size and address in hex, image name and object name. B
    // comes first as it has the lowest address. The sizes are those on the card: 0x19000 is 102400
    // bytes, and 0x2800 is 10240, not the 10000 bytes that A was made from.
    std::snprintf(szB, sizeof szB, " 3  1 00019000 %8.8X IMG00000.bin GAMES.B", pB->intMMCAddress);
    std::snprintf(szA, sizeof szA, " 2  0 00002800 %8.8X IMG00001.bin A tool", pA->intMMCAddress);
    return IndexWithId(strIndex, "10.11.2017 14:03", std::string(szB) + "\r\n" + szA + "\r\n", 2);
  }
  // The image folder is named after the index without its extension: 20171110.txt goes with the
  // folder 20171110.
  std::string Expected(const char* strName) const { return folder.Path("20171110") + kSep + strName; }

  TCardFixture fix;
  TTempFolder folder;
  TFakeProgress progress;
  TBytes aA, aB;
  // These point at records owned by the store in fix. IndexOfThisCard reads their addresses after
  // the backup has run, so they have to be still valid then.
  PRZelto_CatalogueEntry pA = nullptr, pB = nullptr;
};

TEST_F(BackupTest, IndexLinesInAddressOrderAndImagesHoldingTheCardsBytes) {
  const std::string strIndex = folder.Path("20171110.txt");
  const TRBackupReport r = Backup(strIndex, progress);

  EXPECT_EQ(r.result, TBackupResult::Done);
  // Two lines for three catalogue entries: the deleted X is left out.
  EXPECT_EQ(r.intObjectLines, 2u);
  EXPECT_EQ(r.intImagesWritten, 2u);
  EXPECT_EQ(FileText(strIndex), IndexOfThisCard(strIndex));
  EXPECT_EQ(FileText(Expected(zelto::kBackupIdFileName)),
            "ZeltoExplorer Backup " + zelto::ParseBackupIndex(FileText(strIndex)).strId + "\r\n");
  EXPECT_TRUE(SameBytes(FileBytes(Expected("IMG00000.bin")), aB));
  // The image is as long as the space on the card, so the 10000 bytes of A are followed by 240
  // zeros.
  EXPECT_TRUE(SameBytes(FileBytes(Expected("IMG00001.bin")), Resized(aA, 10240)));
  // X lies between B and A but uses up no number, so the images end at 1.
  EXPECT_FALSE(std::filesystem::exists(Expected("IMG00002.bin")));

  EXPECT_EQ(progress.aStarts, std::vector<std::string>{"Backing up Zelto (3 objects)..."});
  EXPECT_EQ(progress.aExtra, (std::vector<std::string>{"Object 1 (GAMES.B) ", "Object 2 (X) ", "Object 3 (A tool) "}));
  // Whole percentages after each of three entries: 1/3 gives 33, 2/3 gives 67 and 3/3 gives 100.
  // The deleted entry moves the bar too.
  EXPECT_EQ(progress.aValues, (std::vector<float>{33, 67, 100}));
  EXPECT_EQ(progress.intFinishes, 1);
  EXPECT_EQ(fix.rMessages.Texts(), std::vector<std::string>{"Zelto successfully backed up."});
  EXPECT_EQ(fix.rMessages.aShown[0].kind, TMsgKind::Information);
  EXPECT_FALSE(fix.pZelto->lAnyBytesUnwritten());  // backup only reads
}

// What a backup finds in its image folder, and what it leaves there.
TEST_F(BackupTest, AnImageFolderHoldingOtherFilesIsReplacedOnlyWhenAskedAndOnlyOnceTheNewBackupIsComplete) {
  const std::string strIndex = folder.Path("20171110.txt");
  std::filesystem::create_directory(folder.Path("20171110"));
  // The planted files are chosen to show leftovers. This one is longer than the new 102400-byte
  // image, IMG00005.bin has a number that the new backup doesn't use, and the 5000-byte index is
  // longer than the new one, so writing over them in place would leave a visible tail or an extra
  // file.
  WriteFile(Expected("IMG00000.bin"), Pattern(999999, 7));
  WriteFile(Expected("IMG00005.bin"), std::string("older backup"));
  WriteFile(strIndex, std::string(5000, 'z'));

  TRBackupReport r = Backup(strIndex, progress);
  EXPECT_EQ(r.result, TBackupResult::Failed);
  EXPECT_EQ(fix.rMessages.Texts(), std::vector<std::string>{"The image folder '" + folder.Path("20171110") +
                                                            "' exists already and is not empty. Nothing was written."});
  EXPECT_EQ(FileBytes(Expected("IMG00000.bin")).size(), 999999u);
  EXPECT_EQ(FileText(strIndex), std::string(5000, 'z'));
  // Listing the parent folder as well shows that the refused run left no working file or folder
  // beside the backup.
  EXPECT_EQ(Names(folder.Path("")), (std::vector<std::string>{"20171110", "20171110.txt"}));

  // Starts a fresh list, so that the message of the refused run doesn't mix with those of the
  // replacing run.
  fix.rMessages = TFakeMessages();
  r = Backup(strIndex, progress, true);
  EXPECT_EQ(r.result, TBackupResult::Done);
  EXPECT_EQ(fix.rMessages.Texts(), std::vector<std::string>{"Zelto successfully backed up."});
  EXPECT_EQ(FileText(strIndex), IndexOfThisCard(strIndex));
  // IMG00005.bin is gone: the folder is replaced as a whole, not merged with the new images.
  EXPECT_EQ(Names(folder.Path("20171110")),
            (std::vector<std::string>{"IMG00000.bin", "IMG00001.bin", zelto::kBackupIdFileName}));
  EXPECT_TRUE(SameBytes(FileBytes(Expected("IMG00000.bin")), aB));
  EXPECT_EQ(Names(folder.Path("")), (std::vector<std::string>{"20171110", "20171110.txt"}));
}

// A cancelled run that replaces nothing keeps its partial result, but here that would cost the
// user a whole earlier backup. So the new files are dropped, and the old index and folder stay as
// they were.
TEST_F(BackupTest, AReplacingBackupThatIsCancelledKeepsTheEarlierBackupWhole) {
  const std::string strIndex = folder.Path("20171110.txt");
  std::filesystem::create_directory(folder.Path("20171110"));
  WriteFile(Expected("IMG00000.bin"), std::string("older backup"));
  WriteFile(strIndex, std::string("older index"));
  // The cancel takes effect at the second progress step, when writing has already begun, so there
  // is new work to throw away.
  TFakeProgress cancelling(1);

  const TRBackupReport r = Backup(strIndex, cancelling, true);

  EXPECT_EQ(r.result, TBackupResult::Cancelled);
  EXPECT_EQ(fix.rMessages.Texts(),
            std::vector<std::string>{"Zelto backup cancelled.\nThe earlier backup '" + strIndex + "' was kept."});
  EXPECT_EQ(FileText(strIndex), "older index");
  EXPECT_EQ(Names(folder.Path("20171110")), std::vector<std::string>{"IMG00000.bin"});
  EXPECT_EQ(FileText(Expected("IMG00000.bin")), "older backup");
  // Nothing of the abandoned backup remains beside the earlier one.
  EXPECT_EQ(Names(folder.Path("")), (std::vector<std::string>{"20171110", "20171110.txt"}));
}

#ifndef _WIN32  // links as POSIX systems have them
// A link planted where an image goes is never written through, and a folder holding
// one is not a backup's own: it is never replaced.
TEST_F(BackupTest, ALinkInTheImageFolderIsNeitherFollowedNorReplaced) {
  const std::string strIndex = folder.Path("20171110.txt");
  WriteFile(folder.Path("target"), std::string("precious"));
  std::filesystem::create_directory(folder.Path("20171110"));
  std::filesystem::create_symlink(folder.Path("target"), Expected("IMG00000.bin"));

  // Without the replace flag any folder that isn't empty is refused. The second call sets the flag
  // and so reaches the check of what the folder holds, which names the link in its message.
  EXPECT_EQ(Backup(strIndex, progress).result, TBackupResult::Failed);
  EXPECT_EQ(FileText(folder.Path("target")), "precious");
  fix.rMessages = TFakeMessages();
  EXPECT_EQ(Backup(strIndex, progress, true).result, TBackupResult::Failed);
  EXPECT_EQ(fix.rMessages.Texts(),
            std::vector<std::string>{zelto::BackupFolderForeignText(folder.Path("20171110"), "IMG00000.bin")});
  EXPECT_EQ(FileText(folder.Path("target")), "precious");
  EXPECT_TRUE(std::filesystem::is_symlink(Expected("IMG00000.bin")));
  // Neither refused run left an index, which would otherwise describe images that don't exist.
  EXPECT_FALSE(std::filesystem::exists(strIndex));
}

// --force replaces only a regular file: a link at the index's name stays, and so
// does what it points at.
TEST_F(BackupTest, AnIndexFileThatIsALinkIsNeitherFollowedNorReplaced) {
  const std::string strIndex = folder.Path("20171110.txt");
  WriteFile(folder.Path("target"), std::string("precious"));
  std::filesystem::create_symlink(folder.Path("target"), strIndex);
  EXPECT_EQ(Backup(strIndex, progress, true).result, TBackupResult::Failed);
  EXPECT_EQ(fix.rMessages.Texts(), std::vector<std::string>{"The file '" + strIndex +
                                                            "' is a symbolic link: it is never replaced. Nothing "
                                                            "was written."});
  EXPECT_EQ(FileText(folder.Path("target")), "precious");
  EXPECT_TRUE(std::filesystem::is_symlink(strIndex));
  // The refusal comes before any output, so no image folder appears either.
  EXPECT_FALSE(std::filesystem::exists(folder.Path("20171110")));
}
#endif

TEST_F(BackupTest, CancelLeavesACompleteIndexAndTheImagesUpToItAndSaysItWasCancelled) {
  // Placed last, C has the lowest address. The order is then C, B, X, A, with images 0 and 1 for C
  // and B.
  Put(*fix.pZelto, 2, 0, "C", Pattern(600, 3));
  TFakeProgress cancelling(1);  // pressed during the first update, seen at the second
  const std::string strIndex = folder.Path("20171110.txt");
  const TRBackupReport r = Backup(strIndex, cancelling);

  EXPECT_EQ(r.result, TBackupResult::Cancelled);
  EXPECT_EQ(r.intObjectLines, 3u);
  EXPECT_EQ(r.intImagesWritten, 2u);  // C, lowest, then B, whose progress step saw the Cancel
  EXPECT_EQ(cancelling.aValues.size(), 2u);
  const zelto::TRBackupIndex rIndex = zelto::ParseBackupIndex(FileText(strIndex));
  // All three objects are listed though the image of A is missing: the index is complete before
  // the images are, so a cancel shortens the set of images and not the list.
  EXPECT_EQ(rIndex.aObjects.size(), 3u);
  EXPECT_TRUE(SameBytes(FileBytes(Expected("IMG00001.bin")), aB));
  EXPECT_FALSE(std::filesystem::exists(Expected("IMG00002.bin")));
  EXPECT_EQ(fix.rMessages.Texts(),
            std::vector<std::string>{"Zelto backup cancelled: the images of 2 of 3 objects were written."});
  EXPECT_EQ(fix.rMessages.aShown[0].kind, TMsgKind::Information);
}

// Images are named in batches; a card with more objects than one batch gets every one.
TEST(BackupManyObjects, EveryImageOfSeveralBatchesHoldsItsObjectsBytes) {
  // A card of 4 MB has room for the 1100 objects of 512 bytes, about 550 KB.
  TCardFixture fix{4 * 1024 * 1024};
  TZelto& z = fix.Formatted();
  constexpr int kObjects = 1100;
  // The names run from T10000 to T11099, all of one width, so the number can be read back from the
  // name. The seed is cut to one byte and repeats every 256 objects: k = 1099 gives 75.
  for (int k = 0; k < kObjects; ++k)
    Put(z, 2, 0, "T" + std::to_string(10000 + k), Pattern(512, static_cast<std::uint8_t>(k)));
  ASSERT_TRUE(z.FlushMMCDevice());
  TTempFolder folder;
  TFakeProgress progress;
  const std::string strIndex = folder.Path("many.txt");
  const TRBackupReport r = BackupZelto(z, strIndex, "10.11.2017 14:03", false, progress, fix.rMessages);
  EXPECT_EQ(r.result, TBackupResult::Done);
  EXPECT_EQ(r.intImagesWritten, static_cast<std::size_t>(kObjects));
  const zelto::TRBackupIndex rIndex = zelto::ParseBackupIndex(FileText(strIndex));
  ASSERT_EQ(rIndex.aObjects.size(), static_cast<std::size_t>(kObjects));
  std::size_t intFiles = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder.Path("many"))) {
    (void)e;
    ++intFiles;
  }
  EXPECT_EQ(intFiles, static_cast<std::size_t>(kObjects) + 1);  // and the ID file
  for (const zelto::TRBackupIndexObject& o : rIndex.aObjects) {
    // Turns the name back into k, so each image is checked against its own object's bytes whatever
    // order the index has: T10300 gives 300, whose seed is 44.
    const int k = std::stoi(o.strName.substr(1)) - 10000;
    EXPECT_TRUE(SameBytes(FileBytes(folder.Path("many") + kSep + o.strImageFileName),
                          Pattern(512, static_cast<std::uint8_t>(k))))
        << o.strName;
  }
}

TEST_F(BackupTest, AnIndexFileThatCannotBeCreatedEndsWithItsMessageOnly) {
  // The parent folder doesn't exist, so creating the index fails before the first object.
  const std::string strIndex = folder.Path("missing") + kSep + "x.txt";
  const TRBackupReport r = Backup(strIndex, progress);
  EXPECT_EQ(r.result, TBackupResult::Failed);
  EXPECT_EQ(fix.rMessages.Texts(), std::vector<std::string>{"Could not create file '" + strIndex + "'."});
  // Progress is closed once on this early exit too, although no step was reported.
  EXPECT_EQ(progress.intFinishes, 1);
  EXPECT_TRUE(progress.aValues.empty());
}

// Dropping the extension gives the folder name. With no extension to drop, index and folder would
// need the same path, so the name is refused up front.
TEST_F(BackupTest, AnIndexNameWithoutExtensionIsRefusedBeforeAnythingIsWritten) {
  const std::string strIndex = folder.Path("noext");
  const TRBackupReport r = Backup(strIndex, progress);
  EXPECT_EQ(r.result, TBackupResult::Failed);
  EXPECT_EQ(fix.rMessages.Texts(), std::vector<std::string>{"The index file name '" + strIndex +
                                                            "' has no extension, so its image folder would have the "
                                                            "same name."});
  EXPECT_TRUE(Names(folder.Path("")).empty());
}

#ifndef _WIN32  // file size limits as POSIX systems have them
// A PC disk that fills up, shown by a file size limit: no image is ever left cut short.
TEST_F(BackupTest, AnImageThatCannotBeWrittenWholeLeavesNoImageAndTheRunSaysSo) {
  struct rlimit rOld {};
  getrlimit(RLIMIT_FSIZE, &rOld);
  // By default SIGXFSZ ends the process when a write passes the limit. Ignored, the write fails
  // with an error instead, which the backup can report.
  const auto fnOldSignal = std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
  // without special rights.
  struct rlimit rSmall = rOld;
  rSmall.rlim_cur = 8192;  // GAMES.B (102400 bytes) is cut here; the index fits
  setrlimit(RLIMIT_FSIZE, &rSmall);
  const TRBackupReport r = Backup(folder.Path("20171110.txt"), progress);
  // The limit and the signal action hold for the whole process, so both are put back before the
  // checks and the tests that follow.
  setrlimit(RLIMIT_FSIZE, &rOld);
  std::signal(SIGXFSZ, fnOldSignal);

  EXPECT_EQ(r.result, TBackupResult::Failed);
  EXPECT_EQ(r.intImagesWritten, 0u);
  // A, at 10240 bytes, is above 8192 as well, so both images count as lost, yet the error text
  // appears just once, for the first.
  EXPECT_EQ(fix.rMessages.Texts(),
            (std::vector<std::string>{"Could not write file '" + Expected("IMG00000.bin") + "'.\nFile too large",
                                      "Zelto backup incomplete: the images of 2 of 2 objects could not be written."}));
  // The part of IMG00000.bin that did fit has been removed again.
  EXPECT_EQ(Names(folder.Path("20171110")), std::vector<std::string>{zelto::kBackupIdFileName});
  EXPECT_EQ(zelto::ParseBackupIndex(FileText(folder.Path("20171110.txt"))).aObjects.size(), 2u);
}

#endif

TEST_F(BackupTest, AnObjectThatCannotBeReadLeavesNoImage) {
  fix.intCacheSize = 4096;
  // The objects have to be on the card itself before it is opened again with the other cache size.
  fix.pZelto->FlushMMCDevice();
  fix.Open();  // a small cache window, so every object is read from the card
  // Makes the next card read fail, which strikes GAMES.B as the first object in address order.
  // Later reads work, so A is still saved.
  fix.pCard->intFailReadAt = fix.pCard->intReads + 1;
  const TRBackupReport r = Backup(folder.Path("20171110.txt"), progress);

  EXPECT_EQ(r.result, TBackupResult::Failed);
  // Guards the index below: with fewer than two messages, size() - 2 would wrap around.
  ASSERT_GE(fix.rMessages.Texts().size(), 2u);
  EXPECT_EQ(fix.rMessages.Texts()[fix.rMessages.Texts().size() - 2], "Could not read from Zelto.");
  EXPECT_EQ(fix.rMessages.Texts().back(),
            "Zelto backup incomplete: the images of 1 of 2 objects could not be written.");
  // A keeps number 1 although image 0 is missing, since the index has already tied the names to
  // the objects.
  EXPECT_EQ(Names(folder.Path("20171110")), (std::vector<std::string>{"IMG00001.bin", zelto::kBackupIdFileName}));
  EXPECT_TRUE(SameBytes(FileBytes(Expected("IMG00001.bin")), Resized(aA, 10240)));
}

TEST_F(BackupTest, ACardThatCannotBeOpenedWritesNothing) {
  // Set after the fixture has opened the card, so it is the backup's own opening that fails.
  fix.pCard->lRefuseOpen = true;
  const TRBackupReport r = Backup(folder.Path("20171110.txt"), progress);
  EXPECT_EQ(r.result, TBackupResult::Failed);
  EXPECT_EQ(fix.rMessages.aShown.size(), 1u);  // the store's open error
  EXPECT_FALSE(std::filesystem::exists(folder.Path("20171110.txt")));
  EXPECT_EQ(progress.intFinishes, 1);
}

// With no objects the index still has its header, ID and end lines, and the image folder is made
// all the same. The date text "d" shows that the date is copied as given, without being parsed.
TEST(BackupEmptyCard, AnEmptyCatalogueGivesTheHeaderLineAlone) {
  TCardFixture fix;
  fix.Formatted();
  TTempFolder folder;
  TNoProgress progress;
  const TRBackupReport r = BackupZelto(*fix.pZelto, folder.Path("e.txt"), "d", false, progress, fix.rMessages);
  EXPECT_EQ(r.result, TBackupResult::Done);
  EXPECT_EQ(FileText(folder.Path("e.txt")), IndexWithId(folder.Path("e.txt"), "d", "", 0));
  EXPECT_TRUE(std::filesystem::is_directory(folder.Path("e")));
}

}  // namespace
