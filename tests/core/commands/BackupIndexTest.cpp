/*
 * Pins down the text format of a backup index in both directions: how an entry becomes a line, and
 * how a whole text becomes objects again. The writing tests compare exact strings, since the
 * columns are fixed in order and padding. The reading tests feed ParseBackupIndex first with lines
 * made by BackupIndexLine, then with edited and broken ones. A change to the writer that the
 * parser does not follow shows up in the round trip, while a change to both alike is caught by the
 * literal strings.
 */
#include "core/commands/BackupIndex.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fakes/CardFixture.h"

using namespace zelto;

namespace {

// The image path is joined with the platform's own separator, so the expected text has to be built
// from it instead of a fixed slash.
const std::string kSep(1, static_cast<char>(std::filesystem::path::preferred_separator));

// Types are decimal and padded with spaces to two places; size and address are eight upper-case
// hexadecimal digits. 204800 is 0x32000 and 1049088 is 0x100200. The second argument numbers the
// image file in five hexadecimal digits, so 10 gives IMG0000A.bin.
TEST(BackupIndexLine, ColumnsOfAnObjectLine) {
  TRZelto_CatalogueEntry r = MakeEntry(3, 1, "GAMES.ELITE", 204800);
  // MakeEntry is given types, name and size but no address, so the address column needs this
  // assignment to have a known value.
  r.intMMCAddress = 1049088;
  EXPECT_EQ(BackupIndexLine(r, 2), " 3  1 00032000 00100200 IMG00002.bin GAMES.ELITE");

  TRZelto_CatalogueEntry rRom = MakeEntry(1, 82, "DFS226", 16384);
  rRom.intMMCAddress = 0xABCDEF00;
  EXPECT_EQ(BackupIndexLine(rRom, 10), " 1 82 00004000 ABCDEF00 IMG0000A.bin DFS226");
}

// Two places are a minimum width, not a limit. 200 and 101 take three each, so everything after
// them moves right by two, and a reader cannot rely on fixed offsets from the start of the line.
TEST(BackupIndexLine, WideNumbersShiftTheRestOfTheLine) {
  TRZelto_CatalogueEntry r = MakeEntry(200, 101, "ODD", 512);
  r.intMMCAddress = 0x1000;
  EXPECT_EQ(BackupIndexLine(r, 0), "200 101 00000200 00001000 IMG00000.bin ODD");
}

TEST(BackupIndexLine, AFullNameFieldIsWrittenWhole) {
  const std::string strName(48, 'N');
  TRZelto_CatalogueEntry r = MakeEntry(2, 0, strName, 1);
  // With types of at most two digits the name starts at offset 37: 2+1+2+1+8+1+8+1+12+1, the ones
  // being the single spaces between columns. All 48 characters must come out, with none lost to a
  // terminator.
  EXPECT_EQ(BackupIndexLine(r, 0).substr(37), strName);
}

TEST(BackupIndexNames, ImageFilesProposedNamesAndFolders) {
  EXPECT_EQ(BackupImageFileName(0), "IMG00000.bin");
  EXPECT_EQ(BackupImageFileName(10), "IMG0000A.bin");
  // 0xFFFFF is the largest number that fits the five digits.
  EXPECT_EQ(BackupImageFileName(0xFFFFF), "IMGFFFFF.bin");
  EXPECT_EQ(BackupHeaderLine("10.11.2017 14:03:00"), "ZeltoExplorer Backup (10.11.2017 14:03:00)");
  EXPECT_EQ(BackupProposedFileName(2017, 11, 10), "20171110.txt");
  EXPECT_EQ(BackupProposedFileName(2024, 1, 5), "20240105.txt");
  EXPECT_EQ(BackupImageFolder("/b/x.txt"), "/b/x");
  // Only the last extension is dropped, and a dot in a parent folder's name does not count as one,
  // as the /b.d/x case shows.
  EXPECT_EQ(BackupImageFolder("/b/x.tar.txt"), "/b/x.tar");
  EXPECT_EQ(BackupImageFolder("/b.d/x"), "/b.d/x");  // no extension: the folder is the file's own path
  EXPECT_EQ(BackupImagePath("/b/x", "IMG00001.bin"), "/b/x" + kSep + "IMG00001.bin");
}

TEST(ParseBackupIndex, ReadsWhatTheLinesWrite) {
  // The entries sit at the edges of what a line can hold: a name of 48 characters, types of 255
  // that widen their columns, the largest 32-bit size, and a name with a double space that must
  // not be collapsed or end the name early.
  std::vector<TRZelto_CatalogueEntry> aEntries = {
      MakeEntry(3, 1, "GAMES.ELITE", 204800),   MakeEntry(1, 82, "DFS", 16384),
      MakeEntry(2, 0, std::string(48, 'x'), 7), MakeEntry(255, 255, "wide", 1),
      MakeEntry(3, 3, "T", 0xFFFFFFFF),         MakeEntry(2, 0, "with spaces  and ~!", 3)};
  std::string strText = BackupHeaderLine("now") + "\r\n";
  for (std::size_t k = 0; k < aEntries.size(); ++k)
    strText += BackupIndexLine(aEntries[k], static_cast<std::uint32_t>(k)) + "\r\n";

  const TRBackupIndex r = ParseBackupIndex(strText);
  ASSERT_EQ(r.status, TBackupIndexStatus::Objects);
  ASSERT_EQ(r.aObjects.size(), aEntries.size());
  for (std::size_t k = 0; k < aEntries.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(r.aObjects[k].intLineNumber, k + 2);
    EXPECT_EQ(r.aObjects[k].intObjectMaintype, aEntries[k].intObjectMaintype);
    EXPECT_EQ(r.aObjects[k].intObjectSubtype, aEntries[k].intObjectSubtype);
    EXPECT_EQ(r.aObjects[k].intSizeInBytes, aEntries[k].intSizeInBytes);
    EXPECT_EQ(r.aObjects[k].strImageFileName, BackupImageFileName(static_cast<std::uint32_t>(k)));
    EXPECT_EQ(r.aObjects[k].strName, EntryName(aEntries[k]));
  }
}

// The header is matched as an exact, case-sensitive prefix at the very start of the text, and
// whatever follows it on that line is ignored. A header alone is a valid index with no objects,
// unlike an empty text, which has its own status. CR, LF and CRLF each end a line, the last line
// needs no ending, and lines starting with # are skipped.
TEST(ParseBackupIndex, HeaderLineAndLineEnds) {
  struct {
    const char* strText;
    TBackupIndexStatus status;
    std::size_t intObjects;
  } const aCases[] = {
      {"", TBackupIndexStatus::Empty, 0},
      {"ZeltoExplorer Backup", TBackupIndexStatus::Objects, 0},
      {"ZeltoExplorer Backup (yesterday)\r\n", TBackupIndexStatus::Objects, 0},
      {"ZeltoExplorer Backupxyz", TBackupIndexStatus::Objects, 0},
      {"zeltoexplorer backup (today)\r\n", TBackupIndexStatus::NotAnIndex, 0},
      {"ZeltoExplorer Backu", TBackupIndexStatus::NotAnIndex, 0},
      {" ZeltoExplorer Backup", TBackupIndexStatus::NotAnIndex, 0},
      {"\r\nZeltoExplorer Backup", TBackupIndexStatus::NotAnIndex, 0},
      {"ZeltoExplorer Backup\n 2  0 00000200 00001000 IMG00000.bin A\n 2  0 00000200 00000E00 IMG00001.bin B",
       TBackupIndexStatus::Objects, 2},
      {"ZeltoExplorer Backup\r 2  0 00000200 00001000 IMG00000.bin A\r", TBackupIndexStatus::Objects, 1},
      {"ZeltoExplorer Backup\r\n# a comment\r\n#\r\n 2  0 00000200 00001000 IMG00000.bin A\r\n",
       TBackupIndexStatus::Objects, 1},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.strText);
    const TRBackupIndex r = ParseBackupIndex(c.strText);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.aObjects.size(), c.intObjects);
  }
}

