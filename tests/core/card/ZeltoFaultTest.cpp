// Every device operation of a change and its flush is made to fail in turn; the
// card must stay loadable, consistent, and complete after a retried flush.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "fakes/CardFixture.h"

namespace {

std::vector<std::string> Names(const TZelto& z) {
  std::vector<std::string> a;
  for (auto p : z.aCatalogue()) a.push_back(std::to_string(p->intObjectMaintype) + ":" + zelto::EntryName(*p));
  return a;
}

std::vector<std::uint8_t> WithoutFreeSpace(const TZelto& z, std::vector<std::uint8_t> aCard) {
  for (const auto& r : z.aFreespaceMap()) std::fill_n(aCard.begin() + r.intStartAddress, r.intLength, 0);
  return aCard;
}

struct TScenario {
  const char* pName;
  std::function<bool(TZelto&)> fnChange;
};

// Builds a card holding three objects, flushed and durable; cache smaller than the card.
void Prepare(TCardFixture& f) {
  TZelto& z = f.Formatted();
  for (const char* p : {"alpha", "beta", "gamma"}) {
    auto e = MakeEntry(3, 1, p, 70000);
    const std::vector<std::uint8_t> data(70000, static_cast<std::uint8_t>(p[0]));
    ASSERT_TRUE(z.AddObjectToZelto(&e, data.data(), false));
  }
  ASSERT_TRUE(z.FlushMMCDevice(true));
  f.pZelto.reset();
}

void RunEveryFailure(const TScenario& s) {
  // Count the operations of a clean run first.
  TCardFixture clean(2 * 1024 * 1024, 32768);
  Prepare(clean);
  TZelto& zc = clean.Open();
  const auto aOld = Names(zc);
  const int intBefore = clean.pCard->intOps;
  ASSERT_TRUE(s.fnChange(zc));
  ASSERT_TRUE(zc.FlushMMCDevice(true));
  const auto aNew = Names(zc);
  const auto aNewCard = clean.pCard->aDurable;
  const int intOpsNeeded = clean.pCard->intOps - intBefore;
  ASSERT_GE(intOpsNeeded, 2);

  for (int n = 1; n <= intOpsNeeded; ++n) {
    SCOPED_TRACE(std::string(s.pName) + ", failing device operation " + std::to_string(n));
    TCardFixture f(2 * 1024 * 1024, 32768);
    Prepare(f);
    TZelto& z = f.Open();
    f.pCard->intFailAnyAt = f.pCard->intOps + n;
    const bool lChanged = s.fnChange(z);
    const bool lFlushed = lChanged && z.FlushMMCDevice(true);
    EXPECT_FALSE(lFlushed);
    EXPECT_FALSE(f.rMessages.aShown.empty());
    if (lChanged) {
      EXPECT_TRUE(z.lAnyBytesUnwritten());
    }

    // What reached the card loads, and (one cache window) is the old or the new
    // catalogue; after a power cut as well.
    for (const auto* pBytes : {&f.pCard->aVisible, &f.pCard->aDurable}) {
      TCardFixture probe(0);
      probe.pCard->aVisible = *pBytes;
      TZelto& zp = probe.Open();
      EXPECT_TRUE(zp.lValidZelto());
      const auto aOnCard = Names(zp);
      EXPECT_TRUE(aOnCard == aOld || aOnCard == aNew);
    }
    const std::vector<std::string> aTexts = f.rMessages.Texts();
    const bool lSyncFailed = std::find(aTexts.begin(), aTexts.end(),
                                       "Error - Could not flush device 'memcard'\nInput/output error") != aTexts.end();
    if (lChanged && lSyncFailed) {
      // The card may have dropped what it had accepted: the retry writes nothing.
      const std::vector<std::uint8_t> aBefore = f.pCard->aVisible;
      f.pCard->intFailAnyAt = 0;
      EXPECT_FALSE(z.FlushMMCDevice(true));
      EXPECT_EQ(aBefore, f.pCard->aVisible);
    } else if (lChanged) {
      // The retry completes the change.
      EXPECT_TRUE(z.FlushMMCDevice(true));
      EXPECT_FALSE(z.lAnyBytesUnwritten());
      f.pZelto.reset();
      TZelto& z2 = f.Open();
      EXPECT_EQ(aNew, Names(z2));
      // Byte for byte, except free space: a retry may stage the catalogue elsewhere.
      EXPECT_EQ(WithoutFreeSpace(z2, aNewCard), WithoutFreeSpace(z2, f.pCard->aDurable));
    } else {
      f.pCard->intFailAnyAt = 0;
      EXPECT_EQ(aOld, Names(z));
    }
  }
}

TEST(ZeltoFaults, AddThenFlush) {
  RunEveryFailure({"add", [](TZelto& z) {
                     auto e = MakeEntry(3, 3, "delta", 50000);
                     const std::vector<std::uint8_t> data(50000, 'd');
                     return z.AddObjectToZelto(&e, data.data(), false);
                   }});
}

TEST(ZeltoFaults, RenameThenFlush) {
  RunEveryFailure({"rename", [](TZelto& z) {
                     PRZelto_CatalogueEntry p = z.aCatalogue()[1];
                     TRZelto_CatalogueEntry r = *p;
                     zelto::SetEntryName(r, "renamed");
                     return z.UpdateCatEntry(p, &r);
                   }});
}

TEST(ZeltoFaults, DeleteThenFlush) {
  RunEveryFailure({"delete", [](TZelto& z) { return z.DeleteCatEntry(z.aCatalogue()[0]); }});
}

TEST(ZeltoFaults, LargeCatalogueReachesTheCardBeforeItsHeader) {
  // 600 entries span several 16 KB windows.
  TCardFixture f(4 * 1024 * 1024, 16384);
  TZelto& z = f.Formatted();
  for (int k = 0; k < 600; ++k) {
    auto e = MakeEntry(2, 0, "t" + std::to_string(1000 + k), 1);
    const std::uint8_t b = 1;
    ASSERT_TRUE(z.AddObjectToZelto(&e, &b, false));
  }
  ASSERT_TRUE(z.FlushMMCDevice(true));
  const std::size_t intHeaderWrite = [&] {
    for (std::size_t i = f.pCard->aWriteLog.size(); i-- > 0;)
      if (f.pCard->aWriteLog[i].first == 0) return i;
    return std::size_t{0};
  }();
  // Every write of catalogue slots came before the last write of the header sector.
  for (std::size_t i = 0; i < f.pCard->aWriteLog.size(); ++i) {
    const auto [at, n] = f.pCard->aWriteLog[i];
    if (at > 0 && at < 512 + 64 * 600) {
      EXPECT_LT(i, intHeaderWrite);
    }
  }
  TZelto& z2 = f.Open();
  EXPECT_EQ(600u, z2.aCatalogue().size());
}

}  // namespace
