// ls, get, rm, purge and mv on a card with objects.

#include <fstream>
#include <iterator>

#include "CliTestSupport.h"

namespace {

// Checks the commands that list, extract, delete and rename objects by running zelto on a freshly
// built card for each test. SetUp stores five objects and names the card in the settings, so most
// runs need no -d. Results are judged by exit status, by exact listing lines shared as constants,
// and by the bytes of the files written. Where a command must be refused, the whole card image is
// read before and after and must be identical.
class CliObjectsTest : public TCliTest {
 protected:
  void SetUp() override {
    TCliTest::SetUp();
    MakeCard();
    // The order here fixes the offsets in the listing lines below, since each object goes beneath
    // the one before. Util takes 0x400 bytes from 0xFDC00 up to 0xFE000; GAMES.Elite, 0x32000
    // long, then starts at 0xCBA00, which leaves 0x200 bytes between them. Reordering or resizing
    // an entry shifts all that follow. Two names differ only in case, to make lookups ambiguous.
    AddObjects("card.img", {{2, 0, "Util", 1000},
                            {3, 1, "GAMES.Elite", 204800},
                            {1, 2, "DFS226", 16384},
                            {3, 3, "Tapes.Zalaga", 3000},
                            {2, 0, "GAMES.ELITE", 512}});
    WriteSettings("[General]\nMMCDrive=card.img\n");
  }
};

// The columns are type, code, size and offset, the last two in hex. Sizes are rounded up to
// 512-byte blocks, so the tape's 3000 bytes show as 0xC00, which is 3072.
const std::string kDFS226 = " 1  2 00004000 000C7800 DFS226";
const std::string kToolElite = " 2  0 00000200 000C6600 GAMES.ELITE";
const std::string kUtil = " 2  0 00000400 000FDC00 Util";
const std::string kDiscElite = " 3  1 00032000 000CBA00 GAMES.Elite";
const std::string kTape = " 3  3 00000C00 000C6A00 Tapes.Zalaga";

using TLines = std::vector<std::string>;

TEST_F(CliObjectsTest, LsListsTheCatalogueInOrder) {
  TRRun r = Run({"ls"});
  EXPECT_EQ(r.intExit, 0);
  EXPECT_EQ(r.strErr, "");
  // The list is sorted by type and then by name, not by the order of adding: GAMES.ELITE was added
  // last but comes second.
  EXPECT_EQ(r.OutLines(), (TLines{kDFS226, kToolElite, kUtil, kDiscElite, kTape}));
  EXPECT_EQ(Run({"ls", "--type", "tool"}).OutLines(), (TLines{kToolElite, kUtil}));
  EXPECT_EQ(Run({"ls", "-t", "fs:2"}).OutLines(), (TLines{kDFS226}));
  EXPECT_EQ(Run({"ls", "--type=TAPE"}).OutLines(), (TLines{kTape}));
  // A well-formed code that no object has gives an empty list, whereas the unknown word below is
  // an error.
  EXPECT_EQ(Run({"ls", "-t", "fs:82"}).OutLines(), TLines{});
  r = Run({"ls", "--type", "floppy"});
  // A mistake in the command line exits with 2; a request that is understood but cannot be met
  // exits with 1, as in the tests below.
  EXPECT_EQ(r.intExit, 2);
  EXPECT_EQ(r.strErr,
            "zelto ls: unknown type 'floppy' (fs:CODE, fs, tool, dfs, adfs, tape or deleted)\n"
            "Try 'zelto ls --help'.\n");
}

// A card image and an output file named beyond ASCII: the names are UTF-8 on every
// system, and Windows must be given them through its wide API.
TEST_F(CliObjectsTest, NamesBeyondAsciiReachTheRightFiles) {
  const std::filesystem::path pathCard = FDir / std::u8string(u8"Z\u00FCrich \u2713.img");
  const std::filesystem::path pathOut = FDir / std::u8string(u8"D\u00E9j\u00E0 vu.bin");
  std::filesystem::copy_file(Path("card.img"), pathCard);
  // The arguments spell the same names as raw UTF-8 bytes. A \x escape takes in every hex digit
  // that follows, so a letter from a to f straight after one would change the byte.
  TRRun r = Run({"-d", "Z\xC3\xBCrich \xE2\x9C\x93.img", "get", "-o", "D\xC3\xA9j\xC3\xA0 vu.bin", "Util"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  std::vector<std::uint8_t> aExpected = Pattern("Util", 1000);
  aExpected.resize(1024, 0);  // the object's whole size on the card
  std::ifstream in(pathOut, std::ios::binary);
  EXPECT_EQ(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), aExpected);
  r = Run({"-d", "Z\xC3\xBCrich \xE2\x9C\x93.img", "ls", "--type", "tool"});
  EXPECT_EQ(r.OutLines(), (TLines{kToolElite, kUtil})) << r.strErr;
}

TEST_F(CliObjectsTest, SeveralMatchesFailAndListThem) {
  const std::vector<std::uint8_t> aBefore = ReadFile("card.img");
  // The lookup ignores case, so this matches both the tool GAMES.ELITE and the disc GAMES.Elite,
  // and neither may be removed.
  const TRRun r = Run({"rm", "games.elite"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strErr, "Several objects are named 'games.elite':\n" + kToolElite + "\n" + kDiscElite +
                          "\nChoose one with --type.\n");
  EXPECT_EQ(ReadFile("card.img"), aBefore);
}

TEST_F(CliObjectsTest, RmMovesIntoDeletedObjectsThenRemovesForGood) {
  TRRun r = Run({"rm", "--type", "dfs", "games.elite"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  // Deleting changes only the type, to 0; code, size and offset stay as they were. Type 0 sorts
  // first, so the entry moves to the top of the list.
  const std::string kDeletedElite = " 0  1 00032000 000CBA00 GAMES.Elite";
  EXPECT_EQ(Run({"ls"}).OutLines(), (TLines{kDeletedElite, kDFS226, kToolElite, kUtil, kTape}));

  r = Run({"rm", "-t", "deleted", "GAMES.ELITE"});
  EXPECT_EQ(r.intExit, 1);
  // The message gives the name as stored on the card, not as typed.
  EXPECT_EQ(r.strErr, "The object 'GAMES.Elite' is deleted already. Use --permanent to remove it for good.\n");

  r = Run({"rm", "--permanent", "-t", "deleted", "GAMES.ELITE"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(Run({"ls"}).OutLines(), (TLines{kDFS226, kToolElite, kUtil, kTape}));
}

TEST_F(CliObjectsTest, RmChangesNothingUnlessEveryNameIsFound) {
  const std::vector<std::uint8_t> aBefore = ReadFile("card.img");
  // The unknown name stands between two good ones, so removing objects while still looking up
  // names would already have lost Util.
  const TRRun r = Run({"rm", "Util", "Nope", "DFS226"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strErr, "No object is named 'Nope'.\n");
  EXPECT_EQ(ReadFile("card.img"), aBefore);
}

TEST_F(CliObjectsTest, RmIsPermanentWhenTheSettingsUseNoDeletedObjects) {
  WriteSettings("[General]\nMMCDrive=card.img\nUseDeletedObjects=0\n");
  const TRRun r = Run({"rm", "util", "UTIL", "dfs226"});  // one object named twice is deleted once
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(Run({"ls"}).OutLines(), (TLines{kToolElite, kDiscElite, kTape}));
}

TEST_F(CliObjectsTest, PurgeRemovesEveryDeletedObject) {
  ASSERT_EQ(Run({"rm", "Util", "DFS226", "Tapes.Zalaga"}).intExit, 0);
  EXPECT_EQ(Run({"ls", "--type", "deleted"}).OutLines().size(), 3u);
  const TRRun r = Run({"purge"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(Run({"ls"}).OutLines(), (TLines{kToolElite, kDiscElite}));
  // The index relies on the layout of info, where the count is on the seventh line. With --dec it
  // is printed in decimal.
  EXPECT_EQ(Run({"info", "--dec"}).OutLines()[6], "Deleted objects :      0");
}

TEST_F(CliObjectsTest, MvRenames) {
  TRRun r = Run({"mv", "util", "Tools.Utility"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(Run({"ls", "-t", "tool"}).OutLines(), (TLines{kToolElite, " 2  0 00000400 000FDC00 Tools.Utility"}));
  // A change of case only is no clash with itself.
  EXPECT_EQ(Run({"mv", "tools.utility", "TOOLS.UTILITY"}).intExit, 0);

  const std::string str48(48, 'N');
  EXPECT_EQ(Run({"mv", "DFS226", str48}).intExit, 0);
  // A name of exactly 48 characters is accepted and listed in full; the first case below tries 49.
  EXPECT_EQ(Run({"ls", "-t", "fs"}).OutLines(), (TLines{" 1  2 00004000 000C7800 " + str48}));

  // Taken after the renames that succeed, so the comparison at the end covers only the refused
  // ones.
  const std::vector<std::uint8_t> aBefore = ReadFile("card.img");
  struct TRCase {
    std::vector<std::string> aArgs;
    const char* strErr;
  };
  // The second case clashes with the tool GAMES.ELITE despite the different case; the disc
  // GAMES.Elite is of another kind. In the messages a control character appears as a question
  // mark, so the tab in a\tb gives a?b, and the character 127 after DEL is shown the same way.
  const TRCase aCases[] = {
      {{"mv", str48, str48 + "N"}, "The name you entered is too long (only 48 characters allowed)\n"},
      {{"mv", "TOOLS.UTILITY", "games.elite"}, "An object of the same kind is named 'GAMES.ELITE' already.\n"},
      {{"mv", "TOOLS.UTILITY", ""},
       "The name '' is not an object name: it must not be empty nor hold spaces, control characters or characters "
       "above 126.\n"},
      {{"mv", "TOOLS.UTILITY", "a\tb"},
       "The name 'a?b' is not an object name: it must not be empty nor hold spaces, control characters or characters "
       "above 126.\n"},
      {{"mv", "TOOLS.UTILITY", "   "},
       "The name '   ' is not an object name: it must not be empty nor hold spaces, control characters or characters "
       "above 126.\n"},
      {{"mv", "TOOLS.UTILITY", "MY TOOL"},
       "The name 'MY TOOL' is not an object name: it must not be empty nor hold spaces, control characters or "
       "characters above 126.\n"},
      {{"mv", "TOOLS.UTILITY", "DEL\x7f"},
       "The name 'DEL?' is not an object name: it must not be empty nor hold spaces, control characters or "
       "characters above 126.\n"},
      {{"mv", "Nope", "Other"}, "No object is named 'Nope'.\n"},
  };
  for (const TRCase& c : aCases) {
    r = Run(c.aArgs);
    // The new name labels a failure, so every case needs at least three arguments.
    EXPECT_EQ(r.intExit, 1) << c.aArgs[2];
    EXPECT_EQ(r.strErr, c.strErr);
  }
  EXPECT_EQ(ReadFile("card.img"), aBefore);
}

TEST_F(CliObjectsTest, GetWritesTheObjectsBytes) {
  // The 1000 bytes of content fill two blocks of 512, so get returns them followed by 24 zero
  // bytes.
  std::vector<std::uint8_t> aExpected = Pattern("Util", 1000);
  aExpected.resize(1024, 0);  // the object's whole size on the card
  TRRun r = Run({"get", "util"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  // The default file name comes from the stored name Util, not from the typed util.
  EXPECT_EQ(ReadFile("Util.bin"), aExpected);  // a tool is named as the window's save names it

  r = Run({"get", "-o", "-", "UTIL"});
  EXPECT_EQ(r.intExit, 0);
  EXPECT_EQ(std::vector<std::uint8_t>(r.strOut.begin(), r.strOut.end()), aExpected);

  r = Run({"get", "--type", "dfs", "games.elite", "-o", "elite.ssd"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  // 204800 bytes are exactly 400 blocks, so no padding is expected here.
  EXPECT_EQ(ReadFile("elite.ssd"), Pattern("GAMES.Elite", 204800));
}

TEST_F(CliObjectsTest, GetReplacesAFileOnlyWithForce) {
  { std::ofstream(Path("Util.bin")) << "mine"; }
  TRRun r = Run({"get", "Util"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strErr, "The file 'Util.bin' exists already. Use --force to replace it.\n");
  EXPECT_EQ(ReadFile("Util.bin"), (std::vector<std::uint8_t>{'m', 'i', 'n', 'e'}));

  r = Run({"get", "--force", "Util"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(ReadFile("Util.bin").size(), 1024u);
  // Counts every entry in the test's folder, so a leftover under whatever name would show.
  int intFiles = 0;
  for ([[maybe_unused]] const auto& rEntry : std::filesystem::directory_iterator(FDir)) ++intFiles;
  EXPECT_EQ(intFiles, 3);  // card.img, settings.ini, Util.bin: no temporary file left behind

  r = Run({"get", "Util", "-o", "missing/Util"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strErr, "Could not create file 'missing/Util'.\nNo such file or directory\n");
}

TEST_F(CliObjectsTest, GetNeverWritesOutsideTheCurrentFolder) {
  AddObjects("card.img", {{2, 0, "../escape", 512}, {2, 0, "..", 512}, {2, 0, "a/b\\c", 512}});
  struct TRCase {
    const char* strName;
    const char* strFile;
  };
  // Slashes and backslashes become underscores, which leaves the dots of ../escape harmless in
  // .._escape.bin. A name that is just two dots has them replaced as well, giving __.bin. The
  // content is derived from the object's name, so comparing it also proves that the right object
  // was fetched.
  for (const TRCase& c :
       {TRCase{"../escape", ".._escape.bin"}, TRCase{"..", "__.bin"}, TRCase{"a/b\\c", "a_b_c.bin"}}) {
    const TRRun r = Run({"get", c.strName});
    EXPECT_EQ(r.intExit, 0) << r.strErr;
    EXPECT_EQ(ReadFile(c.strFile), Pattern(c.strName, 512)) << c.strName;
  }
  EXPECT_FALSE(std::filesystem::exists(FDir.parent_path() / "escape"));
}

}  // namespace
