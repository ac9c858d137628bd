// Runs of several changes on a card whose catalogue is larger than the cache
// window, cut at every device write and sync: by a kill (nothing more reaches the
// card; its visible bytes remain) and by a power cut (only synced bytes remain).
// A fresh store must then find the old catalogue or the new one, with every object
// it lists holding its bytes. A single failing write or sync must leave the same
// choice, and a retried flush must complete what the store accepted.

#include <gtest/gtest.h>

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

// Empty when a fresh store loads the card with what it lists and the card holds
// the old catalogue or the new one, each object with its bytes.
std::string OldOrNew(const std::vector<std::uint8_t>& aCard, const TExpectedBytes& aOld, const TExpectedBytes& aNew) {
  TCardFixture probe(0);
  probe.pCard->aVisible = aCard;  // a store that only reads needs no durable copy
  TZelto& z = probe.Open();
  if (!z.lValidZelto()) return "a fresh store does not load the card\n";
  if (cardobjects::StoreListing(z) != cardobjects::CardListing(aCard)) return "a fresh store lists another catalogue\n";
  const auto aAsOld = CheckCard(aCard, cardcheck::Expecting(aOld));
  if (aAsOld.empty()) return "";
  const auto aAsNew = CheckCard(aCard, cardcheck::Expecting(aNew));
  if (aAsNew.empty()) return "";
  return "as the old catalogue:\n" + Joined(aAsOld) + "as the new catalogue:\n" + Joined(aAsNew);
}

void CutEverywhere(const TScenario& s) {
  std::vector<std::uint8_t> aPrepared;
  TExpectedBytes aOld;
  Prepare(s, aPrepared, aOld);
  if (::testing::Test::HasFailure()) return;

  // The clean run: its result, and the device operations that change the card.
  TExpectedBytes aNew = aOld;
  std::vector<int> aChanging;
  int intWrites = 0, intSyncs = 0;
  {
    TRunCard r(aPrepared);
    TMemoryCard& card = *r.f.pCard;
    intWrites = card.intWrites;
    intSyncs = card.intSyncs;
    card.fnBeforeChange = [&] { aChanging.push_back(card.intOps + 1); };
    s.fnChange(*r.f.pZelto, aNew, r.f.rMessages);
    ASSERT_TRUE(r.f.pZelto->FlushMMCDevice(true));
    card.fnBeforeChange = nullptr;
    intWrites = card.intWrites - intWrites;
    intSyncs = card.intSyncs - intSyncs;
    const auto aProblems = CheckCard(card.aDurable, cardcheck::Expecting(aNew));
    ASSERT_TRUE(aProblems.empty()) << Joined(aProblems);
    ASSERT_EQ(card.aVisible, card.aDurable);
    ASSERT_NE(aOld, aNew);
    ASSERT_GT(cardcheck::ListCard(card.aDurable).intCount * 64 + 512, kCache);
  }

  for (const int intCut : aChanging) {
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
    SCOPED_TRACE(std::string(s.pName) + ", failing " + (lWrite ? "write " + std::to_string(k) : "sync " + std::to_string(k - intWrites)));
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
    const std::string strVisible = OldOrNew(card.aVisible, aOld, aAccepted);
    EXPECT_TRUE(strVisible.empty()) << "after the failure:\n" << strVisible;
    const std::string strDurable = OldOrNew(card.aDurable, aOld, aAccepted);
    EXPECT_TRUE(strDurable.empty()) << "after the failure and a power cut:\n" << strDurable;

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

TEST(ZeltoCrash, BulkReplaceThenAdd) {
  CutEverywhere({"bulk replace",
                 [](TZelto& z, TExpectedBytes& m) {
                   for (int k = 0; k < 4; ++k) ASSERT_TRUE(Add(z, m, 2, 0, "big" + std::to_string(k), Data(k, 24000), false));
                 },
                 [](TZelto& z, TExpectedBytes& m, TFakeMessages&) {
                   z.StartBulktransfer();
                   // Each new version fits the space the previous one freed.
                   for (int k = 0; k < 4; ++k) Add(z, m, 2, 0, "big" + std::to_string(k), Data(10 + k, 20000 + 100 * k), true);
                   for (int k = 0; k < 2; ++k) Add(z, m, 2, 0, "new" + std::to_string(k), Data(20 + k, 9000), false);
                   z.StopBulktransfer();
                 }});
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
    ASSERT_TRUE(Add(z, m, 3, 1, "disc" + std::to_string(k), cardobjects::MakeDisc(rng, intSectors, intLastUsed), false));
}

TEST(ZeltoCrash, SquashSeveralDiscs) {
  CutEverywhere({"squash", [](TZelto& z, TExpectedBytes& m) { AddDiscs(z, m, 4, 100, 30); },
                 [](TZelto& z, TExpectedBytes& m, TFakeMessages& rMessages) {
                   ConvertAll(z, m, rMessages, TDiscConversion::Squash);
                 }});
}

TEST(ZeltoCrash, ExpandSeveralDiscs) {
  CutEverywhere({"expand", [](TZelto& z, TExpectedBytes& m) { AddDiscs(z, m, 2, 40, 20); },
                 [](TZelto& z, TExpectedBytes& m, TFakeMessages& rMessages) {
                   ConvertAll(z, m, rMessages, TDiscConversion::Expand);
                 }});
}

TEST(ZeltoCrash, RenameAndDeleteBatchThenAdd) {
  CutEverywhere({"rename and delete",
                 [](TZelto& z, TExpectedBytes& m) {
                   for (int k = 0; k < 3; ++k) ASSERT_TRUE(Add(z, m, 2, 0, "gone" + std::to_string(k), Data(30 + k, 12000), false));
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
                 }});
}

}  // namespace
