// Real disc and tape images through zelto: each goes on the card as what it is, the
// add line says what was changed or left out, and nothing is cut unseen.

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "CliTestSupport.h"
#include "add/AddFixtures.h"

using namespace addfixtures;

namespace {

using TLines = std::vector<std::string>;

class CliRealImagesTest : public TCliTest {
 protected:
  void SetUp() override {
    TCliTest::SetUp();
    MakeCard("card.img", "2M");
    WriteSettings("[General]\nMMCDrive=card.img\n");
  }
  // The lines of add's output with the ls part (kind, address, size, name) cut off.
  static TLines WrittenAs(const TRRun& r) {
    TLines aLines;
    for (const std::string& strLine : r.OutLines()) {
      const std::size_t intAt = strLine.find("  from ");
      aLines.push_back(intAt == std::string::npos ? strLine : strLine.substr(intAt));
    }
    return aLines;
  }
  // The words of a line: kind, subtype, size, address, name (and what follows).
  static TLines Fields(const std::string& strLine) {
    TLines aFields;
    std::istringstream stream(strLine);
    for (std::string strField; stream >> strField;) aFields.push_back(strField);
    return aFields;
  }
  TBytes Get(const std::string& strName) const {
    const TRRun r = Run({"get", "-o", "-", strName});
    EXPECT_EQ(r.intExit, 0) << r.strErr;
    return TBytes(r.strOut.begin(), r.strOut.end());
  }
  // The "Sectors: used/total" line of each side that cat lists.
  TLines SectorLines(const std::string& strName) const {
    TLines aLines;
    for (const std::string& strLine : Run({"cat", strName}).OutLines())
      if (strLine.rfind("Sectors: ", 0) == 0 || strLine.rfind(":", 0) == 0) aLines.push_back(strLine);
    return aLines;
  }
};

TEST_F(CliRealImagesTest, ADiscWithSectorCountZeroIsAddedAsADiscAndTheLineSaysSo) {
  Write("zero.ssd", DFSSide("ZERO", 0, 204800, 9));  // one file on sectors 2 to 9
  Write("small.img", DFSSide("SMALL", 0, 2560, 9));
  const TRRun r = Run({"add", "zero.ssd", "small.img"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(r.strErr, "");
  EXPECT_EQ(WrittenAs(r),
            (TLines{From("zero.ssd", "DFS disc image, not squashed (a full side); sector count 0 in its catalogue "
                                     "set to 800"),
                    From("small.img", "DFS disc image, squashed; sector count 0 in its catalogue set to 10")}));
  EXPECT_EQ(SectorLines("ZERO"), (TLines{":0.ZERO", "Sectors: 00A/320"}));
  EXPECT_EQ(SectorLines("SMALL"), (TLines{":0.SMALL", "Sectors: 00A/00A"}));
}

TEST_F(CliRealImagesTest, AFileThatOnlyLooksLikeADiscIsAddedWholeAsATool) {
  const TBytes aData = DFSSide("DATA", 4, 40000, 3);  // a catalogue, then 38976 bytes of data
  Write("data.bin", aData);
  TRRun r = Run({"add", "data.bin"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(WrittenAs(r), TLines{From("data.bin", "looks like a DFS disc, but bytes after its last used sector "
                                                  "would be cut: added whole as a tool; --type dfs adds it as a disc")});
  const TLines aFields = Fields(r.OutLines().at(0));
  // A tool, whole: its 40000 bytes, rounded up to whole card sectors.
  EXPECT_EQ(TLines(aFields.begin(), aFields.begin() + 3), (TLines{"2", "0", "00009E00"}));
  const TBytes aTool = Get("data.bin");
  ASSERT_EQ(aTool.size(), 0x9E00u);
  EXPECT_TRUE(std::equal(aData.begin(), aData.end(), aTool.begin()));
  r = Run({"add", "--type", "dfs", "--name", "DATA", "data.bin"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(WrittenAs(r), TLines{From("data.bin", "DFS disc image, squashed")});
  EXPECT_EQ(Get("DATA").size(), 1024u);
}

// Two 40-track sides: on the card side after side; squash and expand work on each.
TEST_F(CliRealImagesTest, ATwoSided40TrackDiscIsAddedSquashedAndExpandedSideBySide) {
  Write("two.dsd", InterleaveDSD(DFSSide("SIDE0", 400, 102400, 0x20), DFSSide("SIDE1", 400, 102400, 0x30)));
  TRRun r = Run({"add", "two.dsd"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(WrittenAs(r), TLines{From("two.dsd", "DFS disc image of 2 sides, squashed")});
  EXPECT_EQ(Fields(r.OutLines().at(0))[2], "00005200");  // 0x52 sectors
  const TLines aSquashed{":0.SIDE0", "Sectors: 021/021", ":2.SIDE1", "Sectors: 031/031"};
  EXPECT_EQ(SectorLines("SIDE0"), aSquashed);

  r = Run({"squash", "SIDE0"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(r.strErr, "The disc 'SIDE0' was squashed already: nothing changed.\n");
  EXPECT_EQ(SectorLines("SIDE0"), aSquashed);

  r = Run({"expand", "SIDE0"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(r.strErr, "");
  ASSERT_EQ(r.OutLines().size(), 1u);
  EXPECT_EQ(Fields(r.OutLines()[0])[2], "00064000");
  EXPECT_EQ(SectorLines("SIDE0"), (TLines{":0.SIDE0", "Sectors: 021/320", ":2.SIDE1", "Sectors: 031/320"}));
  EXPECT_EQ(Get("SIDE0").size(), 409600u);
  r = Run({"expand", "SIDE0"});
  EXPECT_EQ(r.strErr, "The disc 'SIDE0' was expanded already: nothing changed.\n");

  r = Run({"squash", "SIDE0"});
  EXPECT_EQ(r.strErr, "");
  EXPECT_EQ(SectorLines("SIDE0"), aSquashed);
}

TEST_F(CliRealImagesTest, TapeDataLeftOutIsCountedOnTheAddLine) {
  const TBytes aBlock = TapeBlock("GAME", 100);
  TBytes aUEF = UEFFile("Protected", {aBlock});
  PutChunk(aUEF, 0x0100, TBytes(50, 0x55));         // a loader's own bytes
  PutChunk(aUEF, 0x0104, {7, 'N', 1, 1, 2, 3, 4});  // 7-bit data
  Write("protected.uef", aUEF);
  Write("plain.uef", UEFFile("Plain", {aBlock}));
  const TRRun r = Run({"add", "protected.uef", "plain.uef"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(WrittenAs(r),
            (TLines{From("protected.uef", "tape image; 2 chunks of non-standard tape data (57 bytes) were left out: "
                                          "a protected loader may not run from the card"),
                    From("plain.uef", "tape image")}));
}

TEST_F(CliRealImagesTest, AFolderWithFilesThatCannotBeAddedFailsAndCountsThem) {
#ifdef _WIN32
  GTEST_SKIP() << "FIFOs are POSIX";
#else
  Write("in/a.rom", TBytes(100, 1));
  Write("in/b.rom", TBytes(100, 2));
  ASSERT_EQ(::mkfifo(Path("in/pipe").c_str(), 0600), 0);
  const TRRun r = Run({"add", "in"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.OutLines().size(), 2u);
  EXPECT_EQ(r.strErr, "The file '" + Path("in/pipe").string() +
                          "' is not a regular file and cannot be added to Zelto.\n1 file was skipped.\n");
#endif
}

// get names the file as the window's save and drag do: the name and its kind's extension.
TEST_F(CliRealImagesTest, GetNamesTheFileWithItsKindsExtension) {
  Write("elite.ssd", DFSSide("GAMES.ELITE", 800, 204800, 9));
  Write("util.rom", TBytes(100, 1));
  Write("tape.uef", UEFFile("Tape", {TapeBlock("GAME", 100)}));
  ASSERT_EQ(Run({"add", "elite.ssd", "util.rom", "tape.uef"}).intExit, 0);
  for (const auto& [strName, strFile] : std::vector<std::pair<std::string, std::string>>{
           {"GAMES.ELITE", "GAMES.ELITE.ssd"}, {"util.rom", "util.rom.bin"}, {"Tape", "Tape.bin"}}) {
    const TRRun r = Run({"get", strName});
    EXPECT_EQ(r.intExit, 0) << r.strErr;
    EXPECT_TRUE(std::filesystem::exists(Path(strFile))) << strFile;
    EXPECT_EQ(ReadFile(strFile), Get(strName)) << strFile;
  }
}

}  // namespace
