// The card is never its own output, and --force never writes through a link or onto
// anything but a regular file: get, recover --to and backup, each refused before the
// card is read, with the card and the other file left as they were.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>

#include "CliTestSupport.h"

namespace {

namespace fs = std::filesystem;
using TBytes = std::vector<std::uint8_t>;

class CliOutputSafetyTest : public TCliTest {
 protected:
  void SetUp() override {
    TCliTest::SetUp();
    MakeCard("card.img", "1M");
    AddObjects("card.img", {{2, 0, "Util", 5000}, {3, 2, "GAMES.Elite", 204800}});
    WriteSettings("[General]\nMMCDrive=card.img\n");
    aCard = ReadFile("card.img");
  }
  std::string CardText() const {
    return "The file 'card.img' is the card in use: it is never written to. Nothing was written.\n";
  }
  TBytes aCard;
};

TEST_F(CliOutputSafetyTest, TheCardIsNeverTheOutputOfGetRecoverOrBackup) {
  fs::create_hard_link(Path("card.img"), Path("same.img"));
  struct {
    std::vector<std::string> aArgs;
    std::string strErr;
  } const aCases[] = {
      {{"get", "--force", "-o", "card.img", "Util"}, CardText()},
      {{"get", "--force", "-o", "same.img", "Util"},
       "The file 'same.img' is the card in use: it is never written to. Nothing was written.\n"},
      {{"recover", "--to", "card.img", "--force"}, CardText()},
      {{"backup", "--force", "card.img"}, CardText()},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.aArgs[0]);
    const TRRun r = Run(c.aArgs);
    EXPECT_EQ(r.intExit, 1);
    EXPECT_EQ(r.strErr, c.strErr);
    EXPECT_EQ(r.strOut, "");  // refused before the card was read
    EXPECT_TRUE(ReadFile("card.img") == aCard);
  }
  EXPECT_FALSE(fs::exists(Path("card")));  // no image folder either
}

#ifndef _WIN32  // links and pipes as POSIX systems have them
TEST_F(CliOutputSafetyTest, ForceNeverWritesThroughALinkNorOntoAPipe) {
  const TBytes aPrecious(3000, 0x5A);
  {
    std::FILE* p = std::fopen(Path("precious.bin").c_str(), "wb");
    std::fwrite(aPrecious.data(), 1, aPrecious.size(), p);
    std::fclose(p);
  }
  fs::create_symlink(Path("precious.bin"), Path("link.img"));
  ASSERT_EQ(::mkfifo(Path("node").c_str(), 0600), 0);
  struct {
    std::vector<std::string> aArgs;
    std::string strErr;
  } const aCases[] = {
      {{"recover", "--to", "link.img", "--force"},
       "The file 'link.img' is a symbolic link: it is never replaced. Nothing was written.\n"},
      {{"get", "--force", "-o", "link.img", "Util"},
       "The file 'link.img' is a symbolic link: it is never replaced. Nothing was written.\n"},
      {{"get", "--force", "-o", "node", "Util"},
       "The file 'node' is a pipe: it is never replaced. Nothing was written.\n"},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.aArgs[0] + " " + c.aArgs[2]);
    const TRRun r = Run(c.aArgs);
    EXPECT_EQ(r.intExit, 1);
    EXPECT_EQ(r.strErr, c.strErr);
    EXPECT_TRUE(ReadFile("precious.bin") == aPrecious);
    EXPECT_TRUE(fs::is_symlink(Path("link.img")));
    EXPECT_TRUE(fs::is_fifo(Path("node")));
  }
  // A regular file is replaced whole, by a new file: a hard link to it keeps the old bytes.
  fs::create_hard_link(Path("precious.bin"), Path("other-name.bin"));
  const TRRun r = Run({"get", "--force", "-o", "precious.bin", "Util"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(ReadFile("precious.bin").size(), 5120u);
  EXPECT_TRUE(ReadFile("other-name.bin") == aPrecious);
}
#endif

}  // namespace
