// zelto check, check --repair and recover on card images made by the program and
// damaged by hand.

#include <cstring>
#include <fstream>

#include "CliTestSupport.h"

namespace {

using TLines = std::vector<std::string>;
using TBytes = std::vector<std::uint8_t>;
// Must equal the size of the image from MakeCard, because the truncation test computes the
// shortened length from it.
constexpr std::uint32_t kCardSize = 1048576;

// Gives each test a sound card with three objects, which the tests then damage, cut short or
// format before running the commands on it.
class CliCheckRecoverTest : public TCliTest {
 public:
  // Objects fill the card from the top down in the order they are added, with 512 bytes in front
  // of each one's data. The usable area ends at 0xFE000, so Util's 0x400 bytes start at 0xFDC00,
  // GAMES.Elite at 0xFDC00 - 0x200 - 0x32000 = 0xCBA00, and DFS226 at 0xC7800. The tests rely on
  // these addresses.
  void SetUp() override {
    TCliTest::SetUp();
    MakeCard();
    // Catalogue in card order: DFS226 (0x000C7800), Util (0x000FDC00), GAMES.Elite (0x000CBA00).
    AddObjects("card.img", {{2, 0, "Util", 1024}, {3, 2, "GAMES.Elite", 204800}, {1, 2, "DFS226", 16384}});
    // Names the card for all later runs, which is why most commands below carry no -d.
    WriteSettings("[General]\nMMCDrive=card.img\n");
  }
  // Catalogue entries are 64 bytes each and start at 512, so bytes 512 to 575 are entry 0 and 640
  // to 703 are entry 2. Only the entries trade places; the objects' data stay put. It needs a
  // catalogue of three entries, and a second call would undo the first.
  void SwapFirstAndLast() const {
    TBytes a = ReadFile("card.img");
    std::swap_ranges(a.begin() + 512, a.begin() + 576, a.begin() + 640);
    std::ofstream(Path("card.img"), std::ios::binary).write(reinterpret_cast<const char*>(a.data()), a.size());
  }
  // Returns the half-open range from intFrom up to but not including intTo. The range is not
  // checked against the file's size.
  TBytes Bytes(const std::string& strFile, std::size_t intFrom, std::size_t intTo) const {
    const TBytes a = ReadFile(strFile);
    return {a.begin() + static_cast<std::ptrdiff_t>(intFrom), a.begin() + static_cast<std::ptrdiff_t>(intTo)};
  }
};

TEST_F(CliCheckRecoverTest, ASoundCardHasNoFindings) {
  const TRRun r = Run({"check"});
  EXPECT_EQ(r.intExit, 0);
  EXPECT_EQ(r.strOut, "No problems found.\n");
  EXPECT_EQ(r.strErr, "");
  const TRRun j = Run({"check", "--json"});
  EXPECT_EQ(j.intExit, 0);
  EXPECT_EQ(j.strOut, "{\"errors\": 0, \"notes\": 0, \"findings\": []}\n");
}

// After the swap the order is GAMES.Elite (3), Util (2), DFS226 (1). Each entry is judged against
// the one before it, so one swap gives two errors, at entries 1 and 2. Entry numbers are positions
// counted from 0, not the objects' own numbers.
TEST_F(CliCheckRecoverTest, EntriesOutOfOrderAreReportedAsTextAndJson) {
  SwapFirstAndLast();
  const TBytes aBefore = ReadFile("card.img");
  TRRun r = Run({"check"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.OutLines(),
            (TLines{"error: entry 1 (\"Util\") is out of catalogue order: it belongs before entry 0 (\"GAMES.Elite\").",
                    "error: entry 2 (\"DFS226\") is out of catalogue order: it belongs before entry 1 (\"Util\").",
                    "2 errors, 0 notes."}));
  // The JSON carries the same findings with the same message texts; address is null because an
  // order error concerns no place on the card.
  r = Run({"check", "--json"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.strOut,
            "{\"errors\": 2, \"notes\": 0, \"findings\": [{\"severity\": \"error\", \"kind\": \"order\", \"entry\": 1, "
            "\"address\": null, \"message\": \"entry 1 (\\\"Util\\\") is out of catalogue order: it belongs before "
            "entry 0 (\\\"GAMES.Elite\\\").\"}, {\"severity\": \"error\", \"kind\": \"order\", \"entry\": 2, "
            "\"address\": null, \"message\": \"entry 2 (\\\"DFS226\\\") is out of catalogue order: it belongs before "
            "entry 1 (\\\"Util\\\").\"}]}\n");
  // Without an answer the repair writes nothing and saves nothing.
  r = Run({"check", "--repair"});
  EXPECT_EQ(r.intExit, 1);
  // Compared inside EXPECT_TRUE so that a failure does not print two images of a megabyte each.
  EXPECT_TRUE(ReadFile("card.img") == aBefore);
  EXPECT_FALSE(std::filesystem::exists(Path("zelto-catalogue-backup.bin")));
}

TEST_F(CliCheckRecoverTest, RepairSavesTheCatalogueAreaThenPutsTheCatalogueInOrder) {
  SwapFirstAndLast();
  const TBytes aBefore = ReadFile("card.img");
  // The exit code tells the state after the repair: 0, although the first check found two errors.
  // The card is checked again and both results are printed.
  const TRRun r = Run({"check", "--repair", "--yes"});
  EXPECT_EQ(r.intExit, 0);
  EXPECT_EQ(r.OutLines(),
            (TLines{"error: entry 1 (\"Util\") is out of catalogue order: it belongs before entry 0 (\"GAMES.Elite\").",
                    "error: entry 2 (\"DFS226\") is out of catalogue order: it belongs before entry 1 (\"Util\").",
                    "2 errors, 0 notes.", "After the repair:", "No problems found."}));
  // The plan and the question are shown even when --yes answers them, and the backup is reported
  // after the answer.
  EXPECT_EQ(r.strErr,
            "The repair will:\n  Put the catalogue in order.\nNo object's data is changed. Repair the card?\n"
            "The card's first 102400 bytes were saved to '" +
                Path("zelto-catalogue-backup.bin").string() + "'.\n");
  // The backup must hold the catalogue area as it was before the repair, still out of order, or it
  // could not bring the old state back.
  EXPECT_EQ(ReadFile("zelto-catalogue-backup.bin"), TBytes(aBefore.begin(), aBefore.begin() + 102400));
  const TBytes aAfter = ReadFile("card.img");
  EXPECT_TRUE(std::equal(aAfter.begin() + 102400, aAfter.end(), aBefore.begin() + 102400));
  // The addresses are those from SetUp: the repair moved entries and no data.
  EXPECT_EQ(Run({"ls"}).OutLines(), (TLines{" 1  2 00004000 000C7800 DFS226", " 2  0 00000400 000FDC00 Util",
                                            " 3  2 00032000 000CBA00 GAMES.Elite"}));
  // A second backup never replaces the first.
  SwapFirstAndLast();
  EXPECT_EQ(Run({"check", "--repair", "--yes"}).intExit, 0);
  EXPECT_TRUE(std::filesystem::exists(Path("zelto-catalogue-backup-2.bin")));
}

// Losing 512 bytes lowers the end of the usable area from 0xFE000 to 0xFDE00, while Util runs from
// 0xFDC00 to 0xFE000. So its second half is out of reach and the other two objects are whole.
TEST_F(CliCheckRecoverTest, ATruncatedImageReportsTheCutObjectAndRecoverWritesWhatIsWhole) {
  std::filesystem::resize_file(Path("card.img"), kCardSize - 512);
  TRRun r = Run({"check"});
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(r.OutLines(),
            (TLines{"error: entry 1 (\"Util\") ends beyond the usable size of the card.", "1 error, 0 notes."}));
  // Leaving out a cut object is no failure for recover: it exits with 0 and lists only what it
  // wrote.
  r = Run({"recover", "--to", "new.img"});
  EXPECT_EQ(r.intExit, 0);
  EXPECT_EQ(r.OutLines(),
            (TLines{" 1  2 00004000 000C7800 DFS226", " 3  2 00032000 000CBA00 GAMES.Elite", "2 objects found."}));
  r = Run({"-d", "new.img", "ls"});
  EXPECT_EQ(r.OutLines(), (TLines{" 1  2 00004000 000C7800 DFS226", " 3  2 00032000 000CBA00 GAMES.Elite"}));
  EXPECT_EQ(Run({"-d", "new.img", "check"}).strOut, "No problems found.\n");
  // The objects keep their card addresses in the new image, and their bytes are compared with the
  // pattern they were created from.
  EXPECT_EQ(Bytes("new.img", 0xC7800, 0xC7800 + 16384), Pattern("DFS226", 16384));
  EXPECT_EQ(Bytes("new.img", 0xCBA00, 0xCBA00 + 204800), Pattern("GAMES.Elite", 204800));
  // An existing file is replaced only with --force.
  r = Run({"recover", "--to", "new.img"});
  EXPECT_EQ(r.intExit, 1);
  // The warning about the source card comes first, because that card is loaded before the existing
  // target is refused.
  EXPECT_EQ(r.strErr,
            "Warning - The card in 'card.img' is damaged: entry 1 (\"Util\") ends beyond the usable size of the "
            "card.\nIntact objects can be read, saved and backed up, but nothing will be written to the card. Back up "
            "the objects that can still be read.\nThe file 'new.img' exists already. Use --force to replace it.\n");
  EXPECT_EQ(Run({"recover", "--to", "new.img", "--force"}).intExit, 0);
}

// format empties the catalogue but leaves the objects' data in place, so recover can find all
// three again and rebuild their entries.
TEST_F(CliCheckRecoverTest, RecoverInPlaceAfterAFormatBringsTheCatalogueBack) {
  const TBytes aBefore = ReadFile("card.img");
  ASSERT_EQ(Run({"format", "--yes"}).intExit, 0);
  EXPECT_EQ(Run({"ls"}).OutLines(), TLines{});
  // Recovering in place writes to the card itself, so it needs a yes just as format does; the
  // listing must still be empty afterwards.
  TRRun r = Run({"recover", "--in-place"});  // no answer: nothing written
  EXPECT_EQ(r.intExit, 1);
  EXPECT_EQ(Run({"ls"}).OutLines(), TLines{});
  r = Run({"recover", "--in-place", "--yes"});
  EXPECT_EQ(r.intExit, 0);
  EXPECT_EQ(Run({"ls"}).OutLines(), (TLines{" 1  2 00004000 000C7800 DFS226", " 2  0 00000400 000FDC00 Util",
                                            " 3  2 00032000 000CBA00 GAMES.Elite"}));
  // Above the catalogue area the card is as it was (the journal's copy stays below).
  const TBytes aAfter = ReadFile("card.img");
  EXPECT_TRUE(std::equal(aAfter.begin() + 102400, aAfter.end(), aBefore.begin() + 102400));
  EXPECT_EQ(ReadFile("zelto-catalogue-backup.bin").size(), 102400u);
}

}  // namespace