// The address column may hold anything here, even question marks, because it is not needed to read
// the object. Hexadecimal digits and the image file name are accepted in either case, the file
// name is kept as typed, and single spaces without padding will do. The name of 60 characters is
// cut to 48 instead of being refused.
TEST(ParseBackupIndex, AHandEditedLineGetsItsNumbersFromTheColumnsAndItsNameCut) {
  const TRBackupIndex r = ParseBackupIndex("ZeltoExplorer Backup\r\n 3  1 0000abCD ???????? img0000a.BIN " +
                                           std::string(60, 'L') + "\r\n3 1 00000200 00001000 IMG00001.bin short\r\n");
  ASSERT_EQ(r.status, TBackupIndexStatus::Objects);
  ASSERT_EQ(r.aObjects.size(), 2u);
  EXPECT_EQ(r.aObjects[0].intSizeInBytes, 0xABCDu);
  EXPECT_EQ(r.aObjects[0].strImageFileName, "img0000a.BIN");
  EXPECT_EQ(r.aObjects[0].strName, std::string(48, 'L'));
  EXPECT_EQ(r.aObjects[1].intObjectMaintype, 3);
  EXPECT_EQ(r.aObjects[1].strImageFileName, "IMG00001.bin");
  EXPECT_EQ(r.aObjects[1].strName, "short");
}

