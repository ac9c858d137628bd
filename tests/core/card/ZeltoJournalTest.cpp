// The catalogue journal: a catalogue write of several sectors is staged, named by
// a mark in the safety zone, then copied in place. A store that opens a card with
// a live mark finishes the copy, unless the catalogue has changed since.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "core/card/CatalogueJournal.h"
#include "fakes/CardFixture.h"
#include "fakes/CardObjects.h"

namespace {

using cardobjects::TBytes;

constexpr std::size_t kCardSize = 1024 * 1024;
constexpr std::uint8_t kUntouched = 0xAB;  // what the card held before it was formatted
constexpr std::size_t kMarkAt = kCardSize - 8192;

// A card (formatted over kUntouched bytes) holding 60 small tools, flushed: its
// catalogue spans eight sectors.
std::vector<std::uint8_t> CardWithSixtyTools() {
  TCardFixture f(0);
  f.pCard = std::make_shared<TMemoryCard>(kCardSize, kUntouched);
  TZelto& z = f.Formatted();
  std::mt19937 rng(3);
  for (int k = 0; k < 60; ++k) {
    const TBytes a = cardobjects::RandomBytes(rng, 700);
    auto e = MakeEntry(2, 0, "tool" + std::to_string(100 + k), static_cast<std::uint32_t>(a.size()));
    EXPECT_TRUE(z.AddObjectToZelto(&e, a.data(), false));
  }
  EXPECT_TRUE(z.FlushMMCDevice(true));
  f.pZelto.reset();
  return f.pCard->aDurable;
}

// Renames the first tool so that it sorts last: every catalogue sector changes.
void RenameFirstToLast(TZelto& z) {
  TRZelto_CatalogueEntry r = *z.aCatalogue().front();
  zelto::SetEntryName(r, "zzz");
  ASSERT_TRUE(z.UpdateCatEntry(z.aCatalogue().front(), &r));
}

bool HoldsMark(const std::vector<std::uint8_t>& aCard) {
  return std::memcmp(aCard.data() + kMarkAt, "ZeltoJnl", 8) == 0;
}

TEST(ZeltoJournal, ACompletedWriteLeavesTheSafetyZoneAsItWas) {
  TCardFixture f(0);
  f.pCard->aVisible = f.pCard->aDurable = CardWithSixtyTools();
  std::vector<std::uint8_t> aMarkSeen;
  f.pCard->fnBeforeChange = [&] {
    if (HoldsMark(f.pCard->aVisible)) aMarkSeen = f.pCard->aVisible;
  };
  RenameFirstToLast(f.Open());
  ASSERT_TRUE(f.pZelto->FlushMMCDevice(true));
  f.pCard->fnBeforeChange = nullptr;
  ASSERT_FALSE(aMarkSeen.empty()) << "the catalogue write went through no journal";
  const std::vector<std::uint8_t> aZone(f.pCard->aDurable.end() - 8192, f.pCard->aDurable.end());
  EXPECT_EQ(aZone, std::vector<std::uint8_t>(8192, kUntouched));
  EXPECT_EQ(f.pCard->aVisible, f.pCard->aDurable);
}

// Entries added behind the last one mean nothing to the old catalogue until the
// header counts them, so they need no journal: their sector, a sync, the header.
TEST(ZeltoJournal, AnAddThatSortsLastWritesItsSectorThenTheHeader) {
  TCardFixture f(0);
  f.pCard->aVisible = f.pCard->aDurable = CardWithSixtyTools();
  TZelto& z = f.Open();
  const TBytes a(700, 0x5A);
  auto e = MakeEntry(2, 0, "zzz", 700);
  ASSERT_TRUE(z.AddObjectToZelto(&e, a.data(), false));
  ASSERT_TRUE(z.FlushMMCDevice(true));
  const auto& aLog = f.pCard->aWriteLog;
  ASSERT_GE(aLog.size(), 2u);
  // Entry 60 lies at 512 + 64 * 60 = 4352, in the sector from 4096.
  EXPECT_EQ(aLog[aLog.size() - 2], (std::pair<std::uint64_t, std::size_t>{4096, 512}));
  EXPECT_EQ(aLog.back(), (std::pair<std::uint64_t, std::size_t>{0, 512}));
  EXPECT_TRUE(std::none_of(aLog.begin(), aLog.end(), [](const auto& w) { return w.first == kMarkAt; }));
  EXPECT_EQ(zelto::EntryName(*f.Open().aCatalogue().back()), "zzz");
}

// After a change that needs the journal, entries that sort last no longer go
// behind the catalogue alone: adds that fill the card must leave the journal its
// room, or the flush could write nothing and every accepted add would be lost.
TEST(ZeltoJournal, AddsThatSortLastAfterARenameLeaveRoomForItsJournal) {
  TCardFixture f(0);
  f.pCard->aVisible = f.pCard->aDurable = CardWithSixtyTools();
  TZelto& z = f.Open();
  std::vector<std::string> aAdded;
  const auto AddUntilFull = [&](std::uint32_t intSize) {
    for (;;) {
      const TBytes a(intSize, 0x5A);
      auto e = MakeEntry(2, 0, "zzz" + std::to_string(1000 + aAdded.size()), intSize);
      if (!z.AddObjectToZelto(&e, a.data(), false)) break;
      aAdded.push_back(zelto::EntryName(e));
    }
  };
  // Big objects fill the card, and the last one leaves room for many small ones:
  // an add that finds no room flushes, so the small ones must fill it in one run.
  AddUntilFull(65536);
  ASSERT_TRUE(z.DeleteCatEntry(z.aCatalogue().back()));
  aAdded.pop_back();
  ASSERT_TRUE(z.FlushMMCDevice(true));
  RenameFirstToLast(z);
  const std::size_t intBefore = aAdded.size();
  AddUntilFull(1);
  ASSERT_GT(aAdded.size(), intBefore + 10);
  f.rMessages.aShown.clear();
  EXPECT_TRUE(z.FlushMMCDevice(true));
  EXPECT_EQ(f.rMessages.Texts(), std::vector<std::string>{});
  std::vector<std::string> aListed;
  for (const auto* p : f.Open().aCatalogue()) aListed.push_back(zelto::EntryName(*p));
  for (const std::string& strName : aAdded)
    EXPECT_NE(std::find(aListed.begin(), aListed.end(), strName), aListed.end()) << strName;
  EXPECT_NE(std::find(aListed.begin(), aListed.end(), "zzz"), aListed.end());
}

// The card as a kill leaves it once the mark is durable and before the copy in
// place begins, with the catalogue as it was and as it is to become.
struct TInterrupted {
  std::vector<std::uint8_t> aCard, aOldCard, aNewCard;
};

TInterrupted InterruptedRename() {
  TInterrupted r;
  TCardFixture f(0);
  r.aOldCard = CardWithSixtyTools();
  f.pCard->aVisible = f.pCard->aDurable = r.aOldCard;
  f.pCard->fnBeforeChange = [&] {
    const auto& v = f.pCard->aVisible;
    if (r.aCard.empty() && HoldsMark(f.pCard->aDurable) && std::equal(v.begin(), v.begin() + 4096, r.aOldCard.begin()))
      r.aCard = v;
  };
  RenameFirstToLast(f.Open());
  EXPECT_TRUE(f.pZelto->FlushMMCDevice(true));
  f.pCard->fnBeforeChange = nullptr;
  r.aNewCard = f.pCard->aDurable;
  EXPECT_FALSE(r.aCard.empty());
  return r;
}

TEST(ZeltoJournal, AStoreFinishesAnInterruptedWriteAndClearsTheMark) {
  const TInterrupted r = InterruptedRename();
  ASSERT_FALSE(::testing::Test::HasFailure());
  TCardFixture f(0);
  f.pCard->aVisible = f.pCard->aDurable = r.aCard;
  TZelto& z = f.Open();
  ASSERT_TRUE(z.lValidZelto());
  EXPECT_EQ(cardobjects::StoreListing(z), cardobjects::CardListing(r.aNewCard));
  EXPECT_TRUE(std::equal(r.aNewCard.begin(), r.aNewCard.begin() + 4608, f.pCard->aDurable.begin()));
  EXPECT_EQ(std::vector<std::uint8_t>(f.pCard->aDurable.begin() + kMarkAt, f.pCard->aDurable.begin() + kMarkAt + 512),
            std::vector<std::uint8_t>(512, kUntouched));
  EXPECT_TRUE(f.rMessages.aShown.empty());
}

TEST(ZeltoJournal, AStoreThatOnlyReadsShowsTheNewCatalogueAndWritesNothing) {
  const TInterrupted r = InterruptedRename();
  ASSERT_FALSE(::testing::Test::HasFailure());
  TCardFixture f(0);
  f.pCard->aVisible = f.pCard->aDurable = r.aCard;
  TZelto& z = f.Open(TCardAccess::Read);
  EXPECT_EQ(cardobjects::StoreListing(z), cardobjects::CardListing(r.aNewCard));
  TRZelto_CatalogueEntry rFirst{};
  ASSERT_TRUE(z.ReadMMC(&rFirst, 512, sizeof rFirst));
  EXPECT_EQ(zelto::EntryName(rFirst), "tool101");
  EXPECT_EQ(f.pCard->intWrites, 0);
  EXPECT_EQ(f.pCard->aVisible, r.aCard);
}

// A mark whose catalogue has changed since (another program wrote the card) is
// not replayed over the change; a store that may write clears it at its first
// catalogue write.
TEST(ZeltoJournal, AMarkIsNotReplayedOverACatalogueThatChangedSince) {
  const TInterrupted r = InterruptedRename();
  ASSERT_FALSE(::testing::Test::HasFailure());
  std::vector<std::uint8_t> aCard = r.aCard;
  const std::size_t intThirdEntry = 512 + 64 * 2 + 16;
  aCard[intThirdEntry + 4] = 'X';  // "tool102" becomes "toolX02", as neither catalogue has it
  TCardFixture f(0);
  f.pCard->aVisible = f.pCard->aDurable = aCard;
  TZelto& z = f.Open();
  ASSERT_TRUE(z.lValidZelto());
  EXPECT_EQ(cardobjects::StoreListing(z), cardobjects::CardListing(aCard));
  EXPECT_EQ(zelto::EntryName(*z.aCatalogue()[2]), "toolX02");
  EXPECT_TRUE(std::equal(aCard.begin(), aCard.begin() + kMarkAt, f.pCard->aDurable.begin()));
  RenameFirstToLast(z);
  ASSERT_TRUE(z.FlushMMCDevice(true));
  EXPECT_FALSE(HoldsMark(f.pCard->aDurable));
}

// The mark stands for the whole catalogue area, not only the sectors it rewrites:
// here the region leaves the header sector out, and another program changed only
// that sector. The mark is not replayed, nothing is written at the open, and the
// first catalogue write puts back the bytes the journal saved from the mark
// sector, not zeros.
TEST(ZeltoJournal, AChangeOutsideTheRegionKeepsTheMarkFromReplaying) {
  const TInterrupted r = InterruptedRename();
  ASSERT_FALSE(::testing::Test::HasFailure());
  ASSERT_TRUE(std::equal(r.aOldCard.begin(), r.aOldCard.begin() + 512, r.aNewCard.begin()));
  std::vector<std::uint8_t> aCard = r.aCard;
  aCard[100] ^= 0x5A;  // a reserved header byte, written back as read
  TCardFixture f(0);
  f.pCard->aVisible = f.pCard->aDurable = aCard;
  TZelto& z = f.Open();
  ASSERT_TRUE(z.lValidZelto());
  EXPECT_EQ(cardobjects::StoreListing(z), cardobjects::CardListing(r.aOldCard));
  EXPECT_EQ(f.pCard->intWrites, 0);
  const TBytes a(700, 0x5A);
  auto e = MakeEntry(2, 0, "aaa", 700);
  ASSERT_TRUE(z.AddObjectToZelto(&e, a.data(), false));
  ASSERT_TRUE(z.FlushMMCDevice(true));
  EXPECT_EQ(std::vector<std::uint8_t>(f.pCard->aDurable.begin() + kMarkAt, f.pCard->aDurable.end()),
            std::vector<std::uint8_t>(8192, kUntouched));
  EXPECT_TRUE(f.rMessages.aShown.empty());
}

// A refused command writes nothing, not even the clearing of a stale mark.
TEST(ZeltoJournal, ADamagedCardWithAStaleMarkIsNotWrittenByARefusedCommand) {
  const TInterrupted r = InterruptedRename();
  ASSERT_FALSE(::testing::Test::HasFailure());
  std::vector<std::uint8_t> aCard = r.aCard;
  // Entry 3 takes entry 2's address: the two overlap, and the region is neither old nor new.
  std::memcpy(aCard.data() + 512 + 64 * 3 + 4, aCard.data() + 512 + 64 * 2 + 4, 4);
  TCardFixture f(0);
  f.pCard->aVisible = f.pCard->aDurable = aCard;
  TZelto& z = f.Open();
  ASSERT_TRUE(z.lCardDamaged());
  TRZelto_CatalogueEntry rRenamed = *z.aCatalogue()[10];
  zelto::SetEntryName(rRenamed, "renamed");
  EXPECT_FALSE(z.UpdateCatEntry(z.aCatalogue()[10], &rRenamed));
  EXPECT_FALSE(z.DeleteCatEntry(z.aCatalogue()[10]));
  const TBytes a(700, 1);
  auto e = MakeEntry(2, 0, "new", 700);
  EXPECT_FALSE(z.AddObjectToZelto(&e, a.data(), false));
  EXPECT_FALSE(z.FormatMMC());
  EXPECT_TRUE(z.FlushMMCDevice(true));
  f.pZelto.reset();
  EXPECT_EQ(f.pCard->intWrites, 0);
  EXPECT_EQ(f.pCard->aVisible, aCard);
}

// A write that the open finishes is a write: a damaged result does not say otherwise.
TEST(ZeltoJournal, AFinishedWriteIsNotCalledNothingWritten) {
  std::vector<std::uint8_t> aCard = CardWithSixtyTools();
  ASSERT_FALSE(::testing::Test::HasFailure());
  // A journal whose new region lets entry 3 take entry 2's address.
  const std::size_t intRegion = 512, intLength = 1024, intJournalAt = 512 * 1024;
  TBytes aNew(aCard.begin() + intRegion, aCard.begin() + intRegion + intLength);
  std::memcpy(aNew.data() + 64 * 3 + 4, aNew.data() + 64 * 2 + 4, 4);
  const TBytes aBefore(aCard.begin() + kMarkAt, aCard.begin() + kMarkAt + 512);
  const TBytes aJournal = zelto::journal::BuildJournal(aCard.data() + intRegion, aNew.data(), intLength, aBefore, 512);
  std::copy(aJournal.begin(), aJournal.end(), aCard.begin() + intJournalAt);
  const TBytes aMark = zelto::journal::BuildMark(intJournalAt, aJournal, intRegion, intLength, aCard.data(), 4608, 512);
  std::copy(aMark.begin(), aMark.end(), aCard.begin() + kMarkAt);
  TCardFixture f(0);
  f.pCard->aVisible = f.pCard->aDurable = aCard;
  TZelto& z = f.Open();
  ASSERT_TRUE(z.lCardDamaged());
  EXPECT_TRUE(std::equal(aNew.begin(), aNew.end(), f.pCard->aDurable.begin() + intRegion));
  EXPECT_FALSE(z.CheckWritable());
  EXPECT_EQ(f.rMessages.Texts().back(),
            "Error - The card in 'memcard' is damaged: entry 2 (\"tool102\") overlaps \"tool103\" (and 1 more damaged "
            "entry).\nOnly a catalogue write that had been interrupted was finished on it. Back up the objects that "
            "can still be read.");
}

// The mark is checked before anything of it is trusted.
TEST(ZeltoJournal, OnlyAWholeMarkThatFitsTheCardCounts) {
  const TBytes aOld(1024, 1), aNew(1024, 2), aBefore(512, 7);
  const TBytes aJournal = zelto::journal::BuildJournal(aOld.data(), aNew.data(), aNew.size(), aBefore, 512);
  ASSERT_EQ(aJournal.size(), zelto::journal::JournalLength(1024, 512));
  const TBytes aArea(2048, 9);
  const TBytes aMark = zelto::journal::BuildMark(200 * 512, aJournal, 512, 1024, aArea.data(), 2048, 512);
  zelto::journal::TRMark rMark;
  ASSERT_TRUE(zelto::journal::ReadMark(aMark.data(), 512, 300 * 512, rMark));
  EXPECT_EQ(rMark.intJournalAt, 200u * 512);
  EXPECT_FALSE(zelto::journal::ReadMark(aMark.data(), 512, 201 * 512, rMark)) << "a journal beyond the limit";
  for (const std::size_t intByte : {0u, 12u, 20u, 33u, 41u, 50u, 63u}) {
    TBytes aBroken = aMark;
    aBroken[intByte] ^= 1;
    EXPECT_FALSE(zelto::journal::ReadMark(aBroken.data(), 512, 300 * 512, rMark)) << "byte " << intByte;
  }
  ASSERT_TRUE(zelto::journal::ReadMark(aMark.data(), 512, 300 * 512, rMark));
  // Each sector of the region may hold its old or its new bytes, in any mix; the
  // rest of the area must be as it was.
  TBytes aMixed(aArea);
  std::copy(aOld.begin(), aOld.end(), aMixed.begin() + 512);
  std::fill_n(aMixed.begin() + 1024, 512, 2);
  EXPECT_TRUE(zelto::journal::JournalApplies(rMark, aJournal, aMixed.data(), 512));
  TBytes aOutside(aMixed);
  aOutside[1600] ^= 1;
  EXPECT_FALSE(zelto::journal::JournalApplies(rMark, aJournal, aOutside.data(), 512)) << "a change behind the region";
  aOutside = aMixed;
  aOutside[0] ^= 1;
  EXPECT_FALSE(zelto::journal::JournalApplies(rMark, aJournal, aOutside.data(), 512)) << "a change in the header";
  aMixed[700] = 3;
  EXPECT_FALSE(zelto::journal::JournalApplies(rMark, aJournal, aMixed.data(), 512));
  TBytes aTorn(aJournal);
  aTorn.back() ^= 1;
  EXPECT_FALSE(zelto::journal::JournalApplies(rMark, aTorn, aMixed.data(), 512)) << "a journal not fully written";
  EXPECT_EQ(zelto::journal::MarkSectorBefore(aJournal, 512), aBefore);
}

}  // namespace
