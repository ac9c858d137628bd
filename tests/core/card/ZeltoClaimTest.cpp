// The store claims its card while it lives: readers share it, a writer holds it
// alone, and a store that is refused says so and reads nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/card/Zelto.h"
#include "core/settings/Settings.h"
#include "fakes/FakeMessages.h"
#include "fakes/MemoryBlockDevice.h"

namespace {

const std::string kRefused =
    "Error - The card in 'memcard' is in use by another program, so it was not opened.\n"
    "Another program is reading or changing it.";

// Stores opened one after another on one memory card that enforces claims.
struct TClaimedCard {
  TClaimedCard() {
    pCard->lEnforceClaims = true;
    TZelto& rFirst = Open(TCardAccess::Write);
    EXPECT_TRUE(rFirst.FormatMMC());
    apStores.clear();
  }
  TZelto& Open(TCardAccess access) {
    apStores.push_back(std::make_unique<TZelto>(rSettings, rMessages, MemoryDeviceFactory(pCard)));
    lLastOpened = apStores.back()->Initialize(262144, "memcard", access);
    return *apStores.back();
  }

  std::shared_ptr<TMemoryCard> pCard = std::make_shared<TMemoryCard>(1024 * 1024);
  TZeltoExplorerSettings rSettings;
  TFakeMessages rMessages;
  std::vector<std::unique_ptr<TZelto>> apStores;
  bool lLastOpened = false;
};

struct TRClaimCase {
  const char* pName;
  TCardAccess first;
  TCardAccess second;
  bool lSecondOpens;
};

class ZeltoClaim : public ::testing::TestWithParam<TRClaimCase> {};

TEST_P(ZeltoClaim, SecondStoreOpensOrIsRefusedWithoutReadingTheCard) {
  const TRClaimCase& c = GetParam();
  TClaimedCard f;
  ASSERT_TRUE(f.Open(c.first).lValidZelto());
  const int intReadsBefore = f.pCard->intReads;
  TZelto& rSecond = f.Open(c.second);
  EXPECT_EQ(f.lLastOpened, c.lSecondOpens);
  if (c.lSecondOpens) {
    EXPECT_TRUE(rSecond.lValidZelto());
    EXPECT_EQ(f.rMessages.Texts(), std::vector<std::string>{});
  } else {
    EXPECT_EQ(rSecond.CardState(), TCardState::InUse);
    EXPECT_FALSE(rSecond.lValidDevice());
    EXPECT_FALSE(rSecond.lValidZelto());
    EXPECT_EQ(f.pCard->intReads, intReadsBefore);
    EXPECT_EQ(f.rMessages.Texts(), std::vector<std::string>{kRefused});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZeltoClaim,
    ::testing::Values(TRClaimCase{"WriterThenWriter", TCardAccess::Write, TCardAccess::Write, false},
                      TRClaimCase{"WriterThenReader", TCardAccess::Write, TCardAccess::Read, false},
                      TRClaimCase{"ReaderThenWriter", TCardAccess::Read, TCardAccess::Write, false},
                      TRClaimCase{"ReaderThenReader", TCardAccess::Read, TCardAccess::Read, true}),
    [](const ::testing::TestParamInfo<TRClaimCase>& rInfo) { return std::string(rInfo.param.pName); });

TEST(ZeltoClaimLifetime, ClaimEndsWithTheStoreAndARefusedStoreHoldsNothing) {
  TClaimedCard f;
  f.Open(TCardAccess::Write);
  f.Open(TCardAccess::Write);
  ASSERT_FALSE(f.lLastOpened);
  f.apStores.front().reset();
  EXPECT_EQ(f.pCard->intExclusiveClaims, 0);  // the refused store took nothing
  EXPECT_TRUE(f.Open(TCardAccess::Write).lValidZelto());
}

TEST(ZeltoClaimLifetime, ClaimThatCannotBeAskedForRefusesTheCard) {
  TClaimedCard f;
  f.pCard->lClaimFails = true;
  TZelto& rZelto = f.Open(TCardAccess::Read);
  EXPECT_FALSE(f.lLastOpened);
  EXPECT_FALSE(rZelto.lValidZelto());
  EXPECT_EQ(f.rMessages.Texts(),
            std::vector<std::string>{"Error - Could not claim the card in 'memcard'.\nOperation not supported"});
}

}  // namespace
