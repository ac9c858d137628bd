// zelto on a card whose catalogue lost objects: check says so, add and repair are
// refused, recover brings them back (leaving out what --exclude names) or
// --forget lets them go; and recover's exit status follows what it did.

#include <cstring>
#include <fstream>

#include "CliTestSupport.h"

namespace {

using TLines = std::vector<std::string>;

// Runs zelto against a card whose entry count has been overwritten while the entries and the
// objects stay in place. SetUp builds a card with three objects and names it in the settings, so
// runs without -d use it. Each test calls SetCount before its first Run, then compares exit
// status, output and the files left behind. Later runs in a test see what earlier ones did to the
// card.
class CliLostCatalogueTest : public TCliTest {
 public:
  void SetUp() override {
    TCliTest::SetUp();
    MakeCard();
    AddObjects("card.img", {{2, 0, "Util", 1024}, {3, 2, "GAMES.Elite", 204800}, {1, 2, "DFS226", 16384}});
    WriteSettings("[General]\nMMCDrive=card.img\n");
    std::ofstream(Path("new.bin"), std::ios::binary).write("\x11\x22\x33", 3);
  }
  // Overwrites four bytes at offset 16 in the host's byte order. Opening with in as well as out
  // keeps the rest of the file, which out alone would truncate.
  void SetCount(std::uint32_t intCount) const {
    std::fstream file(Path("card.img"), std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(16);
    file.write(reinterpret_cast<const char*>(&intCount), 4);
  }
};

const char kLost[] =
    "error: 3 objects found by their header blocks are not in the catalogue; 'zelto recover' can bring them back.";

TEST_F(CliLostCatalogueTest, ACountOf0WithTheFreePointerLeftLowIsProtectedUntilTheObjectsAreLetGo) {
  SetCount(0);
  TRRun r = Run({"check"});
  EXPECT_EQ(r.intExit, 1);
  // With a count of 0 the free pointer is expected at 0xFE000. It still stands at 0xC7600, which
  // is 0xFE000 less 0x400, 0x32000 and 0x4000 for the objects and a further 0x200 for each of
  // them.
  EXPECT_EQ(r.OutLines(),
            (TLines{"error: The free pointer is 0x000C7600; it should be 0x000FE000.",
                    "note: slot 0 behind the last entry holds \"DFS226\", whose header block matches it: a removed "
                    "entry, or a count that is too small.",
                    "note: slot 1 behind the last entry holds \"Util\", whose header block matches it: a removed "
                    "entry, or a count that is too small.",
                    "note: slot 2 behind the last entry holds \"GAMES.Elite\", whose header block matches it: a "
                    "removed entry, or a count that is too small.",
                    kLost, "2 errors, 3 notes."}));
  r = Run({"add", "--name", "NEWX", "new.bin"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strErr,
            "Error - 3 objects found by their header blocks on the card in 'card.img' are not in its catalogue, so "
            "nothing was written to it.\nRecover them with the card check ('zelto recover'), or let them go ('zelto "
            "recover --forget').\n");
  r = Run({"check", "--repair", "--yes"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_NE(r.strErr.find("Error - The card's header or count hides 3 objects from its catalogue, so it was not "
                          "repaired: 'zelto recover' brings them back, 'zelto recover --forget' lets them go.\n"),
            std::string::npos)
      << r.strErr;
  // The list is still empty: the refused add and repair neither stored NEWX nor raised the count.
  EXPECT_EQ(Run({"ls"}).OutLines(), TLines{});

  r = Run({"recover", "--forget", "--yes"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  // Only the tail is compared, so text before it may vary. If the phrase is missing, rfind returns
  // npos and substr throws, which fails the test.
  EXPECT_EQ(r.strErr.substr(r.strErr.rfind("3 objects were let go.")), "3 objects were let go.\n");
  EXPECT_EQ(Run({"check"}).intExit, 0);
  EXPECT_EQ(Run({"add", "--name", "NEWX", "new.bin"}).intExit, 0);
}

TEST_F(CliLostCatalogueTest, RecoverLeavesOutWhatExcludeNamesAndRefusesANameItDidNotFind) {
  SetCount(0);
  TRRun r = Run({"recover", "--exclude", "util", "--exclude", "DFS226", "--to", "new.img"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  // GAMES.Elite keeps its offset 0xCBA00 although Util, which lay above it, is left out. Packed
  // against 0xFE000 it would start at 0xCC000.
  EXPECT_EQ(Run({"-d", "new.img", "ls"}).OutLines(), (TLines{" 3  2 00032000 000CBA00 GAMES.Elite"}));
  r = Run({"recover", "--exclude", "Nothing", "--to", "other.img"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strErr, "Error - No object named 'Nothing' was found, so nothing was written.\n");
  EXPECT_FALSE(std::filesystem::exists(Path("other.img")));
}

// The header's count is beyond what a catalogue can hold: the card does not load,
// but recovery writes its objects out, and says it succeeded.
TEST_F(CliLostCatalogueTest, RecoverToAnImageExits0WhenTheHeaderAnnounces65536Entries) {
  SetCount(65536);
  const TRRun r = Run({"recover", "--to", "new.img"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(r.OutLines().back(), "3 objects found.");
  EXPECT_EQ(Run({"-d", "new.img", "check"}).strOut, "No problems found.\n");
}

}  // namespace
