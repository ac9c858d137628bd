/*
 * Checks that a backup taken from one card can be put onto another, and that the messages say
 * exactly what was done, asked or refused. Data runs from the source card through BackupZelto into
 * an index text file and a folder of images, then through RestoreZelto onto the target card.
 * BackUp and Restore wrap these two halves and share the fixture's folder. Several tests remove
 * images or write an index by hand in between to reach the failing paths. Answers to questions
 * have to be queued before the restore runs, since it asks them within the call.
 */
#include "core/commands/Restore.h"

#include <gtest/gtest.h>

#include <map>

#include "commands/CommandFixtures.h"
#include "core/commands/Backup.h"
#include "core/commands/BackupIndex.h"
#include "fakes/FakeProgress.h"

using namespace cmdfix;

namespace {

// preferred_separator is a wide character on Windows, so it is narrowed to char before it goes
// into a std::string.
const std::string kSep(1, static_cast<char>(std::filesystem::path::preferred_separator));
const std::string kHeader = "ZeltoExplorer Backup (today)\r\n";

// The data need not fill whole card sectors. The card rounds it up to a multiple of 512, so 1000
// bytes come back as 1024.
struct TObjectSpec {
  std::uint8_t intMain, intSub;
  std::string strName;
  TBytes aData;
};

// Every kind of object, among them data that the import would convert if it were not
// written byte for byte: a squashed and a full DFS side, two sides, a tape.
std::vector<TObjectSpec> AllKinds() {
  // The names must differ, because Contents keys its map by name and a repeated one would hide an
  // object. The first DFS side is the squashed one: its catalogue gives 800 sectors, but the data
  // stops after 0x130 = 304 of them, 77824 bytes. 3001 and 700 are no multiples of 512 and bring
  // the rounding into the round trip.
  return {
      {1, 82, "DFS 2.26", Pattern(16384, 1)},
      {2, 0, "Tool with a long name of exactly forty-eight ch", Pattern(3001, 2)},
      {3, 1, "GAMES.SQUASHED", DFSSide(800, 0x130 * 256, 0x12F, "SQ")},
      {3, 1, "GAMES.FULL", DFSSide(800, 204800, 0x40, "FULL")},
      {3, 1, "GAMES.TWO", fixtures::Concat({DFSSide(800, 204800, 0x40, "S0"), DFSSide(800, 204800, 0x30, "S2")})},
      {3, 2, "ADFS.DISC", Pattern(655360, 3)},
      {3, 3, "TAPES.ONE", fixtures::MakeTapeBlock("PROG", 0x1900, 0x8023, 0, Pattern(200, 4), 0x80)},
      {4, 9, "unknown kind", Pattern(700, 5)},
  };
}

// Source and target are separate cards, so an object found on the target came through the backup
// files or from the test's own Put.
class RestoreTest : public ::testing::Test {
 protected:
  RestoreTest() : source(16 * 1024 * 1024), target(16 * 1024 * 1024) {}

  // Backs the source card up to folder/b.txt; returns the index path.
  std::string BackUp(const std::vector<TObjectSpec>& aObjects) {
    TZelto& z = source.Formatted();
    for (const TObjectSpec& r : aObjects) {
      // EXPECT and not ASSERT: gtest's ASSERT macros return without a value and do not compile in
      // a function that returns a string.
      EXPECT_NE(Put(z, r.intMain, r.intSub, r.strName, r.aData), nullptr) << r.strName;
    }
    TNoProgress noProgress;
    const std::string strIndex = folder.Path("b.txt");
    EXPECT_EQ(BackupZelto(z, strIndex, "today", false, noProgress, source.rMessages).result, TBackupResult::Done);
    return strIndex;
  }
  TRRestoreReport Restore(const std::string& strIndex, TRestoreFormat format = TRestoreFormat::AsSettings) {
    return RestoreZelto(*target.pZelto, target.rSettings, strIndex, format, aAddList, target.rMessages, progress);
  }
  // The objects of a card by name: kind and bytes.
  static std::map<std::string, std::pair<int, TBytes>> Contents(TZelto& z) {
    // Main type and subtype are folded into one number, 3 and 1 into 3 * 256 + 1 = 769, so one
    // comparison covers both. The bytes are those on the card, rounding included, so compare them
    // with another card's contents and not with the data handed to Put.
    std::map<std::string, std::pair<int, TBytes>> aContents;
    for (auto* p : z.aCatalogue())
      aContents[zelto::EntryName(*p)] = {p->intObjectMaintype * 256 + p->intObjectSubtype, ObjectBytes(z, *p)};
    return aContents;
  }
  // The images lie in a folder named like the index file without its extension: b.txt has its
  // images in b.
  std::string Image(const char* strName) const { return folder.Path("b") + kSep + strName; }

