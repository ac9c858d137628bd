// zelto restore knows what it restores: an index paired with another backup's images
// is refused, a backup that is not whole is said to be so (and --format asks again),
// images that are not whole are passed over, and the end counts the card.

#include <gtest/gtest.h>

#include <filesystem>

#include "CliTestSupport.h"
#include "commands/CommandFixtures.h"
#include "core/commands/Restore.h"

namespace {

namespace fs = std::filesystem;
using TBytes = std::vector<std::uint8_t>;
using TLines = std::vector<std::string>;

// SetUp backs up card.img to the index b.txt with its images in folder b, and points the settings
// at target.img. Runs without -d therefore work on target.img, which already holds P1 and P2.
class CliRestoreWholeTest : public TCliTest {
 protected:
  void SetUp() override {
    TCliTest::SetUp();
    MakeCard("card.img", "1M");
    AddObjects("card.img", {{2, 0, "ONE", 1024}, {2, 0, "TWO", 2048}, {2, 0, "THREE", 3072}});
    WriteSettings("[General]\nMMCDrive=target.img\n");
    MakeCard("target.img", "1M");
    AddObjects("target.img", {{2, 0, "P1", 512}, {2, 0, "P2", 512}});
    ASSERT_EQ(Run({"-d", "card.img", "backup", "b.txt"}).intExit, 0);
    // Taken after P1 and P2 are on the card, so an equal file later proves that the run wrote
    // nothing.
    aTarget = ReadFile("target.img");
  }
  TBytes aTarget;
};

TEST_F(CliRestoreWholeTest, AnIndexBesideTheImagesOfAnotherBackupIsRefused) {
  MakeCard("other.img", "1M");
  AddObjects("other.img", {{2, 0, "ONE", 1024}, {2, 0, "TWO", 2048}, {2, 0, "THREE", 3072}});
  ASSERT_EQ(Run({"-d", "other.img", "backup", "n.txt"}).intExit, 0);
  // The index stays and only the images are exchanged. Both cards hold objects of the same names
  // and sizes, so neither a missing image nor a differing size can be the ground for the refusal.
  fs::rename(Path("b"), Path("b-aside"));
  fs::copy(Path("n"), Path("b"));
  const TRRun r = Run({"restore", "--format", "b.txt"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strErr, zelto::RestoreOtherBackupText("b.txt", "b") + "\n");
  EXPECT_TRUE(ReadFile("target.img") == aTarget);
}

TEST_F(CliRestoreWholeTest, AnIndexCutAtALineBoundaryIsNotFormattedForWithoutASecondYes) {
  const std::string strText = cmdfix::FileText(Path("b.txt").string());
  const std::size_t intCut = strText.find("IMG00000.bin");
  // The + 2 keeps the line's own "\r\n", so the index ends with a whole line and no broken entry
  // gives the cut away.
  cmdfix::WriteFile(Path("b.txt").string(), strText.substr(0, strText.find("\r\n", intCut) + 2));
  TRRun r = Run({"restore", "--format", "b.txt"});
  // Standard input is /dev/null, so nobody answers the question and the card must stay as it was.
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strOut, "");
  EXPECT_TRUE(ReadFile("target.img") == aTarget);

  r = Run({"--yes", "restore", "--format", "b.txt"});
  EXPECT_EQ(r.intExit, 1);
  // The one line kept is that of IMG00000.bin, which is THREE: 3072 bytes are 0xC00, and 0xFD400 +
  // 0xC00 ends at 0xFE000.
  EXPECT_EQ(r.OutLines(), TLines{" 2  0 00000C00 000FD400 THREE"});
  EXPECT_NE(r.strErr.find("Restore incomplete: 1 of 3 objects restored.\n  the index file lists only 1 of the 3 "
                          "objects\n"),
            std::string::npos)
      << r.strErr;
}

TEST_F(CliRestoreWholeTest, OneImageCutShortBlocksNoOtherObject) {
  fs::resize_file(Path("b/IMG00001.bin"), 100);
  const TRRun r = Run({"restore", "b.txt"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(Run({"ls"}).OutLines().size(), 4u);  // P1, P2, THREE and ONE
  EXPECT_NE(r.strErr.find("Restore incomplete: 2 of 3 objects restored.\n"
                          "  IMG00001.bin 'TWO': the image holds 100 bytes, the index gives 2048\n"),
            std::string::npos)
      << r.strErr;
}

TEST_F(CliRestoreWholeTest, TheEndCountsTheCardNotTheAttempts) {
  MakeCard("case.img", "1M");
  // The names differ only in case and count as the same object. The backup numbers the object
  // added last as IMG00000.bin, so 'abc' is restored first and 'ABC' then replaces it: two writes,
  // one object.
  AddObjects("case.img", {{2, 0, "ABC", 1024}, {2, 0, "abc", 1024}});
  ASSERT_EQ(Run({"-d", "case.img", "backup", "c.txt"}).intExit, 0);
  WriteSettings("[General]\nMMCDrive=new.img\nImportOverwriteExisting=1\nImportAskBeforeOverwrite=0\n");
  MakeCard("new.img", "1M");
  const TRRun r = Run({"restore", "c.txt"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.OutLines().size(), 1u);
  EXPECT_EQ(Run({"ls"}).OutLines().size(), 1u);
  EXPECT_EQ(r.strErr,
            "Restore incomplete: 1 of 2 objects restored.\n"
            "  IMG00000.bin 'abc': replaced by a later object of the same kind and name\n");
}

}  // namespace
