// Recovery of the objects of a formatted card by their header blocks, and the
// repair of damaged catalogues, on cards made by the store itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/check/CardCheck.h"
#include "core/check/CardRecover.h"
#include "core/check/CardRepair.h"
#include "core/check/CatalogueArea.h"
#include "fakes/CardFixture.h"
#include "fakes/FakeProgress.h"
#include "fakes/TempFolder.h"
#include "formats/FormatFixtures.h"

namespace {

using TBytes = std::vector<std::uint8_t>;
// The card ends at 0x00400000; objects are stacked downwards from 0x003FE000, 8192 bytes lower,
// which the addresses expected below rest on.
constexpr std::size_t kCard = 4 * 1024 * 1024;

// k * 7 alone would repeat every 256 bytes and make all sectors alike; k / 251 breaks that. With
// seed 0, byte 0 is 0 and byte 256 is 1, so data put back at the wrong sector shows.
TBytes Pattern(std::uint32_t intSeed, std::uint32_t intSize) {
  TBytes a(intSize);
  for (std::uint32_t k = 0; k < intSize; ++k) a[k] = static_cast<std::uint8_t>((k * 7 + intSeed * 13 + k / 251) & 0xFF);
  return a;
}

// The size is in bytes. The name is only borrowed, so its text has to last until Add returns.
struct TRObject {
  std::uint8_t intMain, intSub;
  const char* strName;
  std::uint32_t intSize;
};

// Add, Catalogue and Find go through f.pZelto, so a test has to call f.Formatted() or f.Open()
// first, and again after it resets the store.
class CardRecoverTest : public ::testing::Test {
 protected:
  TCardFixture f{kCard};
  TTempFolder rFolder;

