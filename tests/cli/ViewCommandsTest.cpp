// zelto cat and zelto hex: the catalogue and hex texts of objects on a card image.

#include "CliTestSupport.h"
#include "commands/CommandFixtures.h"

using namespace cmdfix;

namespace {

using TLines = std::vector<std::string>;

// Checks the texts that cat, hex, ls and info print for objects on a card image, down to columns,
// error messages and exit codes. SetUp makes a fresh 2M card and its settings, and the tests then
// fill it through Put with hand-made disc sides, tape blocks or plain bytes and run the commands
// on them. Later tests cover control characters in names, an output that cannot be written and a
// card image cut short.
class ViewCommandsTest : public TCliTest {
 protected:
  void SetUp() override {
    TCliTest::SetUp();
    MakeCard("card.img", "2M");
    WriteSettings("[General]\nMMCDrive=card.img\n");
  }
  void Put(const std::vector<TRCardObject>& aObjects) const { PutOnCardImage(Path("card.img").string(), aObjects); }
};

// Side 0: a full side with a boot file and a locked file with high address bits.
TBytes GamesSide() {
  TBytes a = fixtures::MakeDFSSide(800);
  fixtures::SetDFSTitle(a, "GAMES");
  fixtures::SetDFSBoot(a, 3);
  // The disc's cycle number, in the second catalogue sector. It is shown by its hex digits, so
  // 0x12 prints as 12.
  a[260] = 0x12;
  // 0x120 bytes need two sectors, 2 and 3, so the next file can start at 4.
  fixtures::AddDFSFile(a,
                       {.strName = "!BOOT", .intLoad = 0x1900, .intExec = 0x801F, .intLength = 0x120, .intSector = 2});
  // 0x5000 bytes are 0x50 sectors, and from sector 4 they end at 0x54, the 054 used sectors in the
  // listing. The high parts hold address bits 16 and 17; both set, they print as FF1900.
  fixtures::AddDFSFile(a, {.strName = "ELITE",
                           .chDir = 'G',
                           .lLocked = true,
                           .intLoad = 0x1900,
                           .intExec = 0x1900,
                           .intLength = 0x5000,
                           .intSector = 4,
                           .intLoadHigh = 3,
                           .intExecHigh = 3});
  return a;
}

TEST_F(ViewCommandsTest, CatListsEverySideOfADiscWithItsCaption) {
  TBytes aSide2 = fixtures::MakeDFSSide(400);
  fixtures::SetDFSTitle(aSide2, "SIDE2");
  Put({{3, 1, "GAMES.DISC", fixtures::Concat({GamesSide(), aSide2})}});

  const TRRun r = Run({"cat", "games.disc"});

  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(r.strErr, "");
  // Sector counts are hexadecimal: 320 is 800 and 190 is 400. The empty second side still uses 002
  // sectors for its catalogue. Its caption is :2, not :1.
  EXPECT_EQ(r.strOut,
            ":0.GAMES\n"
            "Discname: GAMES (cycle=12, boot=exec)\n"
            "Sectors: 054/320\n"
            "Catalogue entries: 2/31\n"
            "\n"
            "--file----L--load-----lth---exec--sect-\n"
            "$.!BOOT     001900 + 00120 00801F 0002\n"
            "G.ELITE   L FF1900 + 05000 FF1900 0004\n"
            "\n"
            ":2.SIDE2\n"
            "Discname: SIDE2 (cycle=00, boot=none)\n"
            "Sectors: 002/190\n"
            "Catalogue entries: 0/31\n"
            "\n"
            "This disc contains no files.\n");
}

TEST_F(ViewCommandsTest, CatListsTheFilesOfATape) {
  // DATAFILE's two blocks make one entry of 256 + 44 = 300 bytes, 0012C. The lock bit is set in
  // its first block alone, and the entry still shows L. Tape addresses keep their full 32 bits.
  const TBytes aTape =
      fixtures::Concat({fixtures::MakeTapeBlock("PROG", 0x1900, 0x8023, 0, cmdfix::Pattern(200, 1), 0x80),
                        fixtures::MakeTapeBlock("DATAFILE", 0xFFFF3000, 0xFFFF3000, 0, cmdfix::Pattern(256, 2), 0x01),
                        fixtures::MakeTapeBlock("DATAFILE", 0xFFFF3000, 0xFFFF3000, 1, cmdfix::Pattern(44, 3), 0x80)});
  Put({{3, 3, "TAPE", aTape}});

  const TRRun r = Run({"cat", "TAPE"});

  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(r.strErr, "");
  EXPECT_EQ(r.OutLines(), (TLines{"Catalogue entries: 2", "", "--file-----L---load------lth----exec--",
                                  "PROG         00001900 + 000C8 00008023", "DATAFILE   L FFFF3000 + 0012C FFFF3000"}));
}

TEST_F(ViewCommandsTest, CatOfAnEmptyTapeAndOfObjectsWithoutACatalogue) {
  TBytes aNoDisc = cmdfix::Pattern(2048, 0x90);  // byte 0 is no title character
  Put({{3, 3, "EMPTYTAPE", cmdfix::Pattern(300, 0x10)},
       {2, 0, "TOOL", cmdfix::Pattern(300, 1)},
       {3, 1, "NODISC", aNoDisc},
       {3, 2, "ADFS", cmdfix::Pattern(1024, 2)}});

  // A tape without files is a valid answer and exits with 0, unlike the objects below, which have
  // no catalogue to show.
  TRRun r = Run({"cat", "EMPTYTAPE"});
  EXPECT_EQ(r.intExit, 0);
  EXPECT_EQ(r.strOut, "This tape contains no files.\n");

  r = Run({"cat", "TOOL"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strOut, "");
  EXPECT_EQ(r.strErr,
            "The object 'TOOL' has no catalogue: only DFS disc images and tape images have one. 'zelto hex' shows its "
            "bytes.\n");
  EXPECT_EQ(Run({"cat", "ADFS"}).intExit, 1);

  // Stored as a DFS image, so it passes the check of its kind and fails when its catalogue is
  // read, with a different message from TOOL's.
  r = Run({"cat", "NODISC"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strErr, "The object 'NODISC' holds no readable DFS catalogue.\n");

  r = Run({"cat", "MISSING"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strErr, "No object is named 'MISSING'.\n");
}

TEST_F(ViewCommandsTest, HexShowsTheFirstBytesInRowsWithEOFWhenItShowedThemAll) {
  TBytes aText(20);
  for (std::size_t i = 0; i < aText.size(); ++i) aText[i] = static_cast<std::uint8_t>(0x41 + i);
  // A line feed, a delete and a byte above ASCII must show as dots in the text column, while the
  // hex column keeps their values.
  aText[9] = 0x0A;
  aText[10] = 0x7F;
  aText[11] = 0xE9;
  Put({{2, 0, "TEXT", aText}});  // 512 bytes on the card: the text, then zeros

  TRRun r = Run({"hex", "--total", "2048", "--row", "16", "TEXT"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  const TLines aLines = r.OutLines();
  // 512 bytes in rows of 16 are 32 lines, and the end mark makes 33. --total asks for more than
  // the object holds, so the end is reached.
  ASSERT_EQ(aLines.size(), 33u);
  EXPECT_EQ(aLines[0], "0000  41 42 43 44 45 46 47 48  49 0A 7F E9 4D 4E 4F 50  ABCDEFGH I...MNOP");
  EXPECT_EQ(aLines[1], "0010  51 52 53 54 00 00 00 00  00 00 00 00 00 00 00 00  QRST.... ........");
  EXPECT_EQ(aLines[31].substr(0, 6), "01F0  ");
  EXPECT_EQ(aLines[32], "-EOF-");

  // The settings' 256 bytes in rows of 8: half the object, no end mark.
  r = Run({"hex", "TEXT"});
  EXPECT_EQ(r.intExit, 0);
  // 256 / 8 = 32 rows, the last at 00F8.
  ASSERT_EQ(r.OutLines().size(), 32u);
  EXPECT_EQ(r.OutLines()[0], "0000  41 42 43 44 45 46 47 48  ABCDEFGH");
  EXPECT_EQ(r.OutLines()[31], "00F8  00 00 00 00 00 00 00 00  ........");
}

TEST_F(ViewCommandsTest, HexRefusesRowAndTotalOutsideTheirRanges) {
  Put({{2, 0, "T", cmdfix::Pattern(10, 1)}});
  // 3 and 33 lie just outside the row range of 4 to 32, as 255 and 2049 lie next to the totals 256
  // and 2048 that other runs use. 12x checks that a number with trailing text is refused too.
  for (const TLines& aArgs :
       {TLines{"hex", "--row", "3", "T"}, TLines{"hex", "--row", "33", "T"}, TLines{"hex", "--total", "255", "T"},
        TLines{"hex", "--total", "2049", "T"}, TLines{"hex", "--total", "12x", "T"}}) {
    const TRRun r = Run(aArgs);
    EXPECT_EQ(r.intExit, 2) << aArgs[1] << " " << aArgs[2];
    EXPECT_EQ(r.strOut, "");
  }
  EXPECT_EQ(Run({"hex", "--row", "3", "T"}).strErr,
            "zelto hex: --row takes a number from 4 to 32\nTry 'zelto hex --help'.\n");
}

// Names from the card never act on the terminal: control characters show as "?", or
// as \xNN with --raw, in listings and in messages; hex shows only printable ASCII.
TEST_F(ViewCommandsTest, ControlCharactersInNamesReachTheTerminalAsText) {
  TBytes aSide = fixtures::MakeDFSSide(800);
  // The literal is split because \x takes as many hex digits as follow: joined, the c would become
  // part of the escape.
  fixtures::SetDFSTitle(aSide,
                        "T\x1b"
                        "c");
  fixtures::AddDFSFile(aSide, {.strName = "A\rB", .intLength = 0x100, .intSector = 2});
  // The second name holds a line feed and then text shaped like an ls entry. Printed raw, it would
  // look like one more object in the listing.
  Put({{3, 1, "CLS\x1b[2J", aSide}, {2, 0, "FAKE\n 2  0 00000100 00000200 LINE", TBytes(100, 0xE9)}});

  TRRun r = Run({"ls"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(r.strOut, " 2  0 00000200 001CBC00 FAKE? 2  0 00000100 00000200 LINE\n 3  1 00032000 001CC000 CLS?[2J\n");
  r = Run({"ls", "--raw"});
  EXPECT_EQ(r.strOut,
            " 2  0 00000200 001CBC00 FAKE\\x0A 2  0 00000100 00000200 LINE\n 3  1 00032000 001CC000 CLS\\x1B[2J\n");
  // Objects are found by their real names; the question marks exist in the output alone.
  r = Run({"cat", "CLS\x1b[2J"});
  EXPECT_EQ(r.intExit, 0) << r.strErr;
  EXPECT_EQ(r.OutLines().at(0), ":0.T?c");
  EXPECT_NE(r.strOut.find("A?B"), std::string::npos) << r.strOut;
  // Covers the whole text, so a raw carriage return or escape in a place not compared above is
  // caught as well.
  EXPECT_EQ(r.strOut.find_first_of("\r\x1b"), std::string::npos);
  r = Run({"cat", "FAKE\n 2  0 00000100 00000200 LINE"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strErr,
            "The object 'FAKE? 2  0 00000100 00000200 LINE' has no catalogue: only DFS disc images and "
            "tape images have one. 'zelto hex' shows its bytes.\n");
  // The message repeats the argument, so text typed by the user needs the same treatment as names
  // from the card.
  r = Run({"cat", "\x1b[2J"});
  EXPECT_EQ(r.strErr, "No object is named '?[2J'.\n");
  r = Run({"hex", "--total", "256", "FAKE\n 2  0 00000100 00000200 LINE"});
  EXPECT_EQ(r.OutLines().at(0), "0000  E9 E9 E9 E9 E9 E9 E9 E9  ........");
}

// Output that cannot be written is a failure, said on stderr.
TEST_F(ViewCommandsTest, AFailedWriteToStandardOutputExitsWithOne) {
#ifdef _WIN32
  GTEST_SKIP() << "/dev/full is a POSIX device";
#endif
  Put({{2, 0, "TOOL", TBytes(100, 1)}});
  // Linux's /dev/full refuses writes with a no-space error. The path stays set for the runs that
  // follow in this test.
  strStdoutPath = "/dev/full";
  // The list includes a help text, since help must report a failed write like the listings do.
  for (const std::vector<std::string>& aArgs :
       {std::vector<std::string>{"ls"}, {"info"}, {"hex", "TOOL"}, {"cat", "--help"}}) {
    SCOPED_TRACE(aArgs[0]);
    const TRRun r = Run(aArgs);
    EXPECT_EQ(r.intExit, 1);
    EXPECT_EQ(r.strErr, "zelto: could not write to standard output: No space left on device\n");
  }
}

// A card image shorter than its header says: what info shows is no sound card.
TEST_F(ViewCommandsTest, InfoOnAnImageSmallerThanACardFailsWithItsMessage) {
  // Cuts the file after SetUp made it at full size; the start of the card stays, with the size it
  // claims.
  std::filesystem::resize_file(Path("card.img"), 4096);
  const TRRun r = Run({"info"});
  // Looks for a part of the message, so its other wording may change.
  EXPECT_NE(r.strErr.find("outside the usable area"), std::string::npos) << r.strErr;
  EXPECT_EQ(r.intExit, 1);
}

}  // namespace
