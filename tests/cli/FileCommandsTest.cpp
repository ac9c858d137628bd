// zelto files, extract, put, del, newdisc, list and find on card images.

#include <fstream>

#include "CliTestSupport.h"
#include "commands/CommandFixtures.h"
#include "core/common/HexText.h"
#include "core/formats/DFSSideImage.h"
#include "core/formats/TapeFiles.h"

using namespace cmdfix;

namespace {

using TLines = std::vector<std::string>;

// Runs the commands that work on files inside disc and tape images against a fresh 2M card, and
// compares exit code, output, error text and the bytes left behind. SetUp makes the card and the
// settings that name it, Put places images on the card, and WriteFile and ReadText handle the PC
// files beside it. The runs in a test build on one another's results, so their order matters.
class FileCommandsTest : public TCliTest {
 protected:
  void SetUp() override {
    TCliTest::SetUp();
    MakeCard("card.img", "2M");
    WriteSettings("[General]\nMMCDrive=card.img\n");
  }
  void Put(const std::vector<TRCardObject>& aObjects) const { PutOnCardImage(Path("card.img").string(), aObjects); }
  void WriteFile(const std::string& strName, const TBytes& a) const {
    std::ofstream(Path(strName), std::ios::binary).write(reinterpret_cast<const char*>(a.data()), static_cast<std::streamsize>(a.size()));
  }
  void WriteFile(const std::string& strName, const std::string& str) const { WriteFile(strName, TBytes(str.begin(), str.end())); }
  std::string ReadText(const std::string& strName) const {
    const TBytes a = ReadFile(strName);
    return std::string(a.begin(), a.end());
  }
};

// 10 PRINT "HI":GOTO 10
const TBytes kProgram = {0x0D, 0x00, 0x0A, 0x10, 0xF1, ' ', '"', 'H', 'I', '"', ':', 0xE5, 0x8D, 0x54, 0x4A, 0x40, 0x0D, 0xFF};

TBytes Side(std::uint16_t intSectors) { return TDFSSideImage::NewSide("DISC", intSectors).aBytes(); }

TEST_F(FileCommandsTest, PutThenListExtractAndDelete) {
  Put({{3, 1, "GAMES.DISC", Side(800)}});
  WriteFile("PROG", kProgram);
  // A DFS catalogue keeps 18 address bits: FFFF1900 becomes 31900, and the listing shows the two
  // set top bits as FF, giving 00FF1900. Length 000012 is the 18 bytes of kProgram.
  WriteFile("PROG.inf", "$.PROG FFFF1900 FFFF8023 000012 Locked\n");
  WriteFile("notes.txt", TBytes(300, 'x'));

  // PROG takes its addresses and lock from PROG.inf, so --load 3000 reaches just notes.txt, which
  // has no .inf. The .inf does not count as a file of its own, hence 2 files, and notes.txt loses
  // its extension on the disc.
  TRRun r = Run({"put", "--load", "3000", "GAMES.DISC", "PROG", "PROG.inf", "notes.txt"});
  ASSERT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(r.strOut, "2 files put on side 0 of 'GAMES.DISC'.\n");

  r = Run({"files", "games.disc"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(r.strOut,
            "Side 0 of 'GAMES.DISC': title \"DISC\", boot option 0 (none)\n"
            "Name       L     Load     Exec   Length Sector\n"
            "$.notes      00003000 00000000 0000012C   0003\n"
            "$.PROG     L 00FF1900 00FF8023 00000012   0002\n");

  r = Run({"list", "GAMES.DISC:0", "prog"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(r.strOut, "   10PRINT \"HI\":GOTO10\n");
  r = Run({"list", "GAMES.DISC", "notes"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strErr, "The file 'notes' is no BBC BASIC program. --hex shows its bytes as a hex dump.\n");

  std::filesystem::create_directory(Path("out"));
  r = Run({"extract", "GAMES.DISC", "-o", "out"});
  ASSERT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(r.strOut, "2 files written with their .inf files.\n");
  EXPECT_EQ(ReadFile("out/PROG"), kProgram);
  EXPECT_EQ(ReadText("out/PROG.inf"), "$.PROG FF1900 FF8023 000012 L CRC=" + zelto::HexText(zelto::AcornCRC(kProgram), 4) + "\n");
  EXPECT_EQ(ReadFile("out/notes"), TBytes(300, 'x'));
  // Thirty characters end at the C of the check value, which proves that no L stands after the
  // length of an unlocked file.
  EXPECT_EQ(ReadText("out/notes.inf").substr(0, 30), "$.notes 003000 000000 00012C C");

  // Nothing is replaced without --force, and nothing is written when one file is in the way.
  std::filesystem::remove(Path("out/notes"));
  WriteFile("out/PROG", "mine");
  r = Run({"extract", "GAMES.DISC", "-o", "out"});
  EXPECT_EQ(r.intExit, 1);
  const auto Clash = [](const char* strName) {
    return "The file '" + (std::filesystem::path("out") / strName).string() + "' exists already. Use --force to replace it.\n";
  };
  // Three of the four targets are in the way. The fourth, out/notes, was removed above and must
  // stay missing: the clashes have to be found before the first write.
  EXPECT_EQ(r.strErr, Clash("notes.inf") + Clash("PROG") + Clash("PROG.inf"));
  EXPECT_EQ(ReadText("out/PROG"), "mine");
  EXPECT_FALSE(std::filesystem::exists(Path("out/notes")));
  r = Run({"extract", "--force", "GAMES.DISC", "PROG", "-o", "out"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(ReadFile("out/PROG"), kProgram);

  r = Run({"del", "GAMES.DISC", "PROG"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strErr, "The file '$.PROG' on side 0 of 'GAMES.DISC' is locked; it is not deleted. Nothing was changed.\n");
  r = Run({"del", "GAMES.DISC", "notes"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  // The two heading lines and the locked PROG are left.
  EXPECT_EQ(Run({"files", "GAMES.DISC"}).OutLines().size(), 3u);
}

TEST_F(FileCommandsTest, AFileThatDoesNotFitChangesNothingOnTheCard) {
  Put({{3, 1, "SMALL", Side(800)}});
  // A side of 800 sectors has 798 free after its two catalogue sectors, so 799 sectors are one too
  // many: the 256 bytes in the message.
  WriteFile("big", TBytes(799 * 256, 1));
  const TBytes aCard = ReadFile("card.img");
  const TRRun r = Run({"put", "SMALL", "big"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strErr, "The file '$.big' (204544 bytes) does not fit on side 0 of 'SMALL': 256 more bytes would have "
                      "to be free. Nothing was changed.\n");
  EXPECT_EQ(ReadFile("card.img"), aCard);
}

TEST_F(FileCommandsTest, NewDiscAndFindAcrossDiscsAndTapes) {
  Put({{3, 3, "TAPES.ONE", zelto::BuildTapeFile("ELITE", 0x1900, 0x8023, false, TBytes(300, 2))}});
  TRRun r = Run({"newdisc", "--title", "MINE", "--sides", "2", "--tracks", "40", "DISCS.NEW"});
  ASSERT_EQ(r.intExit, 0) << r.strErr;
  WriteFile("ELITE", TBytes(10, 3));
  WriteFile("ELITE.inf", "B.ELITE 1900 1900\n");
  ASSERT_EQ(Run({"put", "DISCS.NEW:2", "ELITE"}).intExit, 0);
  // The pattern names no directory, so it finds ELITE in directory B as well as on the tape,
  // whatever the letter case. The disc's line carries the side, the tape's has none.
  r = Run({"find", "el*"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(r.strOut,
            "DISCS.NEW:2 B.ELITE 001900 001900 00000A\n"
            "TAPES.ONE ELITE 001900 008023 00012C\n");
  // With a directory in the pattern neither file matches: one is in B, and the tape file has no
  // directory.
  EXPECT_EQ(Run({"find", "$.*"}).intExit, 1);
  EXPECT_EQ(Run({"find", "$.*"}).strErr, "No file on the card matches.\n");
  // Exit code 2 stands for a wrong command line, 1 for a command that failed.
  EXPECT_EQ(Run({"newdisc", "--tracks", "60", "X"}).intExit, 2);
}

}  // namespace