  TCardFixture source, target;
  TTempFolder folder;
  TAddList aAddList;
  TFakeProgress progress;
};

TEST_F(RestoreTest, ARoundTripGivesBackEveryObjectByteForByte) {
  const std::string strIndex = BackUp(AllKinds());
  target.Formatted();

  const TRRestoreReport r = Restore(strIndex);

  EXPECT_EQ(r.result, TRestoreResult::Done);
  EXPECT_EQ(r.intObjects, AllKinds().size());
  EXPECT_EQ(r.intRestored, AllKinds().size());
  // The whole list is compared, so a warning or a question during a restore of a whole backup
  // would fail here.
  EXPECT_EQ(target.rMessages.Texts(), std::vector<std::string>{"Restore done."});
  EXPECT_TRUE(aAddList.empty());
  // Flush and reopen, so that the comparison runs on what reached the card and not on the
  // catalogue the restore left in memory.
  target.pZelto->FlushMMCDevice();
  TZelto& zRestored = target.Open();
  const auto aBefore = Contents(*source.pZelto);
  const auto aAfter = Contents(zRestored);
  // The loop looks up the names of the source alone, so an extra object on the target shows up
  // here and nowhere else.
  ASSERT_EQ(aAfter.size(), aBefore.size());
  for (const auto& [strName, rObject] : aBefore) {
    SCOPED_TRACE(strName);
    // Must be an ASSERT, since at() below throws for a name that is not there.
    ASSERT_EQ(aAfter.count(strName), 1u);
    EXPECT_EQ(aAfter.at(strName).first, rObject.first);
    EXPECT_TRUE(SameBytes(aAfter.at(strName).second, rObject.second));
  }
}

// Reads the index without any card. The images are numbered against the order of Put: TOOL was put
// last and gets IMG00000. The lengths are those on the card, so the 1000 bytes of TOOL are listed
// as 1024.
TEST_F(RestoreTest, TheAddListHoldsEveryImageToBeWrittenAsItIs) {
  const std::string strIndex = BackUp({{3, 1, "HALF", DFSSide(400, 102400, 0x100)},
                                       {3, 1, "FULL", DFSSide(800, 204800, 0x100)},
                                       {2, 0, "TOOL", Pattern(1000, 1)}});
  ASSERT_EQ(zelto::ReadRestoreIndex(strIndex, aAddList, progress, target.rMessages), TRestoreIndexRead::Objects);

  EXPECT_EQ(progress.aStarts, std::vector<std::string>{"Analyzing backupfile '" + strIndex + "'..."});
  ASSERT_EQ(aAddList.size(), 3u);
  struct {
    const char* strName;
    const char* strImage;
    std::uint32_t intLength;
    // Not a mark of discs alone: it is true for the tool as well, and false here for the object of
    // 204800 bytes.
    bool lSquashed;
    int intSub;
  } const aExpected[] = {{"TOOL", "IMG00000.bin", 1024, true, 0},
                         {"FULL", "IMG00001.bin", 204800, false, 1},
                         {"HALF", "IMG00002.bin", 102400, true, 1}};
  for (std::size_t k = 0; k < 3; ++k) {
    const TRZelto_RawCatalogueEntry& e = aAddList[k];
    SCOPED_TRACE(aExpected[k].strName);
    EXPECT_EQ(e.strFilePath, Image(aExpected[k].strImage));
    EXPECT_EQ(e.intFileLength, aExpected[k].intLength);
    EXPECT_EQ(e.intUseableDataLength, aExpected[k].intLength);
    EXPECT_EQ(e.rZeltoCatEntry.intSizeInBytes, aExpected[k].intLength);
    EXPECT_EQ(e.lSquashed, aExpected[k].lSquashed);
    // Makes the import write the image byte for byte. Without it a DFS side could be converted on
    // the way and differ from the object that was backed up.
    EXPECT_TRUE(e.lProcessTransparent);
    EXPECT_TRUE(e.lAnalyzed);
    EXPECT_EQ(e.rZeltoCatEntry.intObjectSubtype, aExpected[k].intSub);
    EXPECT_EQ(zelto::EntryName(e.rZeltoCatEntry), aExpected[k].strName);
    // Where the object lay on the source card is not passed on to the import.
    EXPECT_EQ(e.rZeltoCatEntry.intMMCAddress, 0u);
  }
}

// A missing image is said before the card is touched, the others are restored, and
// the end does not sound like success.
TEST_F(RestoreTest, OnlyTheObjectsWhoseImagesExistAreImportedAndTheMissingOneIsListed) {
  // With this setting the restore asks before it formats, which shows where the question falls
  // between the warning and the end message.
  target.rSettings.lPropertyRestorePreFormat = true;
  const std::string strIndex =
      BackUp({{2, 0, "A", Pattern(600, 1)}, {2, 0, "B", Pattern(700, 2)}, {2, 0, "C", Pattern(800, 3)}});
  // The object put last is numbered first: C is IMG00000, B is IMG00001 and A is IMG00002.
  // Removing the middle one shows that the restore goes on behind the gap.
  std::filesystem::remove(Image("IMG00001.bin"));
  target.Formatted();
  target.rMessages.aAnswers = {TMsgAnswer::No};

  const TRRestoreReport r = Restore(strIndex);

  EXPECT_EQ(r.result, TRestoreResult::Incomplete);
  EXPECT_EQ(r.intRestored, 2u);
  // The order matters: first the warning, then the question, then the end. The question counts the
  // 2 objects that can be restored, not the 3 of the index.
  EXPECT_EQ(target.rMessages.Texts(),
            (std::vector<std::string>{"The backup '" + strIndex +
                                          "' is not whole: 2 of its 3 objects can be restored.\n"
                                          "  IMG00001.bin 'B': the image is missing",
                                      zelto::RestoreFormatQuestionText(2, strIndex),
                                      "Restore incomplete: 2 of 3 objects restored.\n"
                                      "  IMG00001.bin 'B': the image is missing"}));
  EXPECT_EQ(target.rMessages.aShown[0].kind, TMsgKind::Warning);
  EXPECT_EQ(target.rMessages.aShown[2].kind, TMsgKind::Error);
  EXPECT_EQ(target.pZelto->aCatalogue().size(), 2u);
}

// The texts are written out here in full because other tests build their expected messages with
// these same functions and would not notice a changed wording.
TEST(RestoreTexts, QuestionsAndMessages) {
  EXPECT_EQ(
      zelto::RestoreFormatQuestionText(3, "/b/x.txt"),
      "Your Zelto-card will be formatted before importing 3 objects from '/b/x.txt'.\n\n"
      "Press YES to format the Zelto-card or\npress NO to skip formatting or\npress CANCEL to cancel the import.");
  EXPECT_EQ(zelto::RestoreMustFormatQuestionText(1, "/b/x.txt"),
            "Your Zelto-card must be formatted before importing 1 objects from '/b/x.txt'.\n\n"
            "Press YES to format the Zelto-card or\nPress CANCEL to cancel the import.");
  EXPECT_EQ(zelto::NotABackupIndexText("/x"), "File '/x' is not a ZeltoExplorer backup indexfile.");
  EXPECT_EQ(zelto::NoImagesToImportText("/x"), "No images to import found in '/x'.");
  EXPECT_EQ(zelto::RestoreBadLineText("/x", 7, "the subtype is not a number from 0 to 255"),
            "Line 7 of the backup indexfile '/x' cannot be read: the subtype is not a number from 0 to 255.\n"
            "Nothing was imported.");
}

// The format question, by card state, setting and answer.
TEST_F(RestoreTest, FormatQuestionByCardSettingAndAnswer) {
  const std::string strIndex = BackUp({{2, 0, "NEW", Pattern(600, 1)}});
  // A row without a question still queues an answer, which must have no effect: Always with No
  // formats and ends Done. No to the "must" question ends like Cancel, although that question
  // offers just Yes and Cancel.
  struct {
    bool lValidCard, lPreFormat;
    TRestoreFormat format;
    TMsgAnswer answer;
    const char* strQuestion;  // "will", "must" or none
    TRestoreResult result;
    std::size_t intObjectsAfter;  // catalogue entries afterwards (OLD is on a valid card)
  } const aCases[] = {
      {true, false, TRestoreFormat::AsSettings, TMsgAnswer::Yes, "", TRestoreResult::Done, 2},
      {true, true, TRestoreFormat::AsSettings, TMsgAnswer::Yes, "will", TRestoreResult::Done, 1},
      {true, true, TRestoreFormat::AsSettings, TMsgAnswer::No, "will", TRestoreResult::Done, 2},
      {true, true, TRestoreFormat::AsSettings, TMsgAnswer::Cancel, "will", TRestoreResult::Cancelled, 1},
      {true, false, TRestoreFormat::Always, TMsgAnswer::No, "", TRestoreResult::Done, 1},
      {false, false, TRestoreFormat::AsSettings, TMsgAnswer::Yes, "must", TRestoreResult::Done, 1},
      {false, true, TRestoreFormat::AsSettings, TMsgAnswer::Cancel, "must", TRestoreResult::Cancelled, 0},
      {false, false, TRestoreFormat::AsSettings, TMsgAnswer::No, "must", TRestoreResult::Cancelled, 0},
      {false, false, TRestoreFormat::Always, TMsgAnswer::No, "", TRestoreResult::Done, 1},
  };
  for (const auto& c : aCases) {
    // The row number is a pointer distance, so c has to stay a reference into aCases; a copy would
    // give a meaningless number.
    SCOPED_TRACE(std::to_string(&c - aCases));
    // A blank card for each row, so that no format and no object of the row before is left. It
    // counts as not valid until FormatMMC has run.
    target.pCard = std::make_shared<TMemoryCard>(4 * 1024 * 1024);
    target.rMessages = TFakeMessages();
    target.rSettings.lPropertyRestorePreFormat = c.lPreFormat;
    TZelto& z = target.Open();
    if (c.lValidCard) {
      z.FormatMMC();
      Put(z, 2, 0, "OLD", Pattern(100, 9));
    }
    // Has to come after rMessages was replaced above, or the answer would be lost.
    target.rMessages.aAnswers = {c.answer};

    const TRRestoreReport r = Restore(strIndex, c.format);

    EXPECT_EQ(r.result, c.result);
    const std::string strQuestion = c.strQuestion;
    std::vector<std::string> aTexts;
    if (strQuestion == "will") aTexts.push_back(zelto::RestoreFormatQuestionText(1, strIndex));
    if (strQuestion == "must") aTexts.push_back(zelto::RestoreMustFormatQuestionText(1, strIndex));
    // Cancel at the format question adds no text of its own. "Restore cancelled." appears when the
    // import itself is stopped, as in the tests further down.
    if (c.result == TRestoreResult::Done) aTexts.push_back("Restore done.");
    EXPECT_EQ(target.rMessages.Texts(), aTexts);
    if (strQuestion == "must") {
      EXPECT_EQ(target.rMessages.aShown[0].buttons, TMsgButtons::YesCancel);
    }
    if (strQuestion == "will") {
      EXPECT_EQ(target.rMessages.aShown[0].buttons, TMsgButtons::YesNoCancel);
    }
    // OLD and NEW make 2 without a format, NEW alone makes 1 after one. A cancel leaves OLD on a
    // valid card and 0 entries on a blank one.
    EXPECT_EQ(target.pZelto->aCatalogue().size(), c.intObjectsAfter);
    EXPECT_TRUE(aAddList.empty());
  }
}

TEST_F(RestoreTest, IndexFilesThatGiveNothingToImport) {
  target.Formatted();
  // KEEP is the witness: if the card were formatted, it would be gone.
  Put(*target.pZelto, 2, 0, "KEEP", Pattern(100, 1));
  std::filesystem::create_directory(folder.Path("x"));
  WriteFile(folder.Path("x") + kSep + "IMG00000.bin", Pattern(10, 1));
  struct {
    const char* strText;
    TRestoreResult result;
    std::string strMessage;
  } const aCases[] = {
      {"", TRestoreResult::NothingToImport, zelto::NoImagesToImportText(folder.Path("x.txt"))},
      {"ZeltoExplorer Backup", TRestoreResult::NothingToImport, zelto::NoImagesToImportText(folder.Path("x.txt"))},
      {"ZeltoExplorer Backup\r\n 2  0 00000200 00001000 IMG00001.bin MISSING\r\n", TRestoreResult::NothingToImport,
       zelto::NoImagesToImportText(folder.Path("x.txt")) + "\nThe backup '" + folder.Path("x.txt") +
           "' is not whole: 0 of its 1 objects can be restored.\n  IMG00001.bin 'MISSING': the image is missing"},
      {"zeltoexplorer backup\r\n 2  0 00000200 00001000 IMG00000.bin A\r\n", TRestoreResult::Failed,
       zelto::NotABackupIndexText(folder.Path("x.txt"))},
      {"ZeltoExplorer Backup\r\n 2  0 00000200 00001000 IMG00000.bin A\r\n\r\n", TRestoreResult::Failed,
       zelto::RestoreBadLineText(folder.Path("x.txt"), 3, "the main type is not a number from 0 to 255")},
      {"ZeltoExplorer Backup\r\n#\r\n 2  0 00000200 00001000 IMG00000.bin A\r\n 2 300 00000200 00001000 IMG00000.bin B",
       TRestoreResult::Failed,
       zelto::RestoreBadLineText(folder.Path("x.txt"), 4, "the subtype is not a number from 0 to 255")},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.strText);
    WriteFile(folder.Path("x.txt"), std::string(c.strText));
    target.rMessages = TFakeMessages();
    target.rSettings.lPropertyRestorePreFormat = true;

    // Always would format without asking, so KEEP survives only if the index is judged before the
    // card is formatted.
    const TRRestoreReport r = Restore(folder.Path("x.txt"), TRestoreFormat::Always);

    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(target.rMessages.Texts(), std::vector<std::string>{c.strMessage});
    ASSERT_EQ(target.pZelto->aCatalogue().size(), 1u);  // not formatted, nothing added
    EXPECT_EQ(zelto::EntryName(*target.pZelto->aCatalogue()[0]), "KEEP");
    EXPECT_TRUE(aAddList.empty());
  }
}

