// Changing DFS sides in memory: files placed where they fit, compaction, the catalogue
// written back so that the catalogue reader lists exactly what was put.

#include <gtest/gtest.h>

#include "core/formats/AcornDFS.h"
#include "core/formats/DFSSideImage.h"
#include "formats/FormatFixtures.h"

namespace {

using fixtures::TBytes;

// The name may carry a directory, as in "W.PROG"; without one ParseDFSName gives '$'. It has to be
// a valid DFS name, because the parse result is not looked at here.
TRDFSFile File(const std::string& strName, std::uint32_t intLoad = 0x1900, std::uint32_t intExec = 0x8023) {
  TRDFSFile r;
  zelto::ParseDFSName(strName, r.chDir, r.strName);
  r.intLoad = intLoad;
  r.intExec = intExec;
  return r;
}

// Takes the side by value and returns the changed copy, so calls can be nested, the innermost file
// being placed first. The caller's own side changes only when the result is assigned back to it.
TDFSSideImage Put(TDFSSideImage rSide, const std::string& strName, std::size_t intLength, std::uint8_t intSeed) {
  std::uint32_t intMissing = 0;
  EXPECT_EQ(rSide.AddFile(File(strName), fixtures::DataOf(intLength, intSeed), intMissing), TDFSPlaceResult::Placed);
  return rSide;
}

TEST(DFSSideImageTest, FilesPutAreReadBackAndListedByTheCatalogueReader) {
  for (const bool lWatford : {false, true}) {
    TDFSSideImage rSide = TDFSSideImage::NewSide("MY DISC", 800, lWatford);
    // 40 files: on an Acorn side the 32nd finds the catalogue full, on Watford's they all fit.
    std::size_t intPut = 0;
    for (int i = 0; i < 40; ++i) {
      std::uint32_t intMissing = 0;
      const std::string strName = "F" + std::to_string(i);
      // The load address becomes 0x31900, with both bits above the low 16 set, so losing them in
      // the catalogue would show. The exec address differs per file, which exposes entries that
      // got swapped.
      TRDFSFile r = File(strName, 0x30000u | 0x1900, 0x8023 + static_cast<std::uint32_t>(i));
      r.lLocked = i % 3 == 0;
      // Lengths of 300 to 339 bytes take two sectors each, so even 40 files need only 80 of the
      // 800 sectors. A refusal can therefore come only from the catalogue, not from lack of room.
      const TDFSPlaceResult result = rSide.AddFile(r, fixtures::DataOf(300 + static_cast<std::size_t>(i), static_cast<std::uint8_t>(i)), intMissing);
      // With i counting from 0, the Acorn side takes 0 to 30 and refuses from 31 on. The Watford
      // limit of 62 is not reached by this loop, so there every file must be placed.
      if (i < (lWatford ? 62 : 31)) {
        ASSERT_EQ(result, TDFSPlaceResult::Placed) << i;
        ++intPut;
      } else {
        EXPECT_EQ(result, TDFSPlaceResult::CatalogueFull) << i;
      }
    }
    TAcornDFSDiscObject objDisc;
    ASSERT_TRUE(objDisc.AddDiscSide(rSide.aBytes()));
    const TDFSDiscSide& rRead = objDisc.aDiscSides().front();
    EXPECT_EQ(rRead.aCatalogue.size(), intPut);
    EXPECT_EQ(rRead.lIsWatfordDFSCatalogue, lWatford);
    EXPECT_EQ(rRead.strDiscTitle, "MY DISC");
    EXPECT_TRUE(rRead.lPlausibleCatalogue);

    const auto rAgain = TDFSSideImage::Parse(rSide.aBytes());
    ASSERT_TRUE(rAgain);
    for (std::size_t i = 0; i < intPut; ++i) {
      // The files were put as "F0", "F1" and so on, so this also checks that the lookup ignores
      // case. The position is looked up rather than taken to be i.
      const int k = rAgain->FindFile("$.f" + std::to_string(i));
      ASSERT_GE(k, 0) << i;
      const TRDFSFile& f = rAgain->aFiles()[static_cast<std::size_t>(k)];
      EXPECT_EQ(f.intLoad, 0x31900u);
      EXPECT_EQ(f.intExec, 0x8023u + i);
      EXPECT_EQ(f.lLocked, i % 3 == 0);
      EXPECT_EQ(rAgain->ReadFile(static_cast<std::size_t>(k)), fixtures::DataOf(300 + i, static_cast<std::uint8_t>(i)));
    }
  }
}

TEST(DFSSideImageTest, CatalogueEntriesFallInStartSectorAndCountWritesInBCD) {
  // The innermost Put runs first: A takes sector 2, B's 600 bytes round up to three sectors, 3 to
  // 5, and the empty C lands on 6.
  TDFSSideImage rSide = Put(Put(Put(TDFSSideImage::NewSide("", 800), "A", 10, 1), "B", 600, 2), "C", 0, 3);
  // Newest file, highest sector, first; an empty file takes a sector of its own.
  const TBytes& a = rSide.aBytes();
  EXPECT_EQ(std::string(a.begin() + 8, a.begin() + 15), "C      ");
  // Address entries start at byte 264 and are 8 bytes long, the last one being the low byte of the
  // start sector: 271, 279 and 287 for the first three entries.
  EXPECT_EQ(a[271], 6);  // C after A (sector 2) and B (3 to 5)
  EXPECT_EQ(std::string(a.begin() + 16, a.begin() + 23), "B      ");
  EXPECT_EQ(a[279], 3);
  EXPECT_EQ(a[287], 2);
  // The count byte holds the number of files times 8, so three files give 24.
  EXPECT_EQ(a[261], 3 * 8);
  // The write count is two decimal digits in one byte: 0x09 carries to 0x10, not 0x0A, and 0x99
  // wraps to 0x00.
  for (const auto& [intBefore, intAfter] : std::vector<std::pair<int, int>>{{0x00, 0x01}, {0x09, 0x10}, {0x99, 0x00}, {0x41, 0x42}}) {
    TBytes b = rSide.aBytes();
    b[260] = static_cast<std::uint8_t>(intBefore);
    auto r = TDFSSideImage::Parse(b);
    r->CountWrite();
    EXPECT_EQ(r->aBytes()[260], intAfter);
  }
}

TEST(DFSSideImageTest, PlacesAfterTheLastFileThenInTheSmallestGap) {
  // Of the 20 sectors the catalogue takes two; four files of three sectors leave 14 to 19 free at
  // the end.
  TDFSSideImage rSide = TDFSSideImage::NewSide("", 20);
  for (const char* str : {"A", "B", "C", "D"}) rSide = Put(rSide, str, 3 * 256, 0);  // sectors 2-4, 5-7, 8-10, 11-13
  rSide.DeleteFile(static_cast<std::size_t>(rSide.FindFile("A")));  // gap of 3 at 2
  rSide.DeleteFile(static_cast<std::size_t>(rSide.FindFile("C")));  // gap of 3 at 8
  // FindRun takes a length in bytes. Neither gap holds six sectors, but the space behind D does,
  // exactly.
  EXPECT_EQ(rSide.FindRun(6 * 256), std::optional<std::uint16_t>(14));  // after D: 14 to 19
  rSide = Put(rSide, "E", 6 * 256, 1);
  // E now reaches the end of the side, so only the gaps are left. Both are three sectors long, and
  // the tie goes to the lower one.
  EXPECT_EQ(rSide.FindRun(2 * 256), std::optional<std::uint16_t>(2));
  std::uint32_t intMissing = 0;
  // 6 sectors are free, in two gaps of 3: a file of 4 sectors needs the side compacted.
  EXPECT_EQ(rSide.AddFile(File("F"), TBytes(4 * 256, 7), intMissing), TDFSPlaceResult::Fragmented);
  // Seven sectors are wanted and six are free in total, so compaction would not help; the
  // shortfall is reported in bytes, one sector being 256.
  EXPECT_EQ(rSide.AddFile(File("F"), TBytes(7 * 256, 7), intMissing), TDFSPlaceResult::NoRoom);
  EXPECT_EQ(intMissing, 256u);
  // Read before compaction, since E moves from sector 14 to 8 and its contents have to move with
  // it.
  const TBytes aE = rSide.ReadFile(static_cast<std::size_t>(rSide.FindFile("E")));
  rSide.Compact();
  // Compaction keeps the files in their order on the disc and closes the gaps: B goes from 5 to 2,
  // D from 11 to 5. The six free sectors then lie together from 14, where F fits.
  EXPECT_EQ(rSide.aFiles()[static_cast<std::size_t>(rSide.FindFile("B"))].intSector, 2);
  EXPECT_EQ(rSide.aFiles()[static_cast<std::size_t>(rSide.FindFile("D"))].intSector, 5);
  EXPECT_EQ(rSide.aFiles()[static_cast<std::size_t>(rSide.FindFile("E"))].intSector, 8);
  EXPECT_EQ(rSide.ReadFile(static_cast<std::size_t>(rSide.FindFile("E"))), aE);
  EXPECT_EQ(rSide.AddFile(File("F"), TBytes(4 * 256, 7), intMissing), TDFSPlaceResult::Placed);
  EXPECT_EQ(rSide.aFiles().back().intSector, 14);
}

TEST(DFSSideImageTest, RenameLockTitleAndBootReachTheBytes) {
  TDFSSideImage rSide = Put(TDFSSideImage::NewSide("OLD", 400), "PROG", 100, 0);
  rSide.RenameFile(0, 'G', "GAME");
  rSide.SetLocked(0, true);
  // Twelve characters fill the title field completely; it is split into 8 bytes in the first
  // catalogue sector and 4 in the second, so both parts are checked.
  rSide.SetTitle("A LONG TITLE");
  rSide.SetBootOption(3);
  TAcornDFSDiscObject objDisc;
  ASSERT_TRUE(objDisc.AddDiscSide(rSide.aBytes()));
  const TDFSDiscSide& r = objDisc.aDiscSides().front();
  EXPECT_EQ(r.strDiscTitle, "A LONG TITLE");
  EXPECT_EQ(r.intDiscBootOption, 3);
  EXPECT_EQ(r.intDiscTotalsectors, 400);
  ASSERT_EQ(r.aCatalogue.size(), 1u);
  EXPECT_EQ(r.aCatalogue[0].strDirname, 'G');
  // The catalogue reader keeps the padding to seven characters, unlike the names ParseDFSName
  // returns.
  EXPECT_EQ(r.aCatalogue[0].strFilename, "GAME   ");
  EXPECT_TRUE(r.aCatalogue[0].lLocked);
}

TEST(DFSSideImageTest, NamesFromTextAndFromPCFiles) {
  struct TCase {
    const char* strText;
    bool lValid;
    char chDir;
    const char* strName;
  };
  // The refused names have eight characters, a space inside, nothing after the directory, a '*',
  // and ':' as the directory. For these the expected directory and name are placeholders and are
  // not compared.
  for (const TCase& c : {TCase{"$.ELITE", true, '$', "ELITE"}, TCase{"ELITE", true, '$', "ELITE"},
                         TCase{"W.PROG", true, 'W', "PROG"}, TCase{"TOOLONG1", false, 0, ""},
                         TCase{"A B", false, 0, ""}, TCase{"$.", false, 0, ""}, TCase{"A*", false, 0, ""},
                         TCase{":.X", false, 0, ""}}) {
    char chDir = 0;
    std::string strName;
    EXPECT_EQ(zelto::ParseDFSName(c.strText, chDir, strName), c.lValid) << c.strText;
    if (c.lValid) {
      EXPECT_EQ(chDir, c.chDir);
      EXPECT_EQ(strName, c.strName);
    }
  }
  // The extension is dropped, a space becomes an underscore and the rest is cut to seven
  // characters. A leading dot starts no extension: it is replaced, so ".bashrc" keeps its letters.
  EXPECT_EQ(zelto::CleanDFSName("my game.bas"), "my_game");
  EXPECT_EQ(zelto::CleanDFSName("averylongname.txt"), "averylo");
  EXPECT_EQ(zelto::CleanDFSName(".bashrc"), "_bashrc");
}

}  // namespace
