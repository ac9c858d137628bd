// zelto files' heading line, and zelto newtape: a tape made of PC files read back from
// the card image with the tape readers, its blocks' check values recomputed here.

#include <fstream>

#include "CliTestSupport.h"
#include "commands/CommandFixtures.h"
#include "core/formats/DFSSideImage.h"
#include "core/formats/TapeFiles.h"
#include "core/formats/UEF.h"

using namespace cmdfix;

namespace {

// Builds tapes from PC files with newtape and checks them three ways: block by block with a parser
// of its own, with the library's tape readers, and through the files command. ObjectOnCard fetches
// the stored bytes from the card image, and CheckedBlocks splits them into blocks while it
// recomputes their check values. The other tests cover refused command lines, which must leave the
// card image unchanged, and the heading that files prints for a disc side.
class NewTapeCommandTest : public TCliTest {
 protected:
  void SetUp() override {
    TCliTest::SetUp();
    MakeCard("card.img", "2M");
    WriteSettings("[General]\nMMCDrive=card.img\n");
  }
  void WriteText(const std::string& strName, const std::string& str) const { Write(strName, TBytes(str.begin(), str.end())); }
  // The object's bytes as the card image holds them.
  TBytes ObjectOnCard(const std::string& strName) const {
    // The card is opened with the library and not with a zelto command, so a fault in the command
    // line's reading cannot hide one in its writing.
    TZeltoExplorerSettings rSettings;
    rSettings.LoadDefaults("");
    TFakeMessages rMessages;
    TZelto z(rSettings, rMessages);
    EXPECT_TRUE(z.Initialize(rSettings.intMMCCacheSize(), Path("card.img").string()));
    for (const PRZelto_CatalogueEntry p : z.aCatalogue())
      if (zelto::EntryName(*p) == strName) {
        EXPECT_EQ(p->intObjectSubtype, zelto::kImageTape);
        return ObjectBytes(z, *p);
      }
    // The empty result lets the caller go on; its check of the block count then stops the test.
    ADD_FAILURE() << "no object " << strName;
    return {};
  }
};

struct TRBlock {
  std::string strName;
  std::uint16_t intNumber = 0;
  std::uint8_t intFlag = 0;
  TBytes aData;
};

// Walks the blocks one by one and checks both check values of each: header (name
// to the next file's address) and data, each stored high byte first.
std::vector<TRBlock> CheckedBlocks(const TBytes& aTape) {
  std::vector<TRBlock> aBlocks;
  std::size_t i = 0;
  // 0x2A opens a block. Take ELITE's first block at 0: the name is at 1 to 5, its zero at 6, the
  // block number at 15, the length at 17, the flag at 19, the header check value at 24 and 256
  // data bytes from 26. The data check value is at 282, so the next block starts at 284.
  while (i < aTape.size() && aTape[i] == 0x2A) {
    // The header check value does not cover the 0x2A, so the sum starts one byte after it.
    const std::size_t intHeader = i + 1;
    std::size_t k = intHeader;
    TRBlock r;
    while (aTape.at(k) != 0) r.strName += static_cast<char>(aTape[k++]);
    k += 1 + 8;  // the zero, load and exec
    // Number and length are stored low byte first, unlike the check values. The shift binds
    // tighter than the |, so no brackets are needed.
    r.intNumber = static_cast<std::uint16_t>(aTape.at(k) | aTape.at(k + 1) << 8);
    const std::size_t intLength = aTape.at(k + 2) | aTape.at(k + 3) << 8;
    r.intFlag = aTape.at(k + 4);
    // Steps over number and length (4), flag (1) and the next file's address (4), to the header
    // check value.
    k += 4 + 1 + 4;
    const auto CRCAt = [&](std::size_t intAt) { return static_cast<std::uint16_t>(aTape.at(intAt) << 8 | aTape.at(intAt + 1)); };
    EXPECT_EQ(CRCAt(k), zelto::AcornCRC(aTape.data() + intHeader, k - intHeader)) << r.strName << " block " << r.intNumber;
    k += 2;
    r.aData.assign(aTape.begin() + static_cast<std::ptrdiff_t>(k), aTape.begin() + static_cast<std::ptrdiff_t>(k + intLength));
    // An empty block keeps its data check value too.
    EXPECT_EQ(CRCAt(k + intLength), zelto::AcornCRC(r.aData)) << r.strName << " block " << r.intNumber;
    k += intLength + 2;
    aBlocks.push_back(std::move(r));
    i = k;
  }
  // An object fills whole card sectors, so zeros may follow the last block. Another byte here
  // means that the walk lost its place or that the tape has stray data.
  EXPECT_TRUE(std::all_of(aTape.begin() + static_cast<std::ptrdiff_t>(i), aTape.end(), [](std::uint8_t b) { return b == 0; }))
      << "bytes that are no block at " << i;
  return aBlocks;
}

TEST_F(NewTapeCommandTest, ATapeFromPCFilesReadsBackWithItsCheckValues) {
  const TBytes aElite = cmdfix::Pattern(600, 3);  // three blocks, the last of 88 bytes
  Write("elite.bin", aElite);
  // The .inf belongs to elite.bin by its full name, and its $.ELITE replaces the PC name; the
  // directory is dropped on tape. 258 is hexadecimal for 600 bytes.
  WriteText("elite.bin.inf", "$.ELITE 1900 8023 258 L\n");
  Write("readme.txt", cmdfix::Pattern(10, 4));
  Write("empty", {});

  // --load gives the address for readme.txt and empty, which have no .inf; ELITE keeps 1900.
  TRRun r = Run({"newtape", "--load", "E00", "GAMES.TAPE", "elite.bin", "elite.bin.inf", "readme.txt", "empty"});
  ASSERT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(r.strOut, "The tape 'GAMES.TAPE' holds 3 files.\n");
  EXPECT_EQ(r.strErr, "");

  const TBytes aTape = ObjectOnCard("GAMES.TAPE");
  const std::vector<TRBlock> aBlocks = CheckedBlocks(aTape);
  struct TExpected {
    const char* strName;
    std::uint16_t intNumber;
    std::uint8_t intFlag;  // bit 7 last block, bit 6 no data, bit 0 locked
    TBytes aData;
  };
  // ELITE is locked, so its blocks carry bit 0, and the last adds bit 7: 0x81. The empty file
  // still gets one block, with bits 7 and 6 set: 0xC0.
  const TExpected aWant[] = {
      {"ELITE", 0, 0x01, TBytes(aElite.begin(), aElite.begin() + 256)},
      {"ELITE", 1, 0x01, TBytes(aElite.begin() + 256, aElite.begin() + 512)},
      {"ELITE", 2, 0x81, TBytes(aElite.begin() + 512, aElite.end())},
      {"readme", 0, 0x80, cmdfix::Pattern(10, 4)},
      {"empty", 0, 0xC0, {}},
  };
  // Must stop the test on a mismatch, since the loop uses one index for both lists.
  ASSERT_EQ(aBlocks.size(), std::size(aWant));
  for (std::size_t i = 0; i < aBlocks.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(aBlocks[i].strName, aWant[i].strName);
    EXPECT_EQ(aBlocks[i].intNumber, aWant[i].intNumber);
    EXPECT_EQ(aBlocks[i].intFlag, aWant[i].intFlag);
    EXPECT_EQ(aBlocks[i].aData, aWant[i].aData);
  }

  // The readers the details pane and the file commands use see the same files.
  TUEF objTape;
  objTape.FetchUEF(aTape);
  ASSERT_EQ(objTape.aCatalogue().size(), 3u);
  EXPECT_EQ(objTape.aCatalogue()[0].strFilename, "ELITE");
  EXPECT_EQ(objTape.aCatalogue()[0].intFilelength, 600u);
  const std::vector<zelto::TRTapeFile> aFiles = zelto::ReadTapeFiles(aTape);
  ASSERT_EQ(aFiles.size(), 3u);
  EXPECT_EQ(aFiles[0].aData, aElite);
  EXPECT_EQ(aFiles[0].intLoad, 0x1900u);
  EXPECT_EQ(aFiles[0].intExec, 0x8023u);
  EXPECT_TRUE(aFiles[0].lLocked);
  EXPECT_EQ(aFiles[1].intLoad, 0xE00u);

  r = Run({"files", "GAMES.TAPE"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(r.strOut,
            "Tape 'GAMES.TAPE'\n"
            "Name       L     Load     Exec   Length Sector\n"
            "ELITE      L 00001900 00008023 00000258      -\n"
            "readme       00000E00 00000000 0000000A      -\n"
            "empty        00000E00 00000000 00000000      -\n");
}

TEST_F(NewTapeCommandTest, RefusalsChangeNothingOnTheCard) {
  Write("a", cmdfix::Pattern(10, 1));
  Write("b", cmdfix::Pattern(10, 2));
  WriteText("b.inf", "A 0 0\n");
  Write("long", cmdfix::Pattern(10, 3));
  WriteText("long.inf", "$.ELEVENCHARS 0 0\n");
  ASSERT_EQ(Run({"newtape", "TAKEN", "a"}).intExit, 0);
  // Taken after TAKEN was stored, so the comparison covers just the refused runs.
  const TBytes aCard = ReadFile("card.img");
  struct TCase {
    std::vector<std::string> aArgs;
    int intExit;
    std::string strErr;
  };
  // Names clash without regard to case, and after the .inf is applied: b becomes A and meets a.
  // ELEVENCHARS has 11 characters, one over the limit. An empty strErr means that the text is not
  // compared.
  const TCase aCases[] = {
      {{"newtape", "taken", "a"}, 1, "An object named 'taken' exists already.\n"},
      {{"newtape", "NEW", "a", "b"}, 1, "Two files are named 'A'; a tape's names must differ.\n"},
      {{"newtape", "NEW", "a", "long"}, 1, "'ELEVENCHARS' is no tape file name: 1 to 10 characters.\n"},
      {{"newtape", "NEW", "missing"}, 1, ""},
      {{"newtape", "--load", "XYZ", "NEW", "a"}, 2, ""},
  };
  for (const TCase& c : aCases) {
    SCOPED_TRACE(c.aArgs[1] + " " + c.aArgs.back());
    const TRRun r = Run(c.aArgs);
    EXPECT_EQ(r.intExit, c.intExit);
    if (!c.strErr.empty()) {
      EXPECT_EQ(r.strErr, c.strErr);
    }
    // Compared after each case, so a change is reported for the run that made it.
    EXPECT_EQ(ReadFile("card.img"), aCard);
  }
}

TEST_F(NewTapeCommandTest, FilesHeadsADiscSideWithItsTitleAndBootOption) {
  TDFSSideImage rFirst = TDFSSideImage::NewSide("GAMES", 400);
  // Ten characters, more than the eight that a DFS catalogue keeps in its first sector, so the
  // title has to be put together from both.
  TDFSSideImage rSecond = TDFSSideImage::NewSide("MORE GAMES", 400);
  rSecond.SetBootOption(3);
  TBytes aDisc = rFirst.aBytes();
  // The second side follows the first directly in the object; DFS calls it drive side 2, hence :2
  // below.
  aDisc.insert(aDisc.end(), rSecond.aBytes().begin(), rSecond.aBytes().end());
  PutOnCardImage(Path("card.img").string(), {{zelto::kTypeImage, zelto::kImageDFS, "TWO.SIDES", aDisc}});
  struct TCase {
    const char* strArg;
    const char* strHeading;
  };
  const TCase aCases[] = {
      {"TWO.SIDES", "Side 0 of 'TWO.SIDES': title \"GAMES\", boot option 0 (none)\n"},
      {"two.sides:2", "Side 2 of 'TWO.SIDES': title \"MORE GAMES\", boot option 3 (exec)\n"},
  };
  for (const TCase& c : aCases) {
    const TRRun r = Run({"files", c.strArg});
    EXPECT_EQ(r.intExit, 0) << r.strErr;
    // The sides hold no files, so nothing may follow the column line.
    EXPECT_EQ(r.strOut, std::string(c.strHeading) + "Name       L     Load     Exec   Length Sector\n");
  }
}

}  // namespace
