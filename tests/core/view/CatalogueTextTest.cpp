/*
 * Checks the catalogue listings of DFS disc sides and of tapes, line by line. Disc images are
 * built as bytes and parsed by TAcornDFSDiscObject through SideOf, so those tests cover the parser
 * as well as the text. Where a disc image is not needed or could not hold the values, a
 * TDFSDiscSide is filled by hand. Tapes go through TUEF::FetchUEF before they are listed.
 */
#include "core/view/CatalogueText.h"

#include <gtest/gtest.h>

#include "formats/FormatFixtures.h"

using namespace fixtures;
using TLines = std::vector<std::string>;

namespace {

// A failed parse is reported but does not end the test, so an empty side is returned then; front()
// on an empty vector would be undefined.
TDFSDiscSide SideOf(const TBytes& a) {
  TAcornDFSDiscObject objDisc;
  EXPECT_TRUE(objDisc.AddDiscSide(a));
  return objDisc.aDiscSides().empty() ? TDFSDiscSide{} : objDisc.aDiscSides().front();
}

}  // namespace

TEST(CatalogueText, SideLabelsFollowDFSDriveNumbers) {
  // Indexes 1 and 2 swap because DFS numbers the two sides of the first drive 0 and 2, and those
  // of the second 1 and 3. From index 4 on there is no such drive, and the index itself is shown
  // with a question mark.
  const char* aLabels[] = {"0", "2", "1", "3", "4?", "5?", "12?"};
  const std::size_t aIndexes[] = {0, 1, 2, 3, 4, 5, 12};
  for (std::size_t i = 0; i < std::size(aIndexes); ++i) EXPECT_EQ(zelto::DFSSideLabel(aIndexes[i]), aLabels[i]);
  TDFSDiscSide rSide;
  rSide.strDiscTitle = "GAMES";
  EXPECT_EQ(zelto::DFSSideCaption(0, rSide), ":0.GAMES");
  EXPECT_EQ(zelto::DFSSideCaption(1, rSide), ":2.GAMES");
  rSide.strDiscTitle.clear();
  // Without a title the caption still ends in the full stop.
  EXPECT_EQ(zelto::DFSSideCaption(4, rSide), ":4?.");
}

TEST(CatalogueText, DFSSideListing) {
  // 800 sectors are the 320 in the listing, which is hex. The 1C1 in use are 2 for the catalogue,
  // 12 for ALPHA, 1 for !BOOT and 1AC for BIGFILE, each file rounded up to whole sectors of 256
  // bytes.
  TBytes a = MakeDFSSide(800);
  SetDFSTitle(a, "WELCOME-DISK");
  SetDFSBoot(a, 3);
  // The cycle number of the catalogue, printed as two hex digits.
  a[260] = 0x04;
  // High bits of 1 for the load address and 3 for the exec address both show as FF before the
  // 16-bit value. The files are added as W, $, B but listed by directory: $, B, W.
  AddDFSFile(a, {.strName = "ALPHA",
                 .chDir = 'W',
                 .intLoad = 0x1900,
                 .intExec = 0x801F,
                 .intLength = 0x1133,
                 .intSector = 0x10,
                 .intLoadHigh = 1,
                 .intExecHigh = 3});
  AddDFSFile(
      a, {.strName = "!BOOT", .lLocked = true, .intLoad = 0x3000, .intExec = 0x3000, .intLength = 0xF, .intSector = 5});
  AddDFSFile(a, {.strName = "BIGFILE", .chDir = 'B', .intLength = 0x1ABCD, .intSector = 0x120});
  EXPECT_EQ(zelto::ShowDFSSideCatalogue(SideOf(a)), (TLines{
                                                        "Discname: WELCOME-DISK (cycle=04, boot=exec)",
                                                        "Sectors: 1C1/320",
                                                        "Catalogue entries: 3/31",
                                                        "",
                                                        "--file----L--load-----lth---exec--sect-",
                                                        "$.!BOOT   L 003000 + 0000F 003000 0005",
                                                        "B.BIGFILE   000000 + 1ABCD 000000 0120",
                                                        "W.ALPHA     FF1900 + 01133 FF801F 0010",
                                                    }));
}