// Fields are checked from left to right and the first one that fails gives the problem text, so "
// 3" alone complains about the subtype, not the size. The size must be exactly eight hexadecimal
// digits followed by a space: seven digits fail, and so does a line that ends right after the
// eighth. Image names such as "../../etc/pw" have the same 12 characters as a proper one, so
// length alone cannot decide; the form has to match, since the name is later joined to a folder.
TEST(ParseBackupIndex, ALineThatCannotBeReadStopsEverythingAndIsNamed) {
  struct {
    const char* strLine;
    const char* strProblem;
  } const aCases[] = {
      {"", "the main type is not a number from 0 to 255"},
      {"   ", "the main type is not a number from 0 to 255"},
      {" x  1 00000200 00001000 IMG00000.bin A", "the main type is not a number from 0 to 255"},
      {"256  1 00000200 00001000 IMG00000.bin A", "the main type is not a number from 0 to 255"},
      {"99999999999999999999 1 00000200 00001000 IMG00000.bin A", "the main type is not a number from 0 to 255"},
      {"-3  1 00000200 00001000 IMG00000.bin A", "the main type is not a number from 0 to 255"},
      {" 3x 1 00000200 00001000 IMG00000.bin A", "the main type is not a number from 0 to 255"},
      {" 3  1x 00000200 00001000 IMG00000.bin A", "the subtype is not a number from 0 to 255"},
      {" 3 -1 00000200 00001000 IMG00000.bin A", "the subtype is not a number from 0 to 255"},
      {" 3  x 00000200 00001000 IMG00000.bin A", "the subtype is not a number from 0 to 255"},
      {" 3,1 00000200 00001000 IMG00000.bin A", "the main type is not a number from 0 to 255"},
      {" 3 256 00000200 00001000 IMG00000.bin A", "the subtype is not a number from 0 to 255"},
      {" 3", "the subtype is not a number from 0 to 255"},
      {" 3  1", "the size is not a hexadecimal number"},
      {" 3  1 0000200 00001000 IMG00000.bin A", "the size is not a hexadecimal number"},
      {" 3  1 0000020x 00001000 IMG00000.bin A", "the size is not a hexadecimal number"},
      {" 3  1 -0000200 00001000 IMG00000.bin A", "the size is not a hexadecimal number"},
      {" 3  1 00000200", "the size is not a hexadecimal number"},
      {" 3  1 00000200 ", "it names no image file of the form IMGnnnnn.bin"},
      {" 3  1 00000200 00001000 IMG00000.bin", "the name is empty"},
      {" 3  1 00000200 00001000 IMG00000.bin   ", "the name holds only spaces"},
      {" 3  1 00000200 00001000 IMG00000.bin A\tB", "the name holds control characters"},
      {" 3  1 00000200 00001000 IMG00000.bin \x7f", "the name holds control characters"},
      {" 3  1 00000200 00001000 IMG0000", "it names no image file of the form IMGnnnnn.bin"},
      {" 3  1 00000200 00001000 ../../etc/pw A", "it names no image file of the form IMGnnnnn.bin"},
      {" 3  1 00000200 00001000 IMG0/000.bin A", "it names no image file of the form IMGnnnnn.bin"},
      {" 3  1 00000200 00001000 IMG0000G.bin A", "it names no image file of the form IMGnnnnn.bin"},
      {" 3  1 00000200 00001000 IMG00000.exe A", "it names no image file of the form IMGnnnnn.bin"},
  };
  // Each bad line stands between two good ones. That shows the blank line is refused when it comes
  // among the object lines, and that the good line before it does not survive in the result.
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.strLine);
    const TRBackupIndex r = ParseBackupIndex(std::string("ZeltoExplorer Backup\r\n# note\r\n") +
                                             " 2  0 00000200 00001000 IMG00000.bin GOOD\r\n" + c.strLine + "\r\n" +
                                             " 2  0 00000200 00001000 IMG00002.bin LATER\r\n");
    EXPECT_EQ(r.status, TBackupIndexStatus::BadLine);
    // The header, the # note and the GOOD line come first, so the bad line is number 4; skipped
    // comment lines still count, which keeps the number in step with what an editor shows.
    EXPECT_EQ(r.intBadLine, 4u);
    EXPECT_EQ(r.strProblem, c.strProblem);
    // Reading is all or nothing: GOOD had already been read, yet no objects are handed back, so a
    // caller cannot restore half an index by mistake.
    EXPECT_TRUE(r.aObjects.empty());
  }
}

}  // namespace
