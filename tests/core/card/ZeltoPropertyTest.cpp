// Seeded random runs of card changes on a small, nearly full card whose catalogue
// is larger than the cache window. Each step is a run of one to four changes that
// ends in a flush. Before every device write and sync the card (what a kill or a
// power cut at that instant leaves) must hold a catalogue the store has held since
// the last flush: that flush's, or one between two changes (the store flushes
// early when only the space freed in the run would make room), or, inside a
// conversion of several discs, one with some of them converted; each with its
// objects' bytes. After the flush it must hold the store's catalogue exactly.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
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
constexpr int kSteps = 220;
constexpr int kTinyObjects = 300;  // 512 + 64 * 300 bytes of catalogue: more than one window

class TPropertyRun {
 public:
  explicit TPropertyRun(std::uint32_t intSeed) : rng(intSeed), f(kCardSize, kCache) {}

  void Run() {
    Populate();
    if (::testing::Test::HasFailure()) return;
    f.pCard->fnBeforeChange = [this] { CheckMoment(); };
    for (int intStep = 0; intStep < kSteps && !::testing::Test::HasFailure(); ++intStep) {
      SCOPED_TRACE("step " + std::to_string(intStep));
      const int intChanges = 1 + static_cast<int>(rng() % 4);
      for (int i = 0; i < intChanges && !::testing::Test::HasFailure(); ++i) {
        Change();
        aSinceFlush.push_back(aModel);
      }
      FlushAndCheck();
    }
    f.pCard->fnBeforeChange = nullptr;
    if (::testing::Test::HasFailure()) return;
    EXPECT_GT(intRefusals, 0) << "the card never filled up";
    EXPECT_GT(intConverted, 0);
  }

 private:
  TZelto& Z() { return *f.pZelto; }

  std::string NewName() { return "o" + std::to_string(intNextName++); }

  void Populate() {
    f.rSettings.lPropertyReuseDeletedSpace = false;
    TZelto& z = f.Formatted();
    for (int k = 0; k < kTinyObjects; ++k) AddNew(2, 0, cardobjects::RandomBytes(rng, 1 + rng() % 512), false);
    for (int k = 0; k < 3; ++k) AddNew(3, 1, cardobjects::MakeDisc(rng, 40, 12), false);
    ASSERT_EQ(static_cast<std::size_t>(kTinyObjects + 3), z.aCatalogue().size());
    FlushAndCheck();
  }

  bool AddNew(std::uint8_t intMain, std::uint8_t intSub, const TBytes& aData, bool lOverwrite) {
    auto e = MakeEntry(intMain, intSub, NewName(), static_cast<std::uint32_t>(aData.size()));
    if (!Z().AddObjectToZelto(&e, aData.data(), lOverwrite)) {
      ++intRefusals;
      return false;
    }
    aModel[zelto::EntryName(e)] = cardobjects::Stored(aData);
    return true;
  }

  // A random catalogued entry that passes the filter, or null.
  template <typename TFilter>
  PRZelto_CatalogueEntry Pick(TFilter fnWanted) {
    std::vector<PRZelto_CatalogueEntry> a;
    for (auto p : Z().aCatalogue())
      if (fnWanted(*p)) a.push_back(p);
    return a.empty() ? nullptr : a[rng() % a.size()];
  }

  TBytes NewData(std::uint8_t intMain, std::uint8_t intSub) {
    if (intMain == 3 && intSub == 1) {
      const auto intSectors = static_cast<std::uint16_t>(8 + rng() % 120);
      return cardobjects::MakeDisc(rng, intSectors, static_cast<std::uint16_t>(2 + rng() % (intSectors - 2)));
    }
    const std::size_t n = rng() % 3 == 0 ? 2048 + rng() % 40000 : 1 + rng() % 1500;
    return cardobjects::RandomBytes(rng, n);
  }