  // Discs and tapes get contents that read; the rest a pattern.
  void Add(const TRObject& r) {
    TRZelto_CatalogueEntry e = MakeEntry(r.intMain, r.intSub, r.strName, r.intSize);
    // The seed mixes size and first letter, so objects that differ in only one of the two still
    // get different bytes.
    TBytes a = Pattern(r.intSize ^ static_cast<std::uint8_t>(r.strName[0]), r.intSize);
    // A disc's size is turned into 256-byte sectors, 204800 bytes giving 800, so disc sizes in
    // these tests are multiples of 256.
    if (zelto::IsDFSImage(e)) a = fixtures::MakeDFSSide(static_cast<std::uint16_t>(r.intSize / 256));
    if (zelto::IsTapeImage(e)) {
      a = fixtures::MakeTapeBlock("GAME", 0x1900, 0x1900, 0, fixtures::DataOf(256, 1), 0x80);
      // The store gets a bare pointer and takes the length from the entry, so the buffer is
      // brought to the full r.intSize, with zeros behind the tape block.
      a.resize(r.intSize, 0);
    }
    AddBytes(e, a);
  }
  // The entry is taken by value because the store writes the placement into it; callers find the
  // address through the catalogue instead. A failed ASSERT here leaves only this helper, and the
  // calling test runs on.
  void AddBytes(TRZelto_CatalogueEntry e, const TBytes& a) {
    ASSERT_TRUE(f.pZelto->AddObjectToZelto(&e, a.data(), false));
  }
  // Copies the entries rather than the store's pointers, so a list taken before a format or a
  // reopen can still be compared afterwards.
  std::vector<TRZelto_CatalogueEntry> Catalogue() const {
    std::vector<TRZelto_CatalogueEntry> a;
    for (const PRZelto_CatalogueEntry p : f.pZelto->aCatalogue()) a.push_back(*p);
    return a;
  }
  // Returns the first exact match, letter case included, or null. The pointer is the store's own
  // record, so it is looked up afresh instead of being kept across a reopen.
  PRZelto_CatalogueEntry Find(const std::string& strName) const {
    for (const PRZelto_CatalogueEntry p : f.pZelto->aCatalogue())
      if (zelto::EntryName(*p) == strName) return p;
    return nullptr;
  }
  // Copies the visible bytes up to the very end of the card, safety zone included, so a stray
  // write there shows as well.
  TBytes Above(std::size_t intFrom) const { return {f.pCard->aVisible.begin() + intFrom, f.pCard->aVisible.end()}; }
  std::filesystem::path Backup() const { return zelto::FreeBackupPath(rFolder.Root()); }
};

// Compares order and every byte of the entries, addresses and reserved fields included. The empty
// case is settled first because data() of an empty vector may be null, which memcmp must not be
// given.
bool SameEntries(const std::vector<TRZelto_CatalogueEntry>& a, const std::vector<TRZelto_CatalogueEntry>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

TEST_F(CardRecoverTest, AFormattedCardGetsEveryObjectBackByteForByte) {
  f.Formatted();
  for (const TRObject& r : {TRObject{1, 2, "DFS226", 16384},
                            {1, 83, "ADFS130", 16384},
                            {2, 0, "Util", 1024},
                            {3, 1, "GAMES.Elite", 204800},
                            {3, 2, "ADFSDISC", 65536},
                            {3, 3, "Tape", 4096},
                            {3, 1, "Gone", 2048}})
    Add(r);
  // A deleted object comes back as deleted when its header block was rewritten.
  f.rSettings.lPropertyRewriteObjectHeader = true;
  // The change is made on a copy and handed over beside the store's own record; UpdateCatEntry
  // needs both, the record to find the entry and the copy for its new content.
  TRZelto_CatalogueEntry rGone = *Find("Gone");
  rGone.intObjectMaintype = zelto::kTypeDeleted;
  ASSERT_TRUE(f.pZelto->UpdateCatEntry(Find("Gone"), &rGone));
  ASSERT_TRUE(f.pZelto->FlushMMCDevice());
  const std::vector<TRZelto_CatalogueEntry> aBefore = Catalogue();
  // The catalogue is sorted by main type, and the deleted type comes before the others, so "Gone"
  // has moved from among the discs to the front.
  ASSERT_EQ(aBefore.front().intObjectMaintype, zelto::kTypeDeleted);
  // Taken before the format, so the comparison at the end covers the format, the scan and the
  // recovery together.
  const TBytes aData = Above(zelto::kFormatAreaSize);

  ASSERT_TRUE(f.pZelto->FormatMMC() && f.pZelto->FlushMMCDevice());
  TZelto& z = f.Open();
  // With an empty catalogue, whatever the scan returns can only come from the header blocks.
  ASSERT_TRUE(z.aCatalogue().empty());
  TRRecovered r;
  TNoProgress rProgress;
  ASSERT_EQ(ScanForObjects(z, r, rProgress), TRecoverEnd::Done);
  // The scan has to deliver the entries in catalogue order already, since this comparison does not
  // sort.
  EXPECT_TRUE(SameEntries(r.aEntries, aBefore));
  EXPECT_TRUE(r.aLeftOut.empty());

  ASSERT_TRUE(RecoverInPlace(z, r, Backup(), f.rMessages));
  EXPECT_TRUE(SameEntries(Catalogue(), aBefore));
  EXPECT_EQ(Above(zelto::kFormatAreaSize), aData);  // no object byte, and the safety zone as it was
  EXPECT_EQ(CheckCard(*f.pZelto).aFindings.size(), 0u);
  std::ifstream file(rFolder.Root() / "zelto-catalogue-backup.bin", std::ios::binary);
  const TBytes aSaved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The backup must be the whole format area and hold its state from before the recovery: offset
  // 0x200 is where the first entry goes, and it still has the fill byte there.
  ASSERT_EQ(aSaved.size(), zelto::kFormatAreaSize);
  EXPECT_EQ(aSaved[0x200], zelto::kFormatFill);  // the formatted card's catalogue area, as it was
}

// "Old" takes 65536 + 512 bytes below 0x003FE000, so its header block is at 0x003EDE00. "New"
// takes 8192 + 512 bytes at the top of that hole, with its header block at 0x003FBE00, inside the
// data of "Old". Both header blocks survive the format, and that overlap decides which object is
// dropped.
TEST_F(CardRecoverTest, APurgedObjectWhoseSpaceWasReusedGivesWayToTheLiveOne) {
  f.Formatted();
  Add({2, 0, "Old", 65536});
  Add({2, 0, "Keep", 4096});
  ASSERT_TRUE(f.pZelto->DeleteCatEntry(Find("Old")));  // purged
  // The purge must be durable before "New" is added, because freed space is not handed out while
  // the catalogue on the card still claims it.
  ASSERT_TRUE(f.pZelto->FlushMMCDevice());
  Add({2, 0, "New", 8192});  // into the hole, at its top
  ASSERT_TRUE(f.pZelto->FlushMMCDevice());
  // The expected result is the catalogue just before the format: "Keep" and "New", without "Old".
  const std::vector<TRZelto_CatalogueEntry> aLive = Catalogue();
  ASSERT_TRUE(f.pZelto->FormatMMC() && f.pZelto->FlushMMCDevice());

  TRRecovered r;
  TNoProgress rProgress;
  ASSERT_EQ(ScanForObjects(f.Open(), r, rProgress), TRecoverEnd::Done);
  EXPECT_TRUE(SameEntries(r.aEntries, aLive));
  ASSERT_EQ(r.aLeftOut.size(), 1u);
  EXPECT_EQ(r.aLeftOut[0].strKind, "overlap");
  EXPECT_EQ(r.aLeftOut[0].strMessage,
            "\"Old\" (header block at 0x003EDE00) is left out: its data holds the header block of \"New\" "
            "(header block at 0x003FBE00), which was written later.");
}

TEST_F(CardRecoverTest, DiscAndTapeObjectsWhoseContentsDontReadAreReported) {
  f.Formatted();
  Add({3, 1, "GoodDisc", 204800});
  Add({3, 3, "GoodTape", 1024});
  // AddBytes is used directly, since Add would replace the contents of a disc or tape with ones
  // that read.
  AddBytes(MakeEntry(3, 1, "BadDisc", 4096), TBytes(4096, 0xE5));
  AddBytes(MakeEntry(3, 3, "BadTape", 1024), TBytes(1024, 0x55));
  ASSERT_TRUE(f.pZelto->FlushMMCDevice());
  const TRCheckReport r = CheckCard(f.Open(TCardAccess::Read));
  // The two good objects must give no finding. In catalogue order the discs come before the tapes
  // and names decide within a type, so the bad ones are entries 0 and 2.
  ASSERT_EQ(r.aFindings.size(), 2u);
  EXPECT_EQ(r.aFindings[0].strKind, "dfs-unreadable");
  EXPECT_EQ(r.aFindings[0].intEntry, 0);
  EXPECT_EQ(r.aFindings[0].strMessage, "entry 0 (\"BadDisc\") is a DFS image whose catalogue doesn't read.");
  EXPECT_EQ(r.aFindings[1].strKind, "tape-unreadable");
  EXPECT_EQ(r.aFindings[1].strMessage, "entry 2 (\"BadTape\") is a tape image whose block sequence doesn't read.");
}

// Entries are checked in address order, the lowest first; Cancel leaves the rest unchecked.
TEST_F(CardRecoverTest, ACancelledCheckSaysSoAndReportsOnlyWhatItChecked) {
  f.Formatted();
  AddBytes(MakeEntry(3, 1, "BadDisc", 4096), TBytes(4096, 0xE5));  // placed highest
  Add({3, 1, "GoodDisc", 204800});
  ASSERT_TRUE(f.pZelto->FlushMMCDevice());
  TZelto& z = f.Open(TCardAccess::Read);
  TFakeProgress rWhole;
  const TRCheckReport rAll = CheckCard(z, rWhole);
  EXPECT_FALSE(rAll.lCancelled);
  EXPECT_EQ(rAll.aFindings.size(), 1u);
  EXPECT_EQ(rWhole.aExtra, (std::vector<std::string>{"Entry 1 of 2", "Entry 2 of 2"}));
  // Progress is reported before each entry as the share already done: 0 of 2, then 1 of 2. No
  // closing 100 follows.
  EXPECT_EQ(rWhole.aValues, (std::vector<float>{0.0f, 50.0f}));

  TFakeProgress rCancel(1);  // pressed while the first entry is read, seen before the second
  const TRCheckReport rPart = CheckCard(z, rCancel);
  EXPECT_TRUE(rPart.lCancelled);
  // "GoodDisc" was added last, so it lies lowest and is checked first; the cancel comes before
  // "BadDisc" is reached, and its finding must be absent.
  EXPECT_TRUE(rPart.aFindings.empty());
}

// One way to damage the catalogue and the exact texts expected, in order. Where aChanges is empty
// the plan is not run, so aAfter has to repeat aFindings.
struct TRDamage {
  const char* strCase;
  void (*fnDamage)(TMemoryCard&);
  std::vector<std::string> aFindings;  // "error: ..." / "note: ..."
  std::vector<std::string> aChanges;   // what the repair does
  std::vector<std::string> aAfter;     // what a check finds after it
};

// Writes to the visible and the durable bytes alike, so the damage looks like flushed content. The
// offsets used are 16 for the count, 20 for the free pointer and 512 + 64 * n for entry n.
void Poke32(TMemoryCard& c, std::size_t intAt, std::uint32_t v) {
  std::memcpy(c.aVisible.data() + intAt, &v, 4);
  std::memcpy(c.aDurable.data() + intAt, &v, 4);
}
// Exchanges two whole 64-byte entries and leaves the count and the free pointer alone, so order is
// the only thing wrong.
void SwapEntries(TMemoryCard& c, std::size_t a, std::size_t b) {
  for (auto* p : {&c.aVisible, &c.aDurable})
    std::swap_ranges(p->begin() + 512 + 64 * a, p->begin() + 512 + 64 * (a + 1), p->begin() + 512 + 64 * b);
}

// Puts the severity in front of each message, so that a finding with the right text but the wrong
// severity fails the comparison too.
std::vector<std::string> Lines(const std::vector<TRCheckFinding>& a) {
  std::vector<std::string> aLines;
  for (const TRCheckFinding& r : a)
    aLines.push_back((r.severity == TFindingSeverity::Error ? "error: " : "note: ") + r.strMessage);
  return aLines;
}

// The card: entries DFS226 (0x003FA000), Util (0x003FDC00), GAMES.Elite (0x003C8000), in that order.
const std::vector<TRDamage> kDamages = {
    {"zeroed catalogue",
     [](TMemoryCard& c) {
       // Only the three entries are cleared. The count still says 3, so three nameless entries at
       // address 0 are read, and the free pointer worked out from them is 0.
       for (auto* p : {&c.aVisible, &c.aDurable}) std::fill(p->begin() + 512, p->begin() + 512 + 3 * 64, 0);
     },
     {"error: The free pointer is 0x003C7600; it should be 0x00000000.",
      "error: entry 0 (\"\") lies inside the catalogue area.", "error: entry 1 (\"\") lies inside the catalogue area.",
      "error: entry 2 (\"\") lies inside the catalogue area.",
      "error: 3 objects found by their header blocks are not in the catalogue; 'zelto recover' can bring them back."},
     // A lost catalogue is not repaired into an empty one: recovery brings it back.
     {},
     {"error: The free pointer is 0x003C7600; it should be 0x00000000.",
      "error: entry 0 (\"\") lies inside the catalogue area.", "error: entry 1 (\"\") lies inside the catalogue area.",
      "error: entry 2 (\"\") lies inside the catalogue area.",
      "error: 3 objects found by their header blocks are not in the catalogue; 'zelto recover' can bring them back."}},
    // Removed entries are marked in their header blocks, so entries behind a cut
    // count are objects the catalogue lost: recovery, not repair, brings them back.
    {"count cut short",
     [](TMemoryCard& c) { Poke32(c, 16, 1); },
     {"note: slot 1 behind the last entry holds \"Util\", whose header block matches it: a removed entry, or a "
      "count that is too small.",
      "note: slot 2 behind the last entry holds \"GAMES.Elite\", whose header block matches it: a removed entry, "
      "or a count that is too small.",
      "error: 2 objects found by their header blocks are not in the catalogue; 'zelto recover' can bring them back."},
     {},
     {"note: slot 1 behind the last entry holds \"Util\", whose header block matches it: a removed entry, or a "
      "count that is too small.",
      "note: slot 2 behind the last entry holds \"GAMES.Elite\", whose header block matches it: a removed entry, "
      "or a count that is too small.",
      "error: 2 objects found by their header blocks are not in the catalogue; 'zelto recover' can bring them back."}},
    {"two entries swapped",
     [](TMemoryCard& c) { SwapEntries(c, 0, 2); },
     {"error: entry 1 (\"Util\") is out of catalogue order: it belongs before entry 0 (\"GAMES.Elite\").",
      "error: entry 2 (\"DFS226\") is out of catalogue order: it belongs before entry 1 (\"Util\")."},
     {"Put the catalogue in order."},
     {}},
    {"an entry past the end",
     [](TMemoryCard& c) { Poke32(c, 512 + 64 + 4, 0x00400000); },
     {"error: entry 1 (\"Util\") ends beyond the usable size of the card."},
     {"Remove entry 1 (\"Util\") ends beyond the usable size of the card.", "Set the count from 3 to 2."},
     {}},
    {"a wrong free pointer",
     [](TMemoryCard& c) { Poke32(c, 20, 0x00100000); },
     {"error: The free pointer is 0x00100000; it should be 0x003C7600."},
     {"Set the free pointer from 0x00100000 to 0x003C7600."},
     {}},
};

// Joins the card helpers of CardRecoverTest with a parameter, so each damage runs on a card and a
// temporary folder of its own.
class CardRepairCases : public CardRecoverTest, public ::testing::WithParamInterface<TRDamage> {};

TEST_P(CardRepairCases, CheckReportsEachProblemAndRepairMendsItWithoutTouchingObjects) {
  f.Formatted();
  // Added in another order than the catalogue's, which puts main type 1 first. With their header
  // blocks they take 0x600, 0x32200 and 0x4200 bytes, 0x36A00 together, and 0x003FE000 less that
  // is 0x003C7600, the free pointer the cases expect.
  Add({2, 0, "Util", 1024});
  Add({3, 1, "GAMES.Elite", 204800});
  Add({1, 2, "DFS226", 16384});
  ASSERT_TRUE(f.pZelto->FlushMMCDevice());
  // The store keeps its catalogue in memory, so it is dropped before the card is damaged and a
  // fresh one reads the result.
  f.pZelto.reset();
  GetParam().fnDamage(*f.pCard);
  // Taken after the damage, which touches only the catalogue area, so a later difference could
  // only come from the check or the repair.
  const TBytes aObjects = Above(zelto::kFormatAreaSize);
  TZelto& z = f.Open();
  EXPECT_EQ(Lines(CheckCard(z).aFindings), GetParam().aFindings);
  const TRRepairPlan rPlan = PlanRepair(z);
  EXPECT_EQ(rPlan.aChanges, GetParam().aChanges);
  // An empty plan is not run: a lost catalogue must stay as it is for recovery, and the second
  // check then finds the same as the first.
  if (rPlan.lChanges()) {
    ASSERT_TRUE(RunRepair(z, rPlan, Backup(), f.rMessages));
  }
  EXPECT_EQ(Lines(CheckCard(*f.pZelto).aFindings), GetParam().aAfter);
  EXPECT_EQ(Above(zelto::kFormatAreaSize), aObjects);
}

INSTANTIATE_TEST_SUITE_P(Damages, CardRepairCases, ::testing::ValuesIn(kDamages), [](const auto& r) {
  std::string str = r.param.strCase;
  // GoogleTest accepts only letters, digits and underscores in these names, so "zeroed catalogue"
  // becomes "zeroed_catalogue". The names must also stay distinct after this.
  for (char& c : str)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return str;
});

}  // namespace

namespace {

// A repair killed at any write or sync leaves the old catalogue or the new one.
TEST_F(CardRecoverTest, ARepairKilledAnywhereLeavesTheOldOrTheNewCatalogue) {
  f.Formatted();
  // The temporary string lives until Add returns, which is long enough for its c_str(). Twenty
  // entries take 1280 bytes, so the catalogue spans three sectors and the repair has to rewrite
  // more than one. Numbers from 100 up keep name order and number order the same.
  for (int k = 0; k < 20; ++k) Add({2, 0, ("Tool" + std::to_string(100 + k)).c_str(), 1024});
  ASSERT_TRUE(f.pZelto->FlushMMCDevice());
  f.pZelto.reset();
  Poke32(*f.pCard, 512 + 4, 0x00500000);  // entry 0 beyond the card: every entry moves up a slot
  // The whole fake card is copied, and each trial starts again from this copy.
  const TMemoryCard rDamaged = *f.pCard;
  // The old state is what a store reads from the damaged card, entry 0 included; the new one is
  // the same list without its first name.
  const std::vector<std::string> aOld = [&] {
    std::vector<std::string> a;
    for (const PRZelto_CatalogueEntry p : f.Open().aCatalogue()) a.push_back(zelto::EntryName(*p));
    return a;
  }();
  const std::vector<std::string> aNew(aOld.begin() + 1, aOld.end());
  bool lFinished = false;
  // The kill point moves on by one operation until a repair gets through. The limit of 60 turns a
  // repair that never finishes into a failure at the end instead of an endless loop.
  for (int intKill = 1; !lFinished && intKill < 60; ++intKill) {
    // Both settings are tried at each kill point. The second run overwrites lFinished, so its
    // result decides whether the outer loop goes on.
    for (const std::size_t intKeeps : {std::size_t{0}, std::size_t{512}}) {
      *f.pCard = rDamaged;
      TZelto& z = f.Open();
      const TRRepairPlan rPlan = PlanRepair(z);
      ASSERT_TRUE(rPlan.lChanges());
      // Counted from the operations already done, so opening and planning don't use up the count
      // and intKill 1 means the first operation of the repair.
      f.pCard->intKillAt = f.pCard->intOps + intKill;
      f.pCard->intKillKeeps = intKeeps;
      std::error_code ec;
      // Clears the backup of the previous trial, so they don't pile up in the folder. The
      // error_code form reports trouble there without throwing.
      std::filesystem::remove(rFolder.Root() / "zelto-catalogue-backup.bin", ec);
      lFinished = RunRepair(z, rPlan, Backup(), f.rMessages);
      f.pZelto.reset();
      // Disarmed before the card is opened again, so that the kill applies to the repair alone.
      f.pCard->intKillAt = 0;
      f.pCard->aVisible = f.pCard->aDurable;  // and the power went too
      std::vector<std::string> aNow;
      for (const PRZelto_CatalogueEntry p : f.Open().aCatalogue()) aNow.push_back(zelto::EntryName(*p));
      EXPECT_TRUE(aNow == aOld || aNow == aNew) << "killed at operation " << intKill << ", keeping " << intKeeps;
      // A repair that reports success may not leave the old catalogue, which the check above would
      // still accept.
      if (lFinished) {
        EXPECT_EQ(aNow, aNew);
      }
    }
  }
  EXPECT_TRUE(lFinished);
}

// A whole card takes minutes to scan or copy: both steps tell how far they got
// and stop at Cancel without leaving anything behind.
TEST(CardRecoverProgressTest, ScanAndImageReportEachPieceAndStopAtCancel) {
  // Larger than the fixture's card, so that the scan needs several pieces and there is something
  // to cancel in between.
  TCardFixture f{12 * 1024 * 1024};
  f.Formatted();
  for (const char* strName : {"One", "Two"}) {
    TRZelto_CatalogueEntry e = MakeEntry(2, 0, strName, 5 * 1024 * 1024);
    const TBytes a = Pattern(static_cast<std::uint8_t>(strName[0]), e.intSizeInBytes);
    ASSERT_TRUE(f.pZelto->AddObjectToZelto(&e, a.data(), false));
  }
  ASSERT_TRUE(f.pZelto->FormatMMC() && f.pZelto->FlushMMCDevice());
  // Reading is enough here: the scan only looks at the card, and the recovered objects go into an
  // image file.
  TZelto& z = f.Open(TCardAccess::Read);
  // The scan window is the card less its safety zone: three 4 MiB reads.
  TFakeProgress rProgress;
  TRRecovered r;
  ASSERT_EQ(ScanForObjects(z, r, rProgress), TRecoverEnd::Done);
  ASSERT_EQ(r.aEntries.size(), 2u);
  // One report before each of the three reads and a closing one at 100.
  ASSERT_EQ(rProgress.aValues.size(), 4u);
  EXPECT_EQ(rProgress.aValues.front(), 0.0f);
  EXPECT_EQ(rProgress.aValues.back(), 100.0f);
  EXPECT_TRUE(std::is_sorted(rProgress.aValues.begin(), rProgress.aValues.end()));
  // Objects are placed from the top down: "Two" lies in the first piece, "One" in the second.
  EXPECT_EQ(rProgress.aExtra,
            (std::vector<std::string>{"0 objects found", "1 object found", "2 objects found", "2 objects found"}));

  TFakeProgress rCancel(2);
  // Starts as a copy of the full result, so an empty list afterwards proves that a cancelled scan
  // also clears what the caller passed in.
  TRRecovered rStopped = r;
  EXPECT_EQ(ScanForObjects(z, rStopped, rCancel), TRecoverEnd::Cancelled);
  EXPECT_TRUE(rStopped.aEntries.empty());
  EXPECT_EQ(rCancel.aValues.size(), 3u);

  TTempFolder rFolder;
  const std::filesystem::path rImage = rFolder.Root() / "recovered.img";
  TFakeProgress rCopy;
  ASSERT_EQ(WriteRecoveredImage(z, r, rImage, false, rCopy, f.rMessages), TRecoverEnd::Done);
  EXPECT_EQ(rCopy.aValues.size(), 4u);  // two pieces of each 5 MiB object
  EXPECT_EQ(rCopy.aExtra.front(), "Object 1 of 2");
  EXPECT_EQ(rCopy.aExtra.back(), "Object 2 of 2");
  // The image is as large as the usable card, not just as long as the two objects in it.
  EXPECT_EQ(std::filesystem::file_size(rImage), static_cast<std::uintmax_t>(z.intTotalMMCSizeUsable()));

  const std::filesystem::path rStoppedImage = rFolder.Root() / "stopped.img";
  // The full copy makes four reports, so this cancel comes late, with much of the data already
  // copied; the file must be gone all the same.
  TFakeProgress rCancelCopy(3);
  EXPECT_EQ(WriteRecoveredImage(z, r, rStoppedImage, false, rCancelCopy, f.rMessages), TRecoverEnd::Cancelled);
  EXPECT_FALSE(std::filesystem::exists(rStoppedImage));
  // Cancelling is the user's choice and not an error, so neither it nor the finished copy may show
  // a message.
  EXPECT_TRUE(f.rMessages.aShown.empty());
}

}  // namespace