// Everything is read and checked before the format question: nothing happens to the
// card when one line or one image would fail.
TEST_F(RestoreTest, IndexFilesRefusedBeforeTheCardIsTouched) {
  // The usable size of this card is 4194304 - 8192 = 4186112 bytes. The image of 0x500000 =
  // 5242880 bytes cannot fit even after a format.
  target.pCard = std::make_shared<TMemoryCard>(4 * 1024 * 1024);
  target.Formatted();
  Put(*target.pZelto, 2, 0, "KEEP", Pattern(100, 1));
  const std::string strIndex = folder.Path("x.txt");
  const std::string strImage = folder.Path("x") + kSep + "IMG00000.bin";
  std::filesystem::create_directory(folder.Path("x"));
  struct {
    const char* strLine;
    // The image gets the length its index line gives, 0x64 = 100 bytes for the small ones, so a
    // missing image or a wrong size cannot be the reason for the refusal.
    std::size_t intImageBytes;
    std::string strMessage;
  } const aCases[] = {
      {" 2  0 00500000 00001000 IMG00000.bin HUGE", 0x500000,
       zelto::RestoreTooLargeText(strIndex, 0x500000 + 512 + 512 + 64, 4 * 1024 * 1024 - 8192)},
      {" 2  0 00000064 00001000 IMG00000.bin ", 100, zelto::RestoreBadLineText(strIndex, 2, "the name is empty")},
      {" 2  0 00000064 00001000 IMG00000.bin    ", 100,
       zelto::RestoreBadLineText(strIndex, 2, "the name holds only spaces")},
      {" 2  0 00000064 00001000 IMG00000.bin A\x1b[2J", 100,
       zelto::RestoreBadLineText(strIndex, 2, "the name holds control characters")},
      {" 2  0 0000006G 00001000 IMG00000.bin A", 100,
       zelto::RestoreBadLineText(strIndex, 2, "the size is not a hexadecimal number")},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.strLine);
    WriteFile(strIndex, std::string("ZeltoExplorer Backup\r\n") + c.strLine + "\r\n");
    WriteFile(strImage, Pattern(c.intImageBytes, 2));
    // Always would format at once, and AsSettings would ask and get the Yes queued below. Either
    // way KEEP would be lost if the checks came later, and a question would show as a second
    // message.
    for (const TRestoreFormat format : {TRestoreFormat::Always, TRestoreFormat::AsSettings}) {
      target.rMessages = TFakeMessages();
      target.rSettings.lPropertyRestorePreFormat = true;
      target.rMessages.aAnswers = {TMsgAnswer::Yes};

      const TRRestoreReport r = Restore(strIndex, format);

      EXPECT_EQ(r.result, TRestoreResult::Failed);
      EXPECT_EQ(target.rMessages.Texts(), std::vector<std::string>{c.strMessage});
      ASSERT_EQ(target.pZelto->aCatalogue().size(), 1u);
      EXPECT_EQ(zelto::EntryName(*target.pZelto->aCatalogue()[0]), "KEEP");
      EXPECT_TRUE(aAddList.empty());
    }
  }
}

