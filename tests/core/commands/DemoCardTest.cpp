/*
 * Fills a card with the demo objects and reads them back through the store and the disc and tape
 * readers, so that writer and readers are checked against each other. The tape block format is
 * also checked byte by byte, since a mistake shared by both sides would otherwise go unseen. The
 * last test goes through a real image file, including a path that can't be created and a card that
 * is too small.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "core/card/Zelto.h"
#include "core/commands/DemoCard.h"
#include "core/formats/AcornDFS.h"
#include "core/formats/UEF.h"
#include "fakes/CardFixture.h"

namespace {

std::vector<std::uint8_t> Object(TZelto& z, const TRZelto_CatalogueEntry& e) {
  std::vector<std::uint8_t> a(e.intSizeInBytes);
  z.ReadMMC(a.data(), e.intMMCAddress, e.intSizeInBytes);
  return a;
}

TEST(DemoCard, HoldsObjectsOfEveryKindThatTheReadersUnderstand) {
  TCardFixture f(zelto::kDemoCardSize);
  TZelto& z = f.Formatted();
  ASSERT_TRUE(zelto::FillDemoCard(z));
  // Lookups below use at(), which throws for a missing name and so fails the test instead of
  // adding an empty entry.
  std::map<std::string, PRZelto_CatalogueEntry> byName;
  int aKinds[4] = {};
  for (PRZelto_CatalogueEntry p : z.aCatalogue()) {
    byName[zelto::EntryName(*p)] = p;
    ++aKinds[p->intObjectMaintype];
  }
  // The counts add up to 13, the catalogue size that the image file test expects.
  EXPECT_EQ(aKinds[0], 1);
  EXPECT_EQ(aKinds[1], 3);
  EXPECT_EQ(aKinds[2], 3);
  EXPECT_EQ(aKinds[3], 6);
  EXPECT_FALSE(byName.count("SCRATCH"));  // removed for good
  // Deleted but still listed, unlike SCRATCH, which has no catalogue entry left.
  EXPECT_EQ(byName.at("OLD.ATTEMPT")->intObjectMaintype, zelto::kTypeDeleted);

  // Full and squashed discs, one of two sides, all read back as DFS sides.
  const struct {
    const char* strName;
    std::size_t intSides;
    bool lSquashed;
    const char* strTitle;
  } discs[] = {{"GAMES.SPACEDEMO", 1, false, "SPACE DEMO"},
               {"GAMES.MAZE", 1, true, "MAZE"},
               {"DEMOS.TWOSIDES", 2, false, "SIDE ZERO"},
               {"WORK.BLANK", 1, true, "BLANK"}};
  for (const auto& d : discs) {
    SCOPED_TRACE(d.strName);
    const TRZelto_CatalogueEntry& e = *byName.at(d.strName);
    EXPECT_EQ(zelto::IsSquashedDFS(e), d.lSquashed);
    TAcornDFSDiscObject disc;
    EXPECT_EQ(disc.AddObjectSides(Object(z, e)), d.intSides);
    EXPECT_EQ(disc.aDiscSides()[0].strDiscTitle, d.strTitle);
  }
  // A blank squashed disc shrinks to its catalogue alone: two sectors of 256 bytes.
  EXPECT_EQ(byName.at("WORK.BLANK")->intSizeInBytes, 512u);
  TAcornDFSDiscObject space;
  space.AddObjectSides(Object(z, *byName.at("GAMES.SPACEDEMO")));
  const TDFSDiscSide& side = space.aDiscSides()[0];
  // Stops here on a wrong count, because the lines below index up to entry 3.
  ASSERT_EQ(side.aCatalogue.size(), 4u);
  EXPECT_EQ(side.intDiscBootOption, 3);
  // Names come back padded with spaces to seven characters.
  EXPECT_EQ(side.aCatalogue[0].strFilename, "!BOOT  ");
  EXPECT_EQ(side.aCatalogue[2].strFilename, "LOADER ");
  EXPECT_TRUE(side.aCatalogue[1].lLocked);  // $.GAME
  EXPECT_EQ(side.aCatalogue[1].intFilelength, 8192u);
  EXPECT_EQ(side.aCatalogue[3].strDirname, 'W');

  TUEF tape;
  tape.FetchUEF(Object(z, *byName.at("TAPES.HELLO")));
  ASSERT_EQ(tape.intNofFiles(), 2);
  EXPECT_EQ(tape.GetUEFCatEntry(0)->strFilename, "HELLO");
  // A tape block carries at most 256 data bytes, so the reader has to join blocks to get this
  // length.
  EXPECT_GT(tape.GetUEFCatEntry(0)->intFilelength, 256u);  // two blocks
  EXPECT_TRUE(tape.GetUEFCatEntry(1)->bolLocked);
  EXPECT_TRUE(tape.aNotes().empty());

  // The removed object left a hole between the others.
  EXPECT_GE(z.aFreespaceMap().size(), 2u);
}

TEST(DemoCard, TapeBlocksCarryTheirCheckValues) {
  // Three data bytes fit in one block, which is therefore both block 0 and the last one.
  const std::vector<std::uint8_t> a = zelto::BuildTapeBlocks({{"A", 0x1900, 0x8023, {1, 2, 3}, false}});
  // Sync, "A", 0, load, exec, block 0, length 3, flag last, next file; header check; data; data check.
  ASSERT_EQ(a.size(), 1u + 2 + 4 + 4 + 2 + 2 + 1 + 4 + 2 + 3 + 2);
  EXPECT_EQ(a[0], 0x2A);
  // The flag is at offset 15: 1 sync byte, 2 for the name with its zero, 4 load, 4 exec, 2 block
  // number and 2 length come before it. The top bit marks the last block.
  EXPECT_EQ(a[15], 0x80);
  // CRC-16 (polynomial 0x1021, high byte first) of the data bytes 1, 2, 3.
  EXPECT_EQ(a[a.size() - 2], 0x61);
  // The check value is 0x6131, stored with its high byte first, unlike a little-endian number.
  EXPECT_EQ(a[a.size() - 1], 0x31);
}

TEST(DemoCard, CreatesAFormattedImageFileAndReportsFailures) {
  const auto strPath = (std::filesystem::temp_directory_path() / "zelto-demo-card-test.img").string();
  TFakeMessages messages;
  ASSERT_TRUE(zelto::CreateDemoCard(strPath, messages));
  EXPECT_TRUE(messages.aShown.empty());
  EXPECT_EQ(std::filesystem::file_size(strPath), zelto::kDemoCardSize);
  {
    // The inner block ends the store's life before the file is removed, as Windows usually refuses
    // to remove a file that is still open.
    TZeltoExplorerSettings settings;
    TZelto z(settings, messages);
    ASSERT_TRUE(z.Initialize(262144, strPath));
    EXPECT_TRUE(z.lValidZelto());
    EXPECT_EQ(z.aCatalogue().size(), 13u);
    // Opening an existing card leaves nothing to write back.
    EXPECT_FALSE(z.lAnyBytesUnwritten());
  }
  std::filesystem::remove(strPath);

  EXPECT_FALSE(zelto::CreateDemoCard("/nonexistent-folder/demo.img", messages));
  EXPECT_EQ(messages.Texts(), std::vector<std::string>({"Could not create file '/nonexistent-folder/demo.img'."}));

  // Cleared because the next check compares the whole list.
  messages.aShown.clear();
  // 256 * 1024 is the 262144 bytes named in the message.
  EXPECT_FALSE(zelto::CreateDemoCard(strPath, messages, 256 * 1024));
  EXPECT_EQ(messages.Texts(), std::vector<std::string>({"The demo objects do not fit on a card of 262144 bytes."}));
  // Works whether or not the failed call left a file, since removing a missing file is no error.
  std::filesystem::remove(strPath);
}

}  // namespace
