// Runs of several changes on a card whose catalogue is larger than the cache
// window, cut at every device write and sync: by a kill (nothing more reaches the
// card; its visible bytes remain) and by a power cut (only synced bytes remain).
// A fresh store must then find the old catalogue or the new one, with every object
// it lists holding its bytes. A single failing write or sync must leave the same
// choice; a retried flush completes what the store accepted after a failed write,
// and writes no catalogue after a failed sync (the card may have forgotten what
// it had accepted). The same holds when the failed sync forgets, when another
// program writes the card between a kill and the next open, and on a card with
// no room for the catalogue's journal.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

#include "fakes/CardFixture.h"
#include "fakes/CardObjects.h"
#include "fakes/FakeProgress.h"

namespace {

using cardcheck::CheckCard;
using cardcheck::Joined;
using cardcheck::TExpectedBytes;
using cardobjects::TBytes;

constexpr std::size_t kCardSize = 1280 * 1024;
constexpr std::uint32_t kCache = 16384;
constexpr int kTinyObjects = 320;  // 512 + 64 * 320 bytes of catalogue: two windows and more

bool Add(TZelto& z, TExpectedBytes& aModel, std::uint8_t intMain, std::uint8_t intSub, const std::string& strName,
         const TBytes& aData, bool lOverwrite) {
  auto e = MakeEntry(intMain, intSub, strName, static_cast<std::uint32_t>(aData.size()));
  if (!z.AddObjectToZelto(&e, aData.data(), lOverwrite)) return false;
  aModel[strName] = cardobjects::Stored(aData);
  return true;
}

PRZelto_CatalogueEntry Find(TZelto& z, const std::string& strName) {
  for (auto p : z.aCatalogue())
    if (zelto::EntryName(*p) == strName) return p;
  return nullptr;
}

struct TScenario {
  const char* pName;
  // Puts the scenario's own objects on the card (the tiny ones are there already).
  std::function<void(TZelto&, TExpectedBytes&)> fnPrepare;
  // The run: the same calls every time; aModel follows what the store accepted.
  std::function<void(TZelto&, TExpectedBytes&, TFakeMessages&)> fnChange;
  // Changes the prepared card by hand, as another program would.
  std::function<void(std::vector<std::uint8_t>&, TExpectedBytes&)> fnAfterPrepare = nullptr;
  bool lMayChangeNothing = false;  // the store may refuse the whole run
};

// The scenario's card: formatted, the tiny objects and its own, flushed.
void Prepare(const TScenario& s, std::vector<std::uint8_t>& aCard, TExpectedBytes& aModel) {
  TCardFixture f(kCardSize, kCache);
  f.rSettings.lPropertyReuseDeletedSpace = false;
  TZelto& z = f.Formatted();
  std::mt19937 rng(7);
  for (int k = 0; k < kTinyObjects; ++k)
    ASSERT_TRUE(Add(z, aModel, 2, 0, "t" + std::to_string(k), cardobjects::RandomBytes(rng, 1 + rng() % 512), false));
  s.fnPrepare(z, aModel);
  ASSERT_TRUE(z.FlushMMCDevice(true));
  f.rSettings.lPropertyReuseDeletedSpace = true;
  aCard = f.pCard->aDurable;
  if (s.fnAfterPrepare) s.fnAfterPrepare(aCard, aModel);
  ASSERT_TRUE(CheckCard(aCard, cardcheck::Expecting(aModel)).empty());
}

// A store on a copy of the prepared card, with the settings of the runs.
struct TRunCard {
  explicit TRunCard(const std::vector<std::uint8_t>& aCard) : f(0, kCache) {
    f.pCard->aVisible = aCard;
    f.pCard->aDurable = aCard;
    f.Open();
  }
  TCardFixture f;
};

// Empty when a fresh store loads the card with the old catalogue or the new one,
// each object with its bytes. The store finishes a catalogue write that the cut
// interrupted, so the card is checked as the store leaves it; a store that only
// reads must list the same without writing.
std::string OldOrNew(const std::vector<std::uint8_t>& aCard, const TExpectedBytes& aOld, const TExpectedBytes& aNew) {
  TCardFixture reader(0);
  reader.pCard->aVisible = aCard;
  TZelto& r = reader.Open(TCardAccess::Read);
  if (reader.pCard->aVisible != aCard) return "a store that only reads changed the card\n";
  const auto aRead = cardobjects::StoreListing(r);
  TCardFixture probe(0);
  probe.pCard->aVisible = aCard;
  probe.pCard->aDurable = aCard;
  TZelto& z = probe.Open();
  const std::vector<std::uint8_t>& aLoaded = probe.pCard->aDurable;
  if (!z.lValidZelto()) return "a fresh store does not load the card\n";
  if (cardobjects::StoreListing(z) != cardobjects::CardListing(aLoaded))
    return "a fresh store lists another catalogue\n";
  if (aRead != cardobjects::StoreListing(z)) return "a store that only reads lists another catalogue\n";
  const auto aAsOld = CheckCard(aLoaded, cardcheck::Expecting(aOld));
  if (aAsOld.empty()) return "";
  const auto aAsNew = CheckCard(aLoaded, cardcheck::Expecting(aNew));
  if (aAsNew.empty()) return "";
  return "as the old catalogue:\n" + Joined(aAsOld) + "as the new catalogue:\n" + Joined(aAsNew);
}

// Empty when a fresh store loads a sound card whose every object holds its old or
// its new bytes: after a failed sync the card keeps the catalogue of the last
// good one, which may lie between the run's first and its last.
std::string SoundWithOldOrNewBytes(const std::vector<std::uint8_t>& aCard, const TExpectedBytes& aOld,
                                   const TExpectedBytes& aNew) {
  TCardFixture probe(0);
  probe.pCard->aVisible = aCard;
  probe.pCard->aDurable = aCard;
  TZelto& z = probe.Open();
  const std::vector<std::uint8_t>& aLoaded = probe.pCard->aDurable;
  if (!z.lValidZelto() || z.lCardDamaged()) return "a fresh store does not load the card as sound\n";
  if (cardobjects::StoreListing(z) != cardobjects::CardListing(aLoaded))
    return "a fresh store lists another catalogue\n";
  std::vector<std::string> aProblems = CheckCard(aLoaded);
  for (const cardcheck::TCardEntry& e : cardcheck::ListCard(aLoaded).aEntries) {
    const auto Holds = [&](const TExpectedBytes& m) {
      const auto it = m.find(e.strName);
      return it != m.end() && it->second.size() == e.intSize &&
             std::equal(it->second.begin(), it->second.end(), aLoaded.begin() + e.intAddress);
    };
    if (!Holds(aOld) && !Holds(aNew)) aProblems.push_back("\"" + e.strName + "\" holds neither its old nor its new bytes");
  }
  return Joined(aProblems);
}

// A run without faults, and what it did to the card.
struct TCleanRun {
  std::vector<std::uint8_t> aPrepared;  // the card before the run
  TExpectedBytes aOld, aNew;            // its objects before and after
  std::vector<int> aChanging;           // the device operations that write or sync
  struct TWrite {
    int intOp;
    std::uint64_t intOffset;
    std::size_t intCount;
  };
  std::vector<TWrite> aWrites;
  int intWrites = 0, intSyncs = 0;
};

void RunClean(const TScenario& s, TCleanRun& c) {
  Prepare(s, c.aPrepared, c.aOld);
  if (::testing::Test::HasFailure()) return;
  c.aNew = c.aOld;
  TRunCard r(c.aPrepared);
  TMemoryCard& card = *r.f.pCard;
  const int intWritesBefore = card.intWrites, intSyncsBefore = card.intSyncs;
  std::vector<int> aWritesSeen;  // writes done before each of aChanging
  card.fnBeforeChange = [&] {
    c.aChanging.push_back(card.intOps + 1);
    aWritesSeen.push_back(card.intWrites);
  };
  s.fnChange(*r.f.pZelto, c.aNew, r.f.rMessages);
  ASSERT_TRUE(r.f.pZelto->FlushMMCDevice(true));
  card.fnBeforeChange = nullptr;
  c.intWrites = card.intWrites - intWritesBefore;
  c.intSyncs = card.intSyncs - intSyncsBefore;
  aWritesSeen.push_back(card.intWrites);
  for (std::size_t i = 0, intLogged = card.aWriteLog.size() - c.intWrites; i < c.aChanging.size(); ++i) {
    if (aWritesSeen[i + 1] == aWritesSeen[i]) continue;  // a sync
    const auto [intOffset, intCount] = card.aWriteLog[intLogged++];
    c.aWrites.push_back({c.aChanging[i], intOffset, intCount});
  }
  const auto aProblems = CheckCard(card.aDurable, cardcheck::Expecting(c.aNew));
  ASSERT_TRUE(aProblems.empty()) << Joined(aProblems);
  ASSERT_EQ(card.aVisible, card.aDurable);
  if (!s.lMayChangeNothing) {
    ASSERT_NE(c.aOld, c.aNew);
  }
  ASSERT_GT(cardcheck::ListCard(card.aDurable).intCount * 64 + 512, kCache);
}

void CutEverywhere(const TScenario& s) {
  TCleanRun c;
  RunClean(s, c);
  if (::testing::Test::HasFailure()) return;
  const auto& aPrepared = c.aPrepared;
  const auto& aOld = c.aOld;
  const auto& aNew = c.aNew;
  const int intWrites = c.intWrites, intSyncs = c.intSyncs;

  for (const int intCut : c.aChanging) {
    SCOPED_TRACE(std::string(s.pName) + ", killed before device operation " + std::to_string(intCut));
    TRunCard r(aPrepared);
    r.f.pCard->intKillAt = intCut;
    TExpectedBytes aModel = aOld;
    s.fnChange(*r.f.pZelto, aModel, r.f.rMessages);
    r.f.pZelto->FlushMMCDevice(true);
    r.f.pZelto.reset();
    const std::string strKilled = OldOrNew(r.f.pCard->aVisible, aOld, aNew);
    EXPECT_TRUE(strKilled.empty()) << "killed:\n" << strKilled;
    const std::string strPowerCut = OldOrNew(r.f.pCard->aDurable, aOld, aNew);
    EXPECT_TRUE(strPowerCut.empty()) << "power cut:\n" << strPowerCut;
    if (!strKilled.empty() || !strPowerCut.empty()) return;  // one cut tells the fault
  }

  // One write or sync fails; the run goes on, and a second flush completes it.
  for (int k = 1; k <= intWrites + intSyncs; ++k) {
    const bool lWrite = k <= intWrites;
    SCOPED_TRACE(std::string(s.pName) + ", failing " +
                 (lWrite ? "write " + std::to_string(k) : "sync " + std::to_string(k - intWrites)));
    TRunCard r(aPrepared);
    TMemoryCard& card = *r.f.pCard;
    if (lWrite)
      card.intFailWriteAt = card.intWrites + k;
    else
      card.intFailSyncAt = card.intSyncs + k - intWrites;
    TExpectedBytes aAccepted = aOld;
    s.fnChange(*r.f.pZelto, aAccepted, r.f.rMessages);
    r.f.pZelto->FlushMMCDevice(true);
    EXPECT_FALSE(r.f.rMessages.aShown.empty());
    const auto Check = lWrite ? OldOrNew : SoundWithOldOrNewBytes;
    const std::string strVisible = Check(card.aVisible, aOld, aAccepted);
    EXPECT_TRUE(strVisible.empty()) << "after the failure:\n" << strVisible;
    const std::string strDurable = Check(card.aDurable, aOld, aAccepted);
    EXPECT_TRUE(strDurable.empty()) << "after the failure and a power cut:\n" << strDurable;

    if (!lWrite) {
      // After a failed sync nothing more is written: the retry is refused.
      const std::vector<std::uint8_t> aBefore = card.aVisible;
      EXPECT_FALSE(r.f.pZelto->FlushMMCDevice(true));
      EXPECT_EQ(card.aVisible, aBefore);
      if (::testing::Test::HasFailure()) return;
      continue;
    }
    ASSERT_TRUE(r.f.pZelto->FlushMMCDevice(true));
    EXPECT_FALSE(r.f.pZelto->lAnyBytesUnwritten());
    const auto aProblems = CheckCard(card.aDurable, cardcheck::Expecting(aAccepted));
    EXPECT_TRUE(aProblems.empty()) << "after the retry:\n" << Joined(aProblems);
    EXPECT_EQ(card.aVisible, card.aDurable);
    EXPECT_EQ(cardobjects::StoreListing(*r.f.pZelto), cardobjects::CardListing(card.aDurable));
    if (::testing::Test::HasFailure()) return;
  }
}

TBytes Data(std::uint32_t intSeed, std::size_t n) {
  std::mt19937 rng(intSeed);
  return cardobjects::RandomBytes(rng, n);
}

TScenario BulkReplaceThenAdd() {
  return {"bulk replace",
          [](TZelto& z, TExpectedBytes& m) {
            for (int k = 0; k < 4; ++k) ASSERT_TRUE(Add(z, m, 2, 0, "big" + std::to_string(k), Data(k, 24000), false));
          },
          [](TZelto& z, TExpectedBytes& m, TFakeMessages&) {
            z.StartBulktransfer();
            // Each new version fits the space the previous one freed.
            for (int k = 0; k < 4; ++k) Add(z, m, 2, 0, "big" + std::to_string(k), Data(10 + k, 20000 + 100 * k), true);
            for (int k = 0; k < 2; ++k) Add(z, m, 2, 0, "new" + std::to_string(k), Data(20 + k, 9000), false);
            z.StopBulktransfer();
          }};
}

// Squashing or expanding every disc of the card in one run.
void ConvertAll(TZelto& z, TExpectedBytes& m, TFakeMessages& rMessages, TDiscConversion conversion) {
  std::vector<PRZelto_CatalogueEntry> aSelection;
  for (auto p : z.aCatalogue())
    if (zelto::IsDFSImage(*p)) aSelection.push_back(p);
  std::vector<TBytes> aAfter;
  for (auto p : aSelection) aAfter.push_back(cardobjects::Converted(m[zelto::EntryName(*p)], conversion));
  TFakeProgress progress;
  const TRDiscConversionRun r = ConvertDiscObjects(z, aSelection, conversion, progress, rMessages);
  for (std::size_t i = 0; i < aSelection.size(); ++i)
    if (r.aOutcomes[i] == TDiscConversionOutcome::Converted) m[zelto::EntryName(*aSelection[i])] = aAfter[i];
}

void AddDiscs(TZelto& z, TExpectedBytes& m, int intCount, std::uint16_t intSectors, std::uint16_t intLastUsed) {
  std::mt19937 rng(intSectors);
  for (int k = 0; k < intCount; ++k)
    ASSERT_TRUE(
        Add(z, m, 3, 1, "disc" + std::to_string(k), cardobjects::MakeDisc(rng, intSectors, intLastUsed), false));
}

TScenario SquashSeveralDiscs() {
  return {"squash", [](TZelto& z, TExpectedBytes& m) { AddDiscs(z, m, 4, 100, 30); },
          [](TZelto& z, TExpectedBytes& m, TFakeMessages& rMessages) {
            ConvertAll(z, m, rMessages, TDiscConversion::Squash);
          }};
}

TScenario ExpandSeveralDiscs() {
  return {"expand", [](TZelto& z, TExpectedBytes& m) { AddDiscs(z, m, 2, 40, 20); },
          [](TZelto& z, TExpectedBytes& m, TFakeMessages& rMessages) {
            ConvertAll(z, m, rMessages, TDiscConversion::Expand);
          }};
}

TScenario RenameAndDeleteBatchThenAdd() {
  return {"rename and delete",
          [](TZelto& z, TExpectedBytes& m) {
            for (int k = 0; k < 3; ++k)
              ASSERT_TRUE(Add(z, m, 2, 0, "gone" + std::to_string(k), Data(30 + k, 12000), false));
          },
          [](TZelto& z, TExpectedBytes& m, TFakeMessages&) {
            // Renames move entries across the whole catalogue.
            for (const int k : {5, 150, 299}) {
              const std::string strOld = "t" + std::to_string(k);
              TRZelto_CatalogueEntry r = *Find(z, strOld);
              zelto::SetEntryName(r, (k % 2 ? "a" : "z") + strOld);
              if (z.UpdateCatEntry(Find(z, strOld), &r)) {
                m[zelto::EntryName(r)] = m[strOld];
                m.erase(strOld);
              }
            }
            for (const int k : {7, 8, 200}) {
              TRZelto_CatalogueEntry r = *Find(z, "t" + std::to_string(k));
              r.intObjectMaintype = zelto::kTypeDeleted;
              z.UpdateCatEntry(Find(z, "t" + std::to_string(k)), &r);
            }
            for (const std::string strName : {"gone0", "gone1", "gone2", "t100", "t101"}) {
              if (z.DeleteCatEntry(Find(z, strName))) m.erase(strName);
            }
            // New objects that fit the freed space.
            for (int k = 0; k < 2; ++k) Add(z, m, 2, 0, "late" + std::to_string(k), Data(40 + k, 11000), false);
          }};
}

// New entries that sort behind every other: they are written before the header counts them.
TScenario AddBehindTheLastEntry() {
  return {"add behind the last entry", [](TZelto&, TExpectedBytes&) {},
          [](TZelto& z, TExpectedBytes& m, TFakeMessages&) {
            z.StartBulktransfer();
            for (int k = 0; k < 12; ++k) Add(z, m, 3, 9, "zz" + std::to_string(10 + k), Data(50 + k, 700), false);
            z.StopBulktransfer();
          }};
}

TEST(ZeltoCrash, AddBehindTheLastEntry) { CutEverywhere(AddBehindTheLastEntry()); }
TEST(ZeltoCrash, BulkReplaceThenAdd) { CutEverywhere(BulkReplaceThenAdd()); }
TEST(ZeltoCrash, SquashSeveralDiscs) { CutEverywhere(SquashSeveralDiscs()); }
TEST(ZeltoCrash, ExpandSeveralDiscs) { CutEverywhere(ExpandSeveralDiscs()); }
TEST(ZeltoCrash, RenameAndDeleteBatchThenAdd) { CutEverywhere(RenameAndDeleteBatchThenAdd()); }

// A kill does not wait for a write call to finish: Linux ends the write of a killed
// process between two pages of the file or device, and the kill campaign
// (fuzz/kill_campaign.sh) has caught a catalogue cut that way. Every write of the
// runs is cut at every page boundary it spans.
TEST(ZeltoCrash, KillInsideAWriteLeavesTheOldOrTheNewCatalogue) {
  for (const TScenario& s : {BulkReplaceThenAdd(), SquashSeveralDiscs(), ExpandSeveralDiscs(),
                             RenameAndDeleteBatchThenAdd(), AddBehindTheLastEntry()}) {
    TCleanRun c;
    RunClean(s, c);
    ASSERT_FALSE(::testing::Test::HasFailure());
    for (const auto& w : c.aWrites) {
      for (std::uint64_t intPage = (w.intOffset / 4096 + 1) * 4096; intPage < w.intOffset + w.intCount;
           intPage += 4096) {
        SCOPED_TRACE(std::string(s.pName) + ", killed inside the write of " + std::to_string(w.intCount) +
                     " bytes at " + std::to_string(w.intOffset) + ", after its bytes below " + std::to_string(intPage));
        TRunCard r(c.aPrepared);
        r.f.pCard->intKillAt = w.intOp;
        r.f.pCard->intKillKeeps = static_cast<std::size_t>(intPage - w.intOffset);
        TExpectedBytes aModel = c.aOld;
        s.fnChange(*r.f.pZelto, aModel, r.f.rMessages);
        r.f.pZelto->FlushMMCDevice(true);
        r.f.pZelto.reset();
        const std::string strKilled = OldOrNew(r.f.pCard->aVisible, c.aOld, c.aNew);
        ASSERT_TRUE(strKilled.empty()) << strKilled;
      }
    }
  }
}

// A failed sync that forgets what was written since the last good one (Linux marks
// those pages clean): the flush retried, and the store closed, must not write a
// catalogue that lists what the card has lost.
void ForgetAtEverySync(const TScenario& s) {
  TCleanRun c;
  RunClean(s, c);
  if (::testing::Test::HasFailure()) return;
  for (int k = 1; k <= c.intSyncs; ++k) {
    SCOPED_TRACE(std::string(s.pName) + ", sync " + std::to_string(k) + " fails and forgets");
    TRunCard r(c.aPrepared);
    TMemoryCard& card = *r.f.pCard;
    card.lFailedSyncForgets = true;
    card.intFailSyncAt = card.intSyncs + k;
    TExpectedBytes aAccepted = c.aOld;
    s.fnChange(*r.f.pZelto, aAccepted, r.f.rMessages);
    r.f.pZelto->FlushMMCDevice(true);
    EXPECT_FALSE(r.f.pZelto->FlushMMCDevice(true));
    r.f.pZelto.reset();
    const std::vector<std::string> aTexts = r.f.rMessages.Texts();
    EXPECT_NE(std::find(aTexts.begin(), aTexts.end(), "Error - Could not flush device 'memcard'\nInput/output error"),
              aTexts.end());
    EXPECT_EQ(aTexts.back(),
              "Error - The card in 'memcard' failed to store changes it had accepted, so its catalogue is not written "
              "again: it lists what the card held at its last good flush. Reload the card to see what it holds.");
    const std::string strVisible = SoundWithOldOrNewBytes(card.aVisible, c.aOld, c.aNew);
    EXPECT_TRUE(strVisible.empty()) << strVisible;
    const std::string strDurable = SoundWithOldOrNewBytes(card.aDurable, c.aOld, c.aNew);
    EXPECT_TRUE(strDurable.empty()) << "after a power cut:\n" << strDurable;
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(ZeltoCrash, AFailedSyncThatForgetsLeavesNoCatalogueOfLostData) {
  for (const TScenario& s : {BulkReplaceThenAdd(), SquashSeveralDiscs(), ExpandSeveralDiscs(),
                             RenameAndDeleteBatchThenAdd(), AddBehindTheLastEntry()})
    ForgetAtEverySync(s);
}

// Two objects replaced into a hole that a removal left: their entries lie in
// different sectors, and neither the count nor the free pointer changes, so the
// journal's region leaves the header sector out.
TScenario ReplaceIntoAHole() {
  return {"replace into a hole",
          [](TZelto& z, TExpectedBytes& m) {
            ASSERT_TRUE(Add(z, m, 2, 0, "hole", Data(60, 30000), false));
            for (const char* p : {"m1", "t5zz"}) ASSERT_TRUE(Add(z, m, 2, 0, p, Data(61, 5000), false));
            // The lowest object stays where it is, and so does the free pointer.
            ASSERT_TRUE(Add(z, m, 2, 0, "w_anchor", Data(63, 3000), false));
            ASSERT_TRUE(z.FlushMMCDevice(true));
            ASSERT_TRUE(z.DeleteCatEntry(Find(z, "hole")));
            m.erase("hole");
          },
          [](TZelto& z, TExpectedBytes& m, TFakeMessages&) {
            for (const char* p : {"m1", "t5zz"}) Add(z, m, 2, 0, p, Data(62, 6000), true);
          }};
}

// Between a kill and the next open, another program that knows nothing of the
// journal adds an object (into the hole, behind the last entry) and flushes. The
// next open must keep that program's catalogue, never replay a mark over it.
TEST(ZeltoCrash, ASecondWriterBetweenTheKillAndTheReopenIsKept) {
  for (const TScenario& s : {ReplaceIntoAHole(), BulkReplaceThenAdd(), RenameAndDeleteBatchThenAdd()}) {
    TCleanRun c;
    RunClean(s, c);
    ASSERT_FALSE(::testing::Test::HasFailure());
    const TBytes aSecond = Data(70, 20000);
    for (const int intCut : c.aChanging) {
      SCOPED_TRACE(std::string(s.pName) + ", killed before device operation " + std::to_string(intCut));
      TRunCard r(c.aPrepared);
      r.f.pCard->intKillAt = intCut;
      TExpectedBytes aModel = c.aOld;
      s.fnChange(*r.f.pZelto, aModel, r.f.rMessages);
      r.f.pZelto.reset();
      std::vector<std::uint8_t> aCard = r.f.pCard->aVisible;
      // The other program sees the card without the mark and leaves the safety zone alone.
      const std::size_t intMarkAt = aCard.size() - 8192;
      const std::vector<std::uint8_t> aMarkSector(aCard.begin() + intMarkAt, aCard.begin() + intMarkAt + 512);
      std::fill_n(aCard.begin() + intMarkAt, 512, 0);
      TExpectedBytes aOld = c.aOld, aNew = c.aNew;
      {
        TRunCard other(aCard);
        other.f.rSettings.lPropertyReuseDeletedSpace = true;
        TZelto& z = *other.f.pZelto;
        ASSERT_TRUE(z.lValidZelto());
        if (z.lCardDamaged()) continue;  // a program would refuse it too
        ASSERT_TRUE(Add(z, aOld, 3, 9, "zz_second", aSecond, false));
        aNew["zz_second"] = aOld["zz_second"];
        ASSERT_TRUE(z.FlushMMCDevice(true));
        other.f.pZelto.reset();
        aCard = other.f.pCard->aVisible;
      }
      std::copy(aMarkSector.begin(), aMarkSector.end(), aCard.begin() + intMarkAt);
      const std::string strReopened = OldOrNew(aCard, aOld, aNew);
      ASSERT_TRUE(strReopened.empty()) << strReopened;
    }
  }
}

// Another program's object over all the space between the catalogue (with room
// for its own entry) and the lowest object: no journal fits anywhere.
void FillTheGapByHand(std::vector<std::uint8_t>& aCard, TExpectedBytes& aModel) {
  const cardcheck::TCardListing r = cardcheck::ListCard(aCard);
  const std::uint32_t intCount = r.intCount + 1;
  const std::uint32_t intHeaderAt = (512 + 64 * intCount + 511) / 512 * 512;
  TRZelto_CatalogueEntry e = MakeEntry(3, 9, "zzfill", r.intFreePointer - intHeaderAt - 512);
  e.intMMCAddress = intHeaderAt + 512;
  std::memcpy(aCard.data() + 512 + 64 * r.intCount, &e, sizeof e);
  TRZelto_ObjectHeader rHeader{};
  std::memcpy(rHeader.strSignature, "ZeltoEnt", 8);
  rHeader.rCatEntry = e;
  std::memcpy(aCard.data() + intHeaderAt, &rHeader, sizeof rHeader);
  std::memcpy(aCard.data() + 16, &intCount, 4);
  std::memcpy(aCard.data() + 20, &intHeaderAt, 4);
  aModel["zzfill"] = TBytes(aCard.begin() + e.intMMCAddress, aCard.begin() + e.intMMCAddress + e.intSizeInBytes);
}

// On such a card a removal and a rename each rewrite most of the catalogue.
TScenario NoRoomForTheJournal() {
  TScenario s{"no room for the journal", [](TZelto&, TExpectedBytes&) {},
              [](TZelto& z, TExpectedBytes& m, TFakeMessages&) {
                if (z.DeleteCatEntry(Find(z, "t100"))) m.erase("t100");
                TRZelto_CatalogueEntry r = *Find(z, "t5");
                zelto::SetEntryName(r, "zt5");
                if (z.UpdateCatEntry(Find(z, "t5"), &r)) {
                  m["zt5"] = m["t5"];
                  m.erase("t5");
                }
              }};
  s.fnAfterPrepare = FillTheGapByHand;
  s.lMayChangeNothing = true;
  return s;
}

TEST(ZeltoCrash, NoRoomForTheJournal) { CutEverywhere(NoRoomForTheJournal()); }

TEST(ZeltoCrash, ACardWithNoRoomForTheJournalRefusesAChangeBeforeWritingAnything) {
  TCleanRun c;
  const TScenario s = NoRoomForTheJournal();
  Prepare(s, c.aPrepared, c.aOld);
  ASSERT_FALSE(::testing::Test::HasFailure());
  TRunCard r(c.aPrepared);
  TExpectedBytes aModel = c.aOld;
  s.fnChange(*r.f.pZelto, aModel, r.f.rMessages);
  EXPECT_TRUE(r.f.pZelto->FlushMMCDevice(true));
  r.f.pZelto.reset();
  EXPECT_EQ(r.f.pCard->intWrites, 0);
  EXPECT_EQ(r.f.pCard->aVisible, c.aPrepared);
  // 321 entries: 42 sectors of catalogue, a sector of checksums and the mark's.
  const std::string strRefused =
      "Error - The card in 'memcard' is too full to change its catalogue safely: that needs a free stretch of 22528 "
      "bytes for the catalogue's journal. Nothing was written to it. To make room, back up the card, format it and "
      "restore the objects it should hold.";
  EXPECT_EQ(r.f.rMessages.Texts(), (std::vector<std::string>{strRefused, strRefused}));
}

}  // namespace