TEST_F(RestoreTest, AnIndexFileThatCannotBeReadIsReported) {
  target.Formatted();
  const std::string strIndex = folder.Path("none.txt");
  const TRRestoreReport r = Restore(strIndex);
  EXPECT_EQ(r.result, TRestoreResult::Failed);
  ASSERT_EQ(target.rMessages.Texts().size(), 1u);
  // rfind with position 0 tests for a prefix; the text behind the line break is not compared.
  EXPECT_EQ(target.rMessages.Texts()[0].rfind("Could not open file '" + strIndex + "'.\n", 0), 0u);
}

TEST_F(RestoreTest, ABackupStoppedByCancelRestoresExactlyTheObjectsWhoseImagesExist) {
  TZelto& z = source.Formatted();
  for (int k = 0; k < 4; ++k) Put(z, 2, 0, "T" + std::to_string(k), Pattern(1000, static_cast<std::uint8_t>(k)));
  // Cancel is seen at the second update and the object of that update is still written, which
  // leaves two images: T3 as IMG00000 and T2 as IMG00001.
  TFakeProgress cancelling(1);
  const std::string strIndex = folder.Path("c.txt");
  // The index names all four objects although the backup was stopped. That is why the restore can
  // list T1 and T0 by name.
  ASSERT_EQ(BackupZelto(z, strIndex, "d", false, cancelling, source.rMessages).result, TBackupResult::Cancelled);
  target.Formatted();

  // Restored are exactly those; the two left out are named.
  EXPECT_EQ(Restore(strIndex).result, TRestoreResult::Incomplete);
  std::vector<std::string> aNames;
  for (auto* p : target.pZelto->aCatalogue()) aNames.push_back(zelto::EntryName(*p));
  EXPECT_EQ(aNames, (std::vector<std::string>{"T2", "T3"}));  // the lowest two, written before the cancel
  EXPECT_EQ(target.rMessages.Texts().back(),
            "Restore incomplete: 2 of 4 objects restored.\n  IMG00002.bin 'T1': the image is missing\n"
            "  IMG00003.bin 'T0': the image is missing");
}

