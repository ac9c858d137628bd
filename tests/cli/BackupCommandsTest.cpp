// zelto backup and zelto restore: index files, image folders and cards restored from them.

#include "CliTestSupport.h"
#include "commands/CommandFixtures.h"
#include "core/commands/BackupIndex.h"

using namespace cmdfix;

namespace {

// The image paths in messages are the system's own: a backslash on Windows.
const std::string kSep(1, static_cast<char>(std::filesystem::path::preferred_separator));

using TLines = std::vector<std::string>;

// Three objects of different kinds go onto card.img, and each test drives the program through Run,
// then checks exit status, messages and the bytes on disk. Sizes and addresses in the expected
// lines follow from SetUp's objects, so changing one of them there shifts the numbers in several
// tests.
class BackupCommandsTest : public TCliTest {
 protected:
  // The settings name card.img as the drive, so a Run without -d works on it. The list order
  // matters: TOOL is placed first and gets the highest address, and the backup lists the objects
  // from the last one placed to the first.
  void SetUp() override {
    TCliTest::SetUp();
    MakeCard("card.img", "2M");  // objects stack down from 0x1FE000
    WriteSettings("[General]\nMMCDrive=card.img\n");
    PutOnCardImage(Path("card.img").string(),
                   {{2, 0, "TOOL", cmdfix::Pattern(3000, 1)},
                    {3, 1, "GAMES.ELITE", DFSSide(800, 204800, 0x12F)},
                    {3, 3, "TAPE", fixtures::MakeTapeBlock("P", 0x1900, 0x1900, 0, cmdfix::Pattern(100, 2), 0x80)}});
  }
  // Reads an object through "get -o -", so its bytes arrive as standard output. A failing get is
  // reported but doesn't stop the test; the caller then compares whatever was output.
  TBytes Get(const std::string& strCard, const std::string& strName) const {
    const TRRun r = Run({"-d", strCard, "get", "-o", "-", strName});
    EXPECT_EQ(r.intExit, 0) << r.strErr;
    return TBytes(r.strOut.begin(), r.strOut.end());
  }
  // A backup keeps its images in a folder named like the index without its extension: the images
  // of 20171110.txt are in 20171110.
  std::string Image(const std::string& strFolder, const char* strName) const {
    return (Path(strFolder) / strName).string();
  }
};

TEST_F(BackupCommandsTest, BackupWritesTheIndexLinesAndTheImages) {
  const TRRun r = Run({"backup", "20171110.txt"});

  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(r.strOut, "");
  EXPECT_EQ(r.strErr, "Zelto successfully backed up.\n");
  // The text between the brackets of the first line isn't compared, only its frame. The id is read
  // back from the index itself, and the lines around the objects are rebuilt from it, so
  // everything after the first line can be compared exactly.
  const std::string strIndex = FileText(Path("20171110.txt").string());
  const std::size_t intHeaderEnd = strIndex.find("\r\n");
  ASSERT_NE(intHeaderEnd, std::string::npos);
  EXPECT_EQ(strIndex.substr(0, 22), "ZeltoExplorer Backup (");
  EXPECT_EQ(strIndex[intHeaderEnd - 1], ')');
  const std::string strId = zelto::ParseBackupIndex(strIndex).strId;
  // Addresses can be worked out by hand. TOOL's 3000 bytes take six 512-byte sectors, 0xC00, so it
  // starts at 0x1FE000 - 0xC00 = 0x1FD400. Each further object leaves one sector free above
  // itself: GAMES.ELITE is at 0x1FD400 - 0x200 - 0x32000 = 0x1CB200, and TAPE at 0x1CB200 - 0x200
  // - 0x200 = 0x1CAE00.
  EXPECT_EQ(strIndex.substr(intHeaderEnd + 2), zelto::BackupIdLine(strId, 3) +
                                                   "\r\n"
                                                   " 3  3 00000200 001CAE00 IMG00000.bin TAPE\r\n"
                                                   " 3  1 00032000 001CB200 IMG00001.bin GAMES.ELITE\r\n"
                                                   " 2  0 00000C00 001FD400 IMG00002.bin TOOL\r\n" +
                                                   zelto::BackupEndLine(strId) + "\r\n");
  EXPECT_TRUE(SameBytes(FileBytes(Image("20171110", "IMG00001.bin")), DFSSide(800, 204800, 0x12F)));
  // Images hold whole sectors, not the length first given: 3000 bytes come back as 3072, matching
  // the 00000C00 in the index.
  EXPECT_TRUE(SameBytes(FileBytes(Image("20171110", "IMG00002.bin")), Resized(cmdfix::Pattern(3000, 1), 3072)));
  EXPECT_EQ(FileBytes(Image("20171110", "IMG00000.bin")).size(), 512u);
}

TEST_F(BackupCommandsTest, BackupRefusesToReplaceAnIndexWithoutForceAndReportsFolderProblems) {
  // Any existing file of that name blocks the backup, not just an earlier index, and its text must
  // survive the refusal.
  WriteFile(Path("old.txt").string(), std::string("keep me"));
  TRRun r = Run({"backup", "old.txt"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strErr, "The file 'old.txt' exists already. Use --force to replace it.\n");
  EXPECT_EQ(FileText(Path("old.txt").string()), "keep me");
  EXPECT_EQ(Run({"backup", "--force", "old.txt"}).intExit, 0);

  // The parent folder of an index isn't created on the way; a missing one ends the command.
  r = Run({"backup", "nofolder/x.txt"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strErr, "Could not create file 'nofolder/x.txt'.\n");

  // A name without extension gets ".txt", so its image folder has a name of its own.
  std::filesystem::create_directory(Path("noext"));
  r = Run({"backup", "noext/mybackup"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(zelto::ParseBackupIndex(FileText(Path("noext/mybackup.txt").string())).aObjects.size(), 3u);
  EXPECT_EQ(FileBytes(Image("noext/mybackup", "IMG00000.bin")).size(), 512u);

  // A freshly made card has a catalogue but no objects, which counts as a failure rather than as
  // an empty backup.
  MakeCard("empty.img", "1M");
  r = Run({"-d", "empty.img", "backup", "e.txt"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strErr, "There are no objects on the card to back up.\n");
}

TEST_F(BackupCommandsTest, RestoreOntoAFreshCardGivesBackEveryObjectByteForByte) {
  ASSERT_EQ(Run({"backup", "b.txt"}).intExit, 0);
  MakeCard("new.img", "2M");

  const TRRun r = Run({"-d", "new.img", "restore", "b.txt"});

  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(r.strErr, "Restore done.\n");
  // Restoring follows the index from top to bottom, so the stacking order is reversed: TAPE now
  // lies highest, at 0x1FE000 - 0x200 = 0x1FDE00, and TOOL lowest. Only the addresses differ from
  // the first card.
  EXPECT_EQ(r.OutLines(), (TLines{" 3  3 00000200 001FDE00 TAPE", " 3  1 00032000 001CBC00 GAMES.ELITE",
                                  " 2  0 00000C00 001CAE00 TOOL"}));
  for (const char* strName : {"TOOL", "GAMES.ELITE", "TAPE"})
    EXPECT_TRUE(SameBytes(Get("new.img", strName), Get("card.img", strName))) << strName;
}

TEST_F(BackupCommandsTest, RestoreOntoACardWithoutCatalogueAsksToFormat) {
  ASSERT_EQ(Run({"backup", "b.txt"}).intExit, 0);
  // Two MiB of zeros, unlike the result of MakeCard, hold no catalogue, so there is nothing to
  // import into until the card is formatted.
  WriteFile(Path("blank.img").string(), TBytes(2 * 1024 * 1024, 0));
  const std::string kQuestion =
      "Your Zelto-card must be formatted before importing 3 objects from 'b.txt'.\n\n"
      "Press YES to format the Zelto-card or\nPress CANCEL to cancel the import.\n";

  // Without a catalogue, formatting can't be skipped, so --no cancels the whole restore with
  // status 1 and must leave the zeros untouched.
  TRRun r = Run({"-d", "blank.img", "--no", "restore", "b.txt"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strErr, kQuestion);
  EXPECT_TRUE(ReadFile("blank.img") == TBytes(2 * 1024 * 1024, 0));

  r = Run({"-d", "blank.img", "--yes", "restore", "b.txt"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(r.strErr, kQuestion + "Restore done.\n");
  EXPECT_EQ(r.OutLines().size(), 3u);
}

TEST_F(BackupCommandsTest, RestoreWithFormatOrTheSettingsQuestion) {
  ASSERT_EQ(Run({"backup", "b.txt"}).intExit, 0);
  // Restoring onto the card itself: with --format it ends as it began, objects placed anew.
  TRRun r = Run({"restore", "--format", "b.txt"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(r.strErr, "Restore done.\n");
  // Three objects, not six, show that the format really took place before the import.
  EXPECT_EQ(Run({"ls"}).OutLines().size(), 3u);

  WriteSettings("[General]\nMMCDrive=card.img\nRestorePreFormat=1\n");
  // Here the question has a separate NO, because the card already has a catalogue. Declining only
  // skips the format, and objects of the same name aren't replaced: 3 there plus 3 imported make
  // 6.
  r = Run({"--no", "restore", "b.txt"});  // No: import beside the objects there
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(r.strErr,
            "Your Zelto-card will be formatted before importing 3 objects from 'b.txt'.\n\n"
            "Press YES to format the Zelto-card or\npress NO to skip formatting or\npress CANCEL to cancel the "
            "import.\nRestore done.\n");
  EXPECT_EQ(Run({"ls"}).OutLines().size(), 6u);
}

TEST_F(BackupCommandsTest, RestoreRefusesIndexFilesItCannotReadAndImportsNothing) {
  ASSERT_EQ(Run({"backup", "b.txt"}).intExit, 0);
  const TBytes aCard = ReadFile("card.img");
  std::string strIndex = FileText(Path("b.txt").string());
  strIndex.insert(strIndex.find("\r\n") + 2, "# edited\r\n 3 1x 00000200 001CAC00 IMG00000.bin TAPE\r\n");
  WriteFile(Path("bad.txt").string(), strIndex);
  // The images are copied to the folder that belongs to bad.txt, so the unreadable line is the
  // sole reason for the refusal.
  std::filesystem::copy(Path("b"), Path("bad"));

  TRRun r = Run({"restore", "--format", "bad.txt"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strOut, "");
  EXPECT_EQ(r.strErr,
            "Line 3 of the backup indexfile 'bad.txt' cannot be read: the subtype is not a number from 0 to 255.\n"
            "Nothing was imported.\n");
  EXPECT_TRUE(ReadFile("card.img") == aCard);

  WriteFile(Path("other.txt").string(), std::string("Some other file\r\n"));
  r = Run({"restore", "other.txt"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strErr, "File 'other.txt' is not a ZeltoExplorer backup indexfile.\n");

  // Its first line alone makes this a backup index, unlike other.txt, so the complaint is about
  // the lack of images and not about the kind of file.
  WriteFile(Path("none.txt").string(), std::string("ZeltoExplorer Backup (x)\r\n"));
  r = Run({"restore", "none.txt"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strErr, "No images to import found in 'none.txt'.\n");
  EXPECT_TRUE(ReadFile("card.img") == aCard);
}

// Two backups whose names differ in the extension alone share an image folder: the
// second never writes into the first's, not even with --force.
TEST_F(BackupCommandsTest, ABackupNeverWritesIntoAnImageFolderThatHoldsOtherFiles) {
  ASSERT_EQ(Run({"backup", "x.txt"}).intExit, 0);
  // This is the file at risk: numbering starts at 0 in each backup, so the single object of
  // other.img would also be written as IMG00000.bin.
  const TBytes aImage = FileBytes(Image("x", "IMG00000.bin"));
  MakeCard("other.img", "1M");
  PutOnCardImage(Path("other.img").string(), {{2, 0, "OTHER", cmdfix::Pattern(700, 9)}});

  for (const bool lForce : {false, true}) {
    SCOPED_TRACE(lForce);
    TRRun r = Run(lForce ? TLines{"-d", "other.img", "backup", "--force", "x.bak"}
                         : TLines{"-d", "other.img", "backup", "x.bak"});
    EXPECT_EQ(r.intExit, 1);
    EXPECT_EQ(r.strErr,
              "The image folder 'x' belongs to the backup 'x.txt', so it is not replaced. Choose another name for the "
              "backup. Nothing was written.\n");
    // The refusal has to come before the index is created, or an x.bak would remain that describes
    // the images of x.txt.
    EXPECT_FALSE(std::filesystem::exists(Path("x.bak")));
    EXPECT_TRUE(SameBytes(FileBytes(Image("x", "IMG00000.bin")), aImage));
  }

  MakeCard("new.img", "2M");
  const TRRun r = Run({"-d", "new.img", "restore", "x.txt"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_TRUE(SameBytes(Get("new.img", "TAPE"), Get("card.img", "TAPE")));
}

TEST_F(BackupCommandsTest, AnImageCutShortIsRefusedBeforeTheCardIsFormatted) {
  ASSERT_EQ(Run({"backup", "b.txt"}).intExit, 0);
  // IMG00001.bin belongs to GAMES.ELITE, which the index gives as 204800 bytes. The other two
  // images stay whole, hence "2 of its 3" in the messages.
  std::filesystem::resize_file(Path("b/IMG00001.bin"), 1000);
  const TBytes aCard = ReadFile("card.img");

  // Said first; the format is asked again, and no answer from a terminal is no.
  const TRRun r = Run({"restore", "--format", "b.txt"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strOut, "");
  EXPECT_EQ(r.strErr,
            "Warning: The backup 'b.txt' is not whole: 2 of its 3 objects can be restored.\n"
            "  IMG00001.bin 'GAMES.ELITE': the image holds 1000 bytes, the index gives 204800\n"
            "The backup is not whole. Format the card all the same, and restore only 2 of its 3 objects onto it?\n"
            "(no terminal to ask: answered no; use --yes to confirm)\n"
            "Restore cancelled.\n");
  EXPECT_TRUE(ReadFile("card.img") == aCard);
}

// An index whose only image is missing, empty or larger than the card: the card is
// left as it was, formatted by nobody.
TEST_F(BackupCommandsTest, RestoreWithFormatOfAnIndexWithNothingUsableLeavesTheCard) {
  // Each case gives the size column of a one-line index, the length of the image file and the
  // expected message. In the last one image and index agree on 0x300000 bytes, so lack of room on
  // the 2 MiB card is the only obstacle.
  struct {
    const char* strSizeColumn;
    std::size_t intImageBytes;  // none when 0 and strSizeColumn is not "00000000"
    std::string strErr;
  } const aCases[] = {
      {"00000C00", 0,
       "No images to import found in 'one.txt'.\nThe backup 'one.txt' is not whole: 0 of its 1 objects can be "
       "restored.\n  IMG00000.bin 'TOOL': the image is missing\n"},
      {"00000000", 0,
       "No images to import found in 'one.txt'.\nThe backup 'one.txt' is not whole: 0 of its 1 objects can be "
       "restored.\n  IMG00000.bin 'TOOL': the image is empty\n"},
      {"00300000", 0x300000,
       "The objects of the backup 'one.txt' need 3146816 bytes, more than the card can hold (2088960 bytes).\n"
       "Nothing was imported.\n"},
  };
  std::filesystem::create_directory(Path("one"));
  const TBytes aCard = ReadFile("card.img");
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.strSizeColumn);
    WriteFile(Path("one.txt").string(),
              std::string("ZeltoExplorer Backup (x)\r\n 2  0 ") + c.strSizeColumn + " 001FD400 IMG00000.bin TOOL\r\n");
    // Clears the image left by the case before; removing a file that isn't there is no error. The
    // next condition then tells a missing image from an empty one: both have a length of 0, and
    // only the size column "00000000" has an empty file written.
    std::filesystem::remove(Path("one/IMG00000.bin"));
    if (c.intImageBytes != 0 || std::string(c.strSizeColumn) == "00000000")
      WriteFile(Path("one/IMG00000.bin").string(), TBytes(c.intImageBytes, 7));
    const TRRun r = Run({"restore", "--format", "one.txt"});
    EXPECT_EQ(r.intExit, 1);
    EXPECT_EQ(r.strErr, c.strErr);
    EXPECT_TRUE(ReadFile("card.img") == aCard);
  }
}

// Every object that can be read is backed up: a name an index line cannot carry goes
// into it coded, the end message lists it, and a restore gives back the same bytes.
TEST_F(BackupCommandsTest, ANameWithALineBreakIsBackedUpCodedAndRestoredByteForByte) {
  MakeCard("lf.img", "1M");
  PutOnCardImage(Path("lf.img").string(),
                 {{2, 0, "TWO\r\nLINES", cmdfix::Pattern(100, 1)}, {2, 0, "FINE", cmdfix::Pattern(200, 2)}});
  TRRun r = Run({"-d", "lf.img", "backup", "lf.txt"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(r.strErr,
            "Zelto successfully backed up.\n1 object has a name that an index line cannot hold as it is:\n"
            "  'TWO\\x0D\\x0ALINES'\nThe index gives them in a coded form that a restore turns back into the same "
            "names.\n");
  const std::string strIndex = FileText(Path("lf.txt").string());
  // The coded name is the hex of its bytes, 0D0A being the line break, on a line of its own just
  // before the object's. The object line itself shows a question mark for each of the two bytes,
  // so it stays one line.
  EXPECT_NE(strIndex.find("\r\n#Name 54574F0D0A4C494E4553\r\n 2  0 00000200 "), std::string::npos) << strIndex;
  EXPECT_NE(strIndex.find(" IMG00001.bin TWO??LINES\r\n"), std::string::npos) << strIndex;

  MakeCard("back.img", "1M");
  r = Run({"-d", "back.img", "restore", "lf.txt"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(r.strErr, "Restore done.\n");
  // With --raw the listing writes the two control bytes as \x0D and \x0A, which proves that the
  // real name came back and not the one with question marks.
  const TRRun rLs = Run({"-d", "back.img", "ls", "--raw"});
  EXPECT_NE(rLs.strOut.find("TWO\\x0D\\x0ALINES"), std::string::npos) << rLs.strOut;
}

}  // namespace