  void Change() {
    f.rSettings.lPropertyReuseDeletedSpace = rng() % 3 != 0;
    f.rSettings.lPropertyRewriteObjectHeader = rng() % 2 == 0;
    const auto IsLive = [](const TRZelto_CatalogueEntry& e) { return e.intObjectMaintype != zelto::kTypeDeleted; };
    switch (rng() % 20) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 4: {  // a new object
        static constexpr std::pair<std::uint8_t, std::uint8_t> aKinds[] = {{2, 0}, {1, 5}, {3, 1}, {3, 1}, {3, 3}};
        const auto [intMain, intSub] = aKinds[rng() % std::size(aKinds)];
        AddNew(intMain, intSub, NewData(intMain, intSub), rng() % 2 == 0);
        break;
      }
      case 5:
      case 6:
      case 7: {  // new content for an object, by name, perhaps in other letter case
        const PRZelto_CatalogueEntry p = Pick(IsLive);
        if (!p) break;
        const std::string strOld = zelto::EntryName(*p);
        std::string strName = strOld;
        if (rng() % 2)
          std::transform(strName.begin(), strName.end(), strName.begin(),
                         [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        const TBytes aData = NewData(p->intObjectMaintype, p->intObjectSubtype);
        auto e =
            MakeEntry(p->intObjectMaintype, p->intObjectSubtype, strName, static_cast<std::uint32_t>(aData.size()));
        if (!Z().AddObjectToZelto(&e, aData.data(), true)) {
          ++intRefusals;
          break;
        }
        aModel.erase(strOld);
        aModel[strName] = cardobjects::Stored(aData);
        break;
      }
      case 8:
      case 9: {  // rename
        const PRZelto_CatalogueEntry p = Pick(IsLive);
        if (!p) break;
        const std::string strOld = zelto::EntryName(*p);
        TRZelto_CatalogueEntry r = *p;
        zelto::SetEntryName(r, NewName());
        if (!Z().UpdateCatEntry(p, &r)) {
          ExpectNoRoomForTheJournal();
          break;
        }
        aModel[zelto::EntryName(r)] = aModel[strOld];
        aModel.erase(strOld);
        break;
      }
      case 10:
      case 11: {  // into "Deleted objects"
        const PRZelto_CatalogueEntry p = Pick(IsLive);
        if (!p) break;
        TRZelto_CatalogueEntry r = *p;
        r.intObjectMaintype = zelto::kTypeDeleted;
        if (!Z().UpdateCatEntry(p, &r)) ExpectNoRoomForTheJournal();
        break;
      }
      case 12:
      case 13: {  // for good
        const PRZelto_CatalogueEntry p = Pick([](const TRZelto_CatalogueEntry&) { return true; });
        if (!p) break;
        const std::string strName = zelto::EntryName(*p);
        if (!Z().DeleteCatEntry(p)) {
          ExpectNoRoomForTheJournal();
          break;
        }
        aModel.erase(strName);
        break;
      }
      case 14: {  // purge
        std::vector<PRZelto_CatalogueEntry> a;
        for (auto p : Z().aCatalogue())
          if (p->intObjectMaintype == zelto::kTypeDeleted) a.push_back(p);
        for (auto p : a) {
          const std::string strName = zelto::EntryName(*p);
          if (!Z().DeleteCatEntry(p)) {
            ExpectNoRoomForTheJournal();
            break;
          }
          aModel.erase(strName);
        }
        break;
      }
      case 15:
      case 16:
      case 17:
        Convert(rng() % 2 ? TDiscConversion::Squash : TDiscConversion::Expand);
        break;
      default:
        FillGap();
        break;
    }
  }

  // A change refused on a card too full for the catalogue's journal, and only that.
  void ExpectNoRoomForTheJournal() {
    ASSERT_FALSE(f.rMessages.aShown.empty());
    EXPECT_EQ(f.rMessages.aShown.back().strText.rfind("Error - The card in 'memcard' is too full to change its catalogue "
                                                      "safely",
                                                      0),
              0u);
    ++intRefusals;
  }

  void Convert(TDiscConversion conversion) {
    std::vector<PRZelto_CatalogueEntry> aSelection;
    const int intWanted = 1 + static_cast<int>(rng() % 3);
    for (int i = 0; i < intWanted; ++i) {
      const PRZelto_CatalogueEntry p = Pick([](const TRZelto_CatalogueEntry& e) { return zelto::IsDFSImage(e); });
      if (p && std::find(aSelection.begin(), aSelection.end(), p) == aSelection.end()) aSelection.push_back(p);
    }
    if (aSelection.empty()) return;
    std::vector<TBytes> aAfter;
    for (auto p : aSelection) aAfter.push_back(cardobjects::Converted(aModel[zelto::EntryName(*p)], conversion));
    // The store may flush between two discs, so any of them may be converted already.
    for (unsigned intSubset = 1; intSubset < (1u << aSelection.size()); ++intSubset) {
      TExpectedBytes aPart = aModel;
      for (std::size_t i = 0; i < aSelection.size(); ++i)
        if (intSubset >> i & 1) aPart[zelto::EntryName(*aSelection[i])] = aAfter[i];
      aSinceFlush.push_back(std::move(aPart));
    }
    TFakeProgress progress;
    const TRDiscConversionRun r = ConvertDiscObjects(Z(), aSelection, conversion, progress, f.rMessages);
    for (std::size_t i = 0; i < aSelection.size(); ++i) {
      if (r.aOutcomes[i] == TDiscConversionOutcome::Converted) {
        aModel[zelto::EntryName(*aSelection[i])] = aAfter[i];
        ++intConverted;
      } else if (r.aOutcomes[i] == TDiscConversionOutcome::NoRoom) {
        ++intRefusals;
      }
    }
  }

  // An object that fills the space between the catalogue (one entry longer) and the
  // lowest object, so that the next added entry has to be refused.
  void FillGap() {
    f.rSettings.lPropertyReuseDeletedSpace = false;
    const std::int64_t intCatalogueEnd = (512 + 64 * (std::int64_t(Z().aCatalogue().size()) + 1) + 511) / 512 * 512;
    const std::int64_t intRoom = std::int64_t{Z().intFreePointer()} - intCatalogueEnd - 512;
    if (intRoom <= 0 || intRoom > 300000) return;
    AddNew(2, 0, cardobjects::RandomBytes(rng, static_cast<std::size_t>(intRoom)), false);
  }

  // The card as a kill (visible bytes) or a power cut (durable bytes) now would leave it.
  void CheckMoment() {
    if (lMomentFailed) return;
    const std::string strVisible = OldOrNew(f.pCard->aVisible);
    const std::string strDurable = f.pCard->intSyncs != intDurableChecked ? OldOrNew(f.pCard->aDurable) : "";
    intDurableChecked = f.pCard->intSyncs;
    if (!strVisible.empty() || !strDurable.empty()) {
      lMomentFailed = true;
      ADD_FAILURE() << "before device operation " << f.pCard->intOps + 1 << ":\n"
                    << (strVisible.empty() ? "" : "killed now:\n" + strVisible)
                    << (strDurable.empty() ? "" : "power cut now:\n" + strDurable);
    }
  }

  std::string OldOrNew(const std::vector<std::uint8_t>& aCard) const {
    for (const TExpectedBytes& aHeld : aSinceFlush)
      if (CheckCard(aCard, cardcheck::Expecting(aHeld)).empty()) return "";
    if (CheckCard(aCard, cardcheck::Expecting(aModel)).empty()) return "";
    return "as the last flush left it:\n" + Joined(CheckCard(aCard, cardcheck::Expecting(aSinceFlush.front()))) +
           "as the store holds it now:\n" + Joined(CheckCard(aCard, cardcheck::Expecting(aModel)));
  }

  void FlushAndCheck() {
    ASSERT_TRUE(Z().FlushMMCDevice(true)) << Joined(f.rMessages.Texts());
    ASSERT_EQ(f.pCard->aVisible, f.pCard->aDurable) << "the flush left writes unsynced";
    const auto aProblems = CheckCard(f.pCard->aDurable, cardcheck::Expecting(aModel));
    ASSERT_TRUE(aProblems.empty()) << Joined(aProblems);
    ASSERT_EQ(cardobjects::StoreListing(Z()), cardobjects::CardListing(f.pCard->aDurable));
    EXPECT_EQ(cardcheck::ListCard(f.pCard->aDurable).intFreePointer, Z().intFreePointer());
    aSinceFlush.assign(1, aModel);
    // A fresh store on the card lists the same.
    TCardFixture probe(0);
    probe.pCard->aVisible = f.pCard->aDurable;
    TZelto& zp = probe.Open();
    ASSERT_TRUE(zp.lValidZelto());
    ASSERT_EQ(cardobjects::StoreListing(Z()), cardobjects::StoreListing(zp));
  }

  std::mt19937 rng;
  TCardFixture f;
  TExpectedBytes aModel;  // what the store holds
  // What it held at the last flush and after each change since (and, during a
  // conversion, with any of its discs converted).
  std::vector<TExpectedBytes> aSinceFlush;
  int intNextName = 0;
  int intRefusals = 0;
  int intConverted = 0;
  int intDurableChecked = -1;
  bool lMomentFailed = false;
};

class ZeltoProperty : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(ZeltoProperty, EveryInstantLeavesTheOldOrTheNewCatalogue) { TPropertyRun(GetParam()).Run(); }

INSTANTIATE_TEST_SUITE_P(Seeds, ZeltoProperty, ::testing::Values(1u, 2u, 4u, 5u));

}  // namespace