TEST_F(RestoreTest, ACardThatFillsUpEndsIncompleteNotDone) {
  // The objects would fit an empty card; the object already there leaves room for one.
  const std::string strIndex = BackUp({{2, 0, "BIG1", Pattern(1500000, 1)}, {2, 0, "BIG2", Pattern(1500000, 2)}});
  target.pCard = std::make_shared<TMemoryCard>(4 * 1024 * 1024);
  // THERE and one object need about 3500000 of the 4186112 usable bytes, and the second would
  // bring that to 5000000. The two alone need 3000000, so the refusal for size does not apply and
  // the shortage shows only while writing.
  Put(target.Formatted(), 2, 0, "THERE", Pattern(2000000, 3));

  const TRRestoreReport r = Restore(strIndex);

  EXPECT_EQ(r.result, TRestoreResult::Incomplete);
  EXPECT_EQ(r.intRestored, 1u);
  ASSERT_FALSE(target.rMessages.aShown.empty());
  // BIG2 was put last, is therefore IMG00000 and is written first, so BIG1 is the one left without
  // room.
  EXPECT_EQ(target.rMessages.Texts().back(),
            zelto::RestoreIncompleteText(1, 2, {"IMG00001.bin 'BIG1': it could not be written"}));
  EXPECT_EQ(target.rMessages.aShown.back().kind, TMsgKind::Error);
}

