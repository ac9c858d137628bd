// The one way the program writes a PC file for the user: never onto the card, never
// through a link or onto a device, never half a file under the final name.

#include "core/pcfiles/OutputFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "commands/CommandFixtures.h"
#include "fakes/FakeMessages.h"
#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace cmdfix;

namespace {

namespace fs = std::filesystem;

// The order in which a folder is listed is not fixed, so the names are sorted before they are
// compared with a list.
std::vector<std::string> Names(const fs::path& rFolder) {
  std::vector<std::string> aNames;
  for (const auto& e : fs::directory_iterator(rFolder)) aNames.push_back(e.path().filename().string());
  std::sort(aNames.begin(), aNames.end());
  return aNames;
}

class OutputFileTest : public ::testing::Test {
 protected:
  // Each test starts with a card image and one older file, whose known bytes show whether either
  // was touched.
  OutputFileTest() {
    strCard = folder.Path("card.img");
    WriteFile(strCard, std::string("the card"));
    WriteFile(folder.Path("old.bin"), std::string("old bytes"));
  }
  TTempFolder folder;
  std::string strCard;
  // Collects messages instead of showing them, so that a test can compare their texts or demand
  // that there were none.
  TFakeMessages rMessages;
};

TEST_F(OutputFileTest, WhatStandsAtTheNameDecides) {
  fs::create_directory(folder.Path("dir"));
#ifndef _WIN32
  fs::create_symlink(folder.Path("old.bin"), folder.Path("link.bin"));
  // A hard link is the same file under a second name. Comparing paths cannot reveal that, so the
  // check has to compare the files themselves.
  fs::create_hard_link(strCard, folder.Path("hard.img"));
  // Opening a pipe for writing can wait for a reader, so its kind has to be found without opening
  // it.
  ASSERT_EQ(::mkfifo(folder.Path("pipe").c_str(), 0600), 0);
#endif
  // Most cases allow replacing, which shows that this leave covers regular files only and never
  // the card, a folder, a link or a pipe. Without leave, "old.bin" gives Exists, which the same
  // name with leave does not.
  struct {
    std::string strName;
    bool lReplace;
    zelto::TOutputProblem problem;
    std::string strText;
  } const aCases[] = {
      {"new.bin", false, zelto::TOutputProblem::None, ""},
      {"old.bin", true, zelto::TOutputProblem::None, ""},
      {"old.bin", false, zelto::TOutputProblem::Exists, "The file '" + folder.Path("old.bin") + "' exists already."},
      {"card.img", true, zelto::TOutputProblem::IsTheCard,
       "The file '" + folder.Path("card.img") + "' is the card in use: it is never written to. Nothing was written."},
      {"dir", true, zelto::TOutputProblem::NotRegular,
       "The file '" + folder.Path("dir") + "' is a folder: it is never replaced. Nothing was written."},
#ifndef _WIN32
      {"hard.img", true, zelto::TOutputProblem::IsTheCard,
       "The file '" + folder.Path("hard.img") + "' is the card in use: it is never written to. Nothing was written."},
      {"link.bin", true, zelto::TOutputProblem::NotRegular,
       "The file '" + folder.Path("link.bin") + "' is a symbolic link: it is never replaced. Nothing was written."},
      {"pipe", true, zelto::TOutputProblem::NotRegular,
       "The file '" + folder.Path("pipe") + "' is a pipe: it is never replaced. Nothing was written."},
#endif
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.strName + (c.lReplace ? " replace" : ""));
    const zelto::TROutputCheck r = zelto::CheckOutputPath(folder.Path(c.strName), c.lReplace, strCard);
    EXPECT_EQ(r.problem, c.problem);
    EXPECT_EQ(r.strText, c.strText);
  }
  // Another spelling of the card's path is the card too.
  EXPECT_EQ(zelto::CheckOutputPath(folder.Path("dir/../card.img"), true, strCard).problem,
            zelto::TOutputProblem::IsTheCard);
}

TEST_F(OutputFileTest, TheFileTakesItsNameOnlyWhenCommittedAndNothingIsLeftOtherwise) {
  {
    zelto::TOutputFile file;
    // Leave to replace is needed here because the fixture has already made "old.bin".
    ASSERT_TRUE(file.Create(folder.Path("old.bin"), true, strCard, rMessages));
    ASSERT_TRUE(file.Write("new", 3, rMessages));
    // Until the commit the old file is whole under its name.
    EXPECT_EQ(FileText(folder.Path("old.bin")), "old bytes");
    ASSERT_TRUE(file.Commit(rMessages));
  }
  EXPECT_EQ(FileText(folder.Path("old.bin")), "new");
  {
    zelto::TOutputFile file;
    // The scope ends without a commit, so the destructor has to remove the passing file and leave
    // the earlier "new" in place.
    ASSERT_TRUE(file.Create(folder.Path("old.bin"), true, strCard, rMessages));
    ASSERT_TRUE(file.Write("lost", 4, rMessages));
  }  // given up: never committed
  EXPECT_EQ(FileText(folder.Path("old.bin")), "new");
  // Comparing the whole folder listing also catches a passing file under a name that the test does
  // not know.
  EXPECT_EQ(Names(folder.Root()), (std::vector<std::string>{"card.img", "old.bin"}));
  EXPECT_TRUE(rMessages.aShown.empty());
}

TEST_F(OutputFileTest, AFileThatAppearsWhileWritingIsNotReplacedWithoutLeave) {
  zelto::TOutputFile file;
  // Nothing stands at the name yet, so Create succeeds without leave to replace.
  ASSERT_TRUE(file.Create(folder.Path("late.bin"), false, strCard, rMessages));
  ASSERT_TRUE(file.Write("mine", 4, rMessages));
  // The other file appears after the check in Create. Commit must therefore look again, or do the
  // naming in a way that fails if the name is taken; relying on the first check would destroy
  // "theirs".
  WriteFile(folder.Path("late.bin"), std::string("theirs"));
  EXPECT_FALSE(file.Commit(rMessages));
  EXPECT_EQ(FileText(folder.Path("late.bin")), "theirs");
  EXPECT_EQ(rMessages.Texts(), std::vector<std::string>{"The file '" + folder.Path("late.bin") + "' exists already."});
  // The output object is still alive here, so the failed Commit itself has removed the passing
  // file, not the destructor.
  EXPECT_EQ(Names(folder.Root()), (std::vector<std::string>{"card.img", "late.bin", "old.bin"}));
}

TEST_F(OutputFileTest, FilesWrittenOutOfOrderHaveTheirLength) {
  zelto::TOutputFile file;
  ASSERT_TRUE(file.Create(folder.Path("sparse.img"), false, strCard, rMessages));
  // The later part is written first, which leaves bytes 0 to 3 unwritten until the next call fills
  // 0 and 1.
  ASSERT_TRUE(file.WriteAt(4, "BB", 2, rMessages));
  ASSERT_TRUE(file.WriteAt(0, "AA", 2, rMessages));
  // Six bytes are written so far, and the length grows to 10 without further data.
  ASSERT_TRUE(file.SetLength(10, rMessages));
  ASSERT_TRUE(file.Commit(rMessages));
  // The gap at 2 and 3 and the added tail from 6 to 9 read as zeros.
  EXPECT_EQ(FileBytes(folder.Path("sparse.img")), (TBytes{'A', 'A', 0, 0, 'B', 'B', 0, 0, 0, 0}));
}

}  // namespace
