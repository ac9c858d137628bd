// Finding files across the card: the computer's wildcards, and an index that reads the
// card once and then only what changed.

#include <gtest/gtest.h>

#include "core/files/FileIndex.h"
#include "core/formats/TapeFiles.h"
#include "fakes/CardFixture.h"
#include "formats/FormatFixtures.h"

namespace {

using fixtures::TBytes;

TEST(FileIndexTest, WildcardsAsTheComputerHasThem) {
  struct TCase {
    const char* strPattern;
    const char* strText;
    bool lMatch;
  };
  // '#' takes exactly one character, so E#TE covers four characters and fails on the five of
  // ELITE, while '*' may take none and so matches the empty text. *A*A*A*A needs four As and
  // BANANA has three.
  for (const TCase& c : {TCase{"ELITE", "elite", true}, TCase{"EL*", "ELITE", true}, TCase{"*TE", "ELITE", true},
                         TCase{"E#ITE", "ELITE", true}, TCase{"E#TE", "ELITE", false}, TCase{"*", "", true},
                         TCase{"#", "", false}, TCase{"*.B*", "$.BOOT", true}, TCase{"$.*", "W.BOOT", false},
                         TCase{"*A*A*", "BANANA", true}, TCase{"*A*A*A*A", "BANANA", false},
                         TCase{"ELITE", "ELITE2", false}, TCase{"**", "X", true}}) {
    EXPECT_EQ(zelto::WildcardMatch(c.strPattern, c.strText), c.lMatch) << c.strPattern << " " << c.strText;
  }
}

// Builds the bytes of one 800-sector side with a 100-byte file for each name; a name brings its
// directory along, as in W.ELITE2.
TBytes Disc(const std::vector<std::string>& aNames) {
  TDFSSideImage rSide = TDFSSideImage::NewSide("D", 800);
  for (const std::string& strName : aNames) {
    TRDFSFile r;
    zelto::ParseDFSName(strName, r.chDir, r.strName);
    // Has both high bits of an 18-bit DFS address set; the search below must report it widened to
    // 0xFF1900.
    r.intLoad = 0x31900;
    std::uint32_t intMissing = 0;
    rSide.AddFile(r, TBytes(100, 1), intMissing);
  }
  return rSide.aBytes();
}

TEST(FileIndexTest, FindsOnDiscsAndTapesAndRereadsOnlyWhatChanged) {
  TCardFixture rCard(8 * 1024 * 1024);
  TZelto& z = rCard.Formatted();
  const auto Add = [&](const std::string& strName, std::uint8_t intSub, const TBytes& a) {
    TRZelto_CatalogueEntry r = MakeEntry(zelto::kTypeImage, intSub, strName, static_cast<std::uint32_t>(a.size()));
    ASSERT_TRUE(z.AddObjectToZelto(&r, a.data(), false));
  };
  Add("GAMES.ONE", zelto::kImageDFS, Disc({"$.ELITE", "W.ELITE2", "$.BOOT"}));
  TBytes aTwo = Disc({"$.ELITE"});
  const TBytes aSecond = Disc({"B.ELITE"});
  // Puts the second side directly behind the first in one object, which the index must report as
  // sides 0 and 2.
  aTwo.insert(aTwo.end(), aSecond.begin(), aSecond.end());
  Add("TWO", zelto::kImageDFS, aTwo);
  Add("TAPE", zelto::kImageTape, zelto::BuildTapeFile("ELITE", 0x1900, 0x8023, false, TBytes(300, 2)));
  // A tool is neither disc nor tape, so the index must leave it out: four objects are on the card,
  // but three are known.
  TRZelto_CatalogueEntry rTool = MakeEntry(zelto::kTypeTool, 0, "TOOL", 2000);
  ASSERT_TRUE(z.AddObjectToZelto(&rTool, TBytes(2000, 0).data(), false));
  ASSERT_TRUE(z.FlushMMCDevice());

  zelto::TFileIndex objIndex;
  TNoProgress rProgress;
  ASSERT_TRUE(objIndex.Refresh(z, rProgress));
  EXPECT_EQ(objIndex.intKnownObjects(), 3u);
  const auto Names = [&](const std::string& strPattern) {
    std::vector<std::string> a;
    // Joins object, side and file as "TWO:2 B.ELITE"; a tape has an empty side, which gives "TAPE:
    // ELITE".
    for (const zelto::TRFoundFile& r : objIndex.Find(z, strPattern))
      a.push_back(zelto::EntryName(*r.pEntry) + ":" + r.strSide + " " + r.rFile.strName);
    return a;
  };
  // A pattern without a directory finds the file in whichever directory it lies, so B.ELITE counts
  // too.
  EXPECT_EQ(Names("elite"), (std::vector<std::string>{"GAMES.ONE:0 $.ELITE", "TWO:0 $.ELITE", "TWO:2 B.ELITE", "TAPE: ELITE"}));
  // With a directory in the pattern, W.ELITE2, B.ELITE and the tape's file drop out.
  EXPECT_EQ(Names("$.EL*"), (std::vector<std::string>{"GAMES.ONE:0 $.ELITE", "TWO:0 $.ELITE"}));
  EXPECT_EQ(Names("EL#T*2"), (std::vector<std::string>{"GAMES.ONE:0 W.ELITE2"}));
  EXPECT_EQ(objIndex.Find(z, "ELITE2").front().rFile.intLoad, 0xFF1900u);

  // Unchanged: nothing is read again.
  const int intReads = rCard.pCard->intReads;
  // The card counts its read calls, so an equal count before and after proves that this refresh
  // took everything from the index.
  ASSERT_TRUE(objIndex.Refresh(z, rProgress));
  EXPECT_EQ(rCard.pCard->intReads, intReads);
  // A disc replaced by a new one is read again; the others are not.
  Add("NEW", zelto::kImageDFS, Disc({"$.NEWFILE"}));
  ASSERT_TRUE(objIndex.Refresh(z, rProgress));
  EXPECT_EQ(Names("NEW*"), (std::vector<std::string>{"NEW:0 $.NEWFILE"}));
  // The three objects from before and the new disc.
  EXPECT_EQ(objIndex.intKnownObjects(), 4u);
}

}  // namespace