TEST_F(RestoreTest, CancelDuringTheImportEndsWithRestoreCancelled) {
  const std::string strIndex =
      BackUp({{2, 0, "A", Pattern(600, 1)}, {2, 0, "B", Pattern(600, 2)}, {2, 0, "C", Pattern(600, 3)}});
  target.Formatted();
  // The Restore helper passes the fixture's progress, so a test that cancels calls RestoreZelto
  // itself.
  TFakeProgress cancelling(1);
  const TRRestoreReport r = RestoreZelto(*target.pZelto, target.rSettings, strIndex, TRestoreFormat::AsSettings,
                                         aAddList, target.rMessages, cancelling);
  EXPECT_EQ(r.result, TRestoreResult::Cancelled);
  EXPECT_EQ(target.rMessages.Texts(), std::vector<std::string>{"Restore cancelled."});
  // Nothing is rolled back: the object finished before the cancel and the one at which it was seen
  // stay on the card.
  EXPECT_EQ(target.pZelto->aCatalogue().size(), 2u);
}

TEST_F(RestoreTest, ADialogClosedWithoutImportingEndsWithRestoreCancelled) {
  const std::string strIndex = BackUp({{2, 0, "A", Pattern(600, 1)}});
  target.Formatted();
  std::size_t intOffered = 0;
  const TRRestoreReport r =
      RestoreZelto(*target.pZelto, target.rSettings, strIndex, TRestoreFormat::AsSettings, aAddList, target.rMessages,
                   progress, [&](TAddList& aList) -> std::optional<zelto::TImportResult> {
                     intOffered = aList.size();
                     return std::nullopt;
                   });
  EXPECT_EQ(intOffered, 1u);
  EXPECT_EQ(r.result, TRestoreResult::Cancelled);
  EXPECT_EQ(target.rMessages.Texts(), std::vector<std::string>{"Restore cancelled."});
  // The callback saw one entry and did not remove it, so RestoreZelto empties the list on this
  // path too.
  EXPECT_TRUE(aAddList.empty());
}

}  // namespace
