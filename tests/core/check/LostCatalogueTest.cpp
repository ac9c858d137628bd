// A catalogue that lost objects (a count too large or too small, a count of 0
// with the free pointer left low, a zeroed catalogue): repair keeps what header
// blocks confirm, the card is not written until the hidden objects are recovered
// or let go, and the marks the store leaves in header blocks bring deleted
// objects back as deleted.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/card/ZeltoObjects.h"
#include "core/check/CardCheck.h"
#include "core/check/CardRecover.h"
#include "core/check/CardRepair.h"
#include "core/check/CatalogueArea.h"
#include "fakes/CardFixture.h"
#include "fakes/FakeProgress.h"
#include "fakes/TempFolder.h"

namespace {

using TBytes = std::vector<std::uint8_t>;
using TNames = std::vector<std::string>;

class LostCatalogueTest : public ::testing::Test {
 public:
  TCardFixture f;
  TTempFolder rFolder;

  // Tools T00..T(n-1), each of intSize bytes of 0xEE (read as entries, they point past the card).
  void AddTools(int n, std::uint32_t intSize = 4096) {
    f.Formatted();
    for (int k = 0; k < n; ++k) {
      TRZelto_CatalogueEntry e = MakeEntry(2, 0, "T" + std::string(k < 10 ? "0" : "") + std::to_string(k), intSize);
      const TBytes a(intSize, 0xEE);
      ASSERT_TRUE(f.pZelto->AddObjectToZelto(&e, a.data(), false));
    }
    ASSERT_TRUE(f.pZelto->FlushMMCDevice());
  }
  TNames Names() const {
    TNames a;
    for (const PRZelto_CatalogueEntry p : f.pZelto->aCatalogue()) a.push_back(zelto::EntryName(*p));
    return a;
  }
  PRZelto_CatalogueEntry Find(const std::string& strName) const {
    for (const PRZelto_CatalogueEntry p : f.pZelto->aCatalogue())
      if (zelto::EntryName(*p) == strName) return p;
    return nullptr;
  }
  void Poke32(std::size_t intAt, std::uint32_t v) {
    f.pZelto.reset();
    for (auto* p : {&f.pCard->aVisible, &f.pCard->aDurable}) std::memcpy(p->data() + intAt, &v, 4);
  }
  std::uint32_t Peek32(std::size_t intAt) const {
    std::uint32_t v = 0;
    std::memcpy(&v, f.pCard->aVisible.data() + intAt, 4);
    return v;
  }
  std::string HeaderMark(const TRZelto_CatalogueEntry& e) const {
    const auto* p = reinterpret_cast<const char*>(f.pCard->aVisible.data()) + e.intMMCAddress - 512 + 8;
    return std::string(p, strnlen(p, 8));
  }
  bool AddOne(TZelto& z) {
    TRZelto_CatalogueEntry e = MakeEntry(2, 0, "NEWX", 1024);
    const TBytes a(1024, 0x11);
    return z.AddObjectToZelto(&e, a.data(), false);
  }
  TRRecovered Scan(TZelto& z) {
    TRRecovered r;
    TNoProgress rProgress;
    EXPECT_EQ(ScanForObjects(z, r, rProgress), TRecoverEnd::Done);
    return r;
  }
};

const char kLostText[] = "objects found by their header blocks are not in the catalogue; 'zelto recover' can bring them back.";

// A count far too large makes the catalogue area reach over the lowest objects,
// and its extra slots read as junk: the objects stay, the junk goes.
TEST_F(LostCatalogueTest, RepairOfACountTooLargeKeepsEveryConfirmedObjectAndDropsTheJunk) {
  AddTools(6, 300 * 1024);
  const TNames aBefore = Names();
  const std::uint32_t intLowest = Peek32(20);
  Poke32(16, (intLowest - 512) / 64 + 40);  // the slots reach past the two lowest header blocks
  TZelto& z = f.Open();
  ASSERT_TRUE(z.lCardDamaged());
  EXPECT_TRUE(z.aLostObjects().empty());
  const TRRepairPlan rPlan = PlanRepair(z);
  ASSERT_TRUE(rPlan.lPossible);
  ASSERT_TRUE(RunRepair(z, rPlan, zelto::FreeBackupPath(rFolder.Root()), f.rMessages));
  EXPECT_EQ(Names(), aBefore);
  EXPECT_EQ(Peek32(16), 6u);
  EXPECT_EQ(Peek32(20), intLowest);
  EXPECT_EQ(CheckCard(*f.pZelto).intErrors(), 0u);
}

struct TRLoss {
  const char* strCase;
  void (*fnDamage)(LostCatalogueTest&);
  std::size_t intLost;  // what the check counts
};

class LostCatalogueCases : public LostCatalogueTest, public ::testing::WithParamInterface<TRLoss> {};

TEST_P(LostCatalogueCases, TheCardIsNotWrittenUntilRecoveryBringsTheObjectsBack) {
  AddTools(12);
  const TNames aBefore = Names();
  GetParam().fnDamage(*this);
  TZelto& z = f.Open();
  EXPECT_FALSE(z.aLostObjects().empty());
  f.rMessages.aShown.clear();
  EXPECT_FALSE(AddOne(z));
  ASSERT_EQ(f.rMessages.Texts().size(), 1u);
  if (!z.lCardDamaged()) {  // a damaged card says that first
    EXPECT_EQ(f.rMessages.Texts()[0],
              "Error - " + std::to_string(z.aLostObjects().size()) +
                  " objects found by their header blocks on the card in 'memcard' are not in its catalogue, so nothing "
                  "was written to it.\nRecover them with the card check ('zelto recover'), or let them go ('zelto "
                  "recover --forget').");
  }
  EXPECT_FALSE(z.CheckWritable());
  EXPECT_FALSE(z.lFormatAllowed());
  // The check says so, and the repair offers no empty catalogue.
  const TRCheckReport rReport = CheckCard(z);
  const auto it = std::find_if(rReport.aFindings.begin(), rReport.aFindings.end(),
                               [](const TRCheckFinding& r) { return r.strKind == "lost-objects"; });
  ASSERT_NE(it, rReport.aFindings.end());
  EXPECT_EQ(it->severity, TFindingSeverity::Error);
  EXPECT_EQ(it->strMessage, std::to_string(GetParam().intLost) + " " + kLostText);
  const TRRepairPlan rPlan = PlanRepair(z);
  EXPECT_FALSE(rPlan.lPossible);
  EXPECT_FALSE(rPlan.lChanges());
  EXPECT_EQ(rPlan.intLostObjects, z.aLostObjects().size());

  // Recovery writes them back; then the card is sound and takes new objects.
  ASSERT_TRUE(RecoverInPlace(z, Scan(z), zelto::FreeBackupPath(rFolder.Root()), f.rMessages));
  EXPECT_EQ(Names(), aBefore);
  EXPECT_TRUE(f.pZelto->aLostObjects().empty());
  EXPECT_TRUE(AddOne(*f.pZelto));
}

INSTANTIATE_TEST_SUITE_P(
    Losses, LostCatalogueCases,
    ::testing::Values(TRLoss{"count_0_free_pointer_low", [](LostCatalogueTest& rTest) { rTest.Poke32(16, 0); }, 12},
                      TRLoss{"count_too_small_by_5", [](LostCatalogueTest& rTest) { rTest.Poke32(16, 7); }, 5},
                      TRLoss{"zeroed_catalogue",
                             [](LostCatalogueTest& rTest) {
                               rTest.Poke32(16, 12);  // the store let go of the card
                               for (auto* p : {&rTest.f.pCard->aVisible, &rTest.f.pCard->aDurable})
                                 std::fill(p->begin() + 512, p->begin() + 512 + 12 * 64, 0);
                             },
                             12}),
    [](const auto& r) { return std::string(r.param.strCase); });

TEST_F(LostCatalogueTest, ObjectsLetGoNoLongerHoldTheCard) {
  AddTools(4);
  Poke32(16, 0);
  TZelto& z = f.Open();
  ASSERT_EQ(z.aLostObjects().size(), 4u);
  ASSERT_TRUE(z.ForgetObjects(UnlistedObjects(z, Scan(z))));
  ASSERT_TRUE(z.FlushMMCDevice());
  EXPECT_EQ(Peek32(20), static_cast<std::uint32_t>(z.intTotalMMCSizeUsable() - 8192));
  TZelto& z2 = f.Open();
  EXPECT_TRUE(z2.aLostObjects().empty());
  EXPECT_TRUE(AddOne(z2));
  ASSERT_TRUE(z2.FlushMMCDevice());
  // Recovery knows they went: left out, not brought back.
  const TRRecovered r = Scan(z2);
  EXPECT_EQ(r.aEntries.size(), 1u);
  EXPECT_EQ(std::count_if(r.aLeftOut.begin(), r.aLeftOut.end(), [](const auto& n) { return n.strKind == "removed"; }),
            3);  // the fourth is NEWX's place now
}

// What the program itself does to a card never looks like a lost catalogue.
TEST_F(LostCatalogueTest, RemovingReplacingAndFormattingLeaveNoLostObjects) {
  AddTools(6);
  TZelto& z = f.Open();
  ASSERT_TRUE(zelto::RemoveObject(z, Find("T05")));  // the last entry: its slot stays behind the count
  ASSERT_TRUE(zelto::RemoveObject(z, Find("T00")));  // the highest object
  ASSERT_TRUE(zelto::MoveObjectToDeleted(z, Find("T02")));
  ASSERT_TRUE(zelto::RemoveDeletedObjects(z));
  TRZelto_CatalogueEntry e = MakeEntry(2, 0, "T03", 2048);
  const TBytes a(2048, 0x22);
  ASSERT_TRUE(z.AddObjectToZelto(&e, a.data(), true));  // replaces T03
  ASSERT_TRUE(z.FlushMMCDevice());
  EXPECT_TRUE(f.Open().aLostObjects().empty());
  EXPECT_EQ(Names(), (TNames{"T01", "T03", "T04"}));
  EXPECT_EQ(CheckCard(*f.pZelto).intErrors(), 0u);
  ASSERT_TRUE(f.pZelto->FormatMMC());
  EXPECT_TRUE(f.Open().aLostObjects().empty());
  EXPECT_TRUE(AddOne(*f.pZelto));
}

// The deletion is recorded in the object's header block (never read by the
// computer side), so recovery brings a deleted object back deleted.
TEST_F(LostCatalogueTest, ADeletedObjectComesBackDeletedAndAnUndeletedOneLive) {
  AddTools(3);
  TZelto& z = f.Open();
  ASSERT_FALSE(f.rSettings.lRewriteObjectHeader());
  ASSERT_TRUE(zelto::MoveObjectToDeleted(z, Find("T01")));
  ASSERT_TRUE(zelto::MoveObjectToDeleted(z, Find("T02")));
  TRZelto_CatalogueEntry rBack = *Find("T02");
  rBack.intObjectMaintype = zelto::kTypeTool;
  ASSERT_TRUE(z.UpdateCatEntry(Find("T02"), &rBack));  // undeleted
  ASSERT_TRUE(z.FlushMMCDevice());
  EXPECT_EQ(HeaderMark(*Find("T01")), "Deleted");
  EXPECT_EQ(HeaderMark(*Find("T02")), "");
  std::vector<TRZelto_CatalogueEntry> aBefore;
  for (const PRZelto_CatalogueEntry p : z.aCatalogue()) aBefore.push_back(*p);
  ASSERT_EQ(aBefore.front().intObjectMaintype, zelto::kTypeDeleted);

  ASSERT_TRUE(z.FormatMMC());
  TRRecovered r = Scan(f.Open());
  ASSERT_EQ(r.aEntries.size(), 3u);
  EXPECT_EQ(std::memcmp(r.aEntries.data(), aBefore.data(), 3 * sizeof aBefore[0]), 0);
  // Rows the user leaves out stay out, and the free pointer follows those kept.
  ExcludeEntries(*f.pZelto, r, {false, false, true});
  ASSERT_EQ(r.aEntries.size(), 2u);
  EXPECT_EQ(r.intFreePointer, zelto::FreePointerOf(r.aEntries, f.pZelto->intTotalMMCSizeUsable() - 8192));
  EXPECT_EQ(r.aLeftOut.back().strKind, "excluded");
  EXPECT_EQ(r.aLeftOut.back().strMessage.rfind("\"T02\" (header block at 0x", 0), 0u);
}

}  // namespace