TEST(CatalogueText, EmptyWatfordSide) {
  TBytes a = MakeDFSSide(400);
  // A Watford side has two catalogues of 31 files, hence room for 62 and four sectors in use
  // before any file is stored.
  MarkWatford(a);
  a[260] = 0xFE;
  EXPECT_EQ(zelto::ShowDFSSideCatalogue(SideOf(a)), (TLines{
                                                        "Discname:  (cycle=FE, boot=none)",
                                                        "Sectors: 004/190",
                                                        "Catalogue entries: 0/62",
                                                        "",
                                                        "This disc contains no files.",
                                                    }));
}

TEST(CatalogueText, BootWords) {
  // Options above 3 have no word, and the line then ends in an empty "boot=".
  const char* aWords[] = {"none", "load", "run", "exec", "", ""};
  const std::uint8_t aOptions[] = {0, 1, 2, 3, 4, 255};
  for (std::size_t i = 0; i < std::size(aOptions); ++i) {
    TDFSDiscSide rSide;
    rSide.strDiscTitle = "T";
    rSide.intDiscBootOption = aOptions[i];
    EXPECT_EQ(zelto::ShowDFSSideCatalogue(rSide).at(0), std::string("Discname: T (cycle=00, boot=") + aWords[i] + ")");
  }
}

TEST(CatalogueText, LongValuesPushTheRestOfTheLineRight) {
  TDFSDiscSide rSide;
  rSide.intDiscTotalsectors = 0x1234;
  rSide.intDiscTotalsectorsInUse = 0xABCD;
  TAcornDFSCatEntry rEntry;
  // Filled by hand, since these values are wider than their columns: nine characters of name,
  // seven digits of load address, eight of exec address. Nothing is cut; what follows moves right.
  rEntry.strFilename = "NINECHARS";
  rEntry.strDirname = '$';
  rEntry.intAddressLoad = 0x1234567;
  rEntry.intFilelength = 0x123456;
  rEntry.intAddressExec = 0xFFFFFFFF;
  rEntry.intDiscSector = 0xFFFF;
  rSide.aCatalogue.push_back(rEntry);
  const TLines aLines = zelto::ShowDFSSideCatalogue(rSide);
  EXPECT_EQ(aLines.at(1), "Sectors: ABCD/1234");
  // Four lines of summary and the column heading come first, so the first file is at index 5.
  EXPECT_EQ(aLines.at(5), "$.NINECHARS  1234567 + 123456 FFFFFFFF FFFF");
}

TEST(CatalogueText, TapeListing) {
  // Four blocks make three files. ALPHA's length is the sum of its blocks, 256 + 17 = 0x111, and
  // its addresses come from block 0, as block 1 carries zeros. In the last argument 0x80 marks a
  // file's last block, and bit 0, set in 0x81, makes the file locked.
  const TBytes aTape = Concat({MakeTapeBlock("ALPHA", 0xFFFF1900, 0xFFFF801F, 0, DataOf(256, 0), 0x00),
                               MakeTapeBlock("ALPHA", 0, 0, 1, DataOf(17, 0), 0x80),
                               MakeTapeBlock("B", 0x3000, 0x3100, 0, DataOf(40, 0), 0x81),
                               MakeTapeBlock("TENLETTERS", 0x12345678, 0x9ABCDEF0, 0, DataOf(0, 0), 0x80)});
  TUEF objTape;
  objTape.FetchUEF(aTape);
  EXPECT_EQ(zelto::ShowTapeCatalogue(objTape), (TLines{
                                                   "Catalogue entries: 3",
                                                   "",
                                                   "--file-----L---load------lth----exec--",
                                                   "ALPHA        FFFF1900 + 00111 FFFF801F",
                                                   "B          L 00003000 + 00028 00003100",
                                                   "TENLETTERS   12345678 + 00000 9ABCDEF0",
                                               }));
}

TEST(CatalogueText, EmptyTape) {
  TUEF objTape;
  // Bytes that hold no tape block are no error here: the catalogue stays empty, and one line
  // replaces both the count and the heading.
  objTape.FetchUEF(TBytes{'n', 'o', 't', 'h', 'i', 'n', 'g'});
  EXPECT_EQ(zelto::ShowTapeCatalogue(objTape), TLines{"This tape contains no files."});
}
