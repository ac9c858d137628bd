// Damaged and unreadable cards: what loads, what is marked, and that nothing is
// written to them.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "fakes/CardFixture.h"

namespace {

// Checks how a store treats a card that is damaged, unreadable or opened for reading only. Each
// test lets Prepare build an intact card and close its store, then alters the card image, the
// reported length, the failure counter or the access mode, and opens a new store on the same card.
// The tests compare the resulting state and the exact message texts, and most go on to try reads
// or writes. Messages pile up in the fixture, so a test clears them before it checks those of a
// later step.
constexpr std::size_t kCard = 1024 * 1024;
// Upper end of the object space on a full-size card: 1048576 - 8192 = 1040384. Objects are placed
// downwards from here, so "a" starts at 1036288 and "b" at 1032192.
constexpr std::uint32_t kTop = kCard - 8192;

// A durable card with objects "a" (top) and "b" below it, 4096 bytes each.
void Prepare(TCardFixture& f) {
  TZelto& z = f.Formatted();
  for (const char* p : {"a", "b"}) {
    auto e = MakeEntry(2, 0, p, 4096);
    // Each object is filled with its own letter, so a read shows whose bytes came back.
    const std::vector<std::uint8_t> data(4096, static_cast<std::uint8_t>(p[0]));
    ASSERT_TRUE(z.AddObjectToZelto(&e, data.data(), false));
  }
  ASSERT_TRUE(z.FlushMMCDevice(true));
  // The store is closed here because the tests change the card image behind its back and then open
  // a new one.
  f.pZelto.reset();
}

// Returns a copy of catalogue slot k. Slots are 64 bytes each and start at offset 512, so slot 1
// is at 576. A changed copy reaches the card only through PutEntry.
TRZelto_CatalogueEntry EntryOnCard(const TCardFixture& f, int k) {
  TRZelto_CatalogueEntry r;
  std::memcpy(&r, f.pCard->aVisible.data() + 512 + 64 * k, 64);
  return r;
}

void PutEntry(TCardFixture& f, int k, const TRZelto_CatalogueEntry& r) {
  std::memcpy(f.pCard->aVisible.data() + 512 + 64 * k, &r, 64);
  // Both images get the change, so the damage counts as already durable and not as a pending
  // write.
  f.pCard->aDurable = f.pCard->aVisible;
}

std::string Damage(const TZelto& z, const char* pName) {
  for (auto p : z.aCatalogue())
    if (zelto::EntryName(*p) == pName) return z.strEntryDamage(p);
  // An entry that was dropped from the catalogue must not pass for one without damage.
  return "(missing)";
}

struct TDamageCase {
  const char* pName;
  std::function<void(TCardFixture&)> fnDamage;
  // The warning names the first damaged entry and only counts the others, so it differs from the
  // texts per entry.
  std::string strDamageOfA, strDamageOfB, strWarning;
};

TEST(ZeltoDamage, DamagedEntriesLoadMarkedAndTheCardIsNeverWritten) {
  // Entry 0 is "a" (names sort a before b), at the top of the card.
  const TDamageCase aCases[] = {
      {"entry inside the catalogue area",
       [](TCardFixture& f) {
         auto a = EntryOnCard(f, 0);
         // The two entries in use end at 640, yet 1024 still counts as catalogue area: the area is
         // larger than the slots in use.
         a.intMMCAddress = 1024;
         PutEntry(f, 0, a);
       },
       "lies inside the catalogue area", "",
       "Warning - The card in 'memcard' is damaged: entry 0 (\"a\") lies inside the catalogue area.\n"
       "Intact objects can be read, saved and backed up, but nothing will be written to the card. "
       "Back up the objects that can still be read."},
      {"card shorter than its catalogue says (a truncated image)",
       [](TCardFixture& f) { f.pCard->intReportedLength = kCard - 4096; }, "ends beyond the usable size of the card",
       "",
       "Warning - The card in 'memcard' is damaged: entry 0 (\"a\") ends beyond the usable size of the card.\n"
       "Intact objects can be read, saved and backed up, but nothing will be written to the card. "
       "Back up the objects that can still be read."},
      {"two entries overlapping",
       [](TCardFixture& f) {
         auto b = EntryOnCard(f, 1);
         // "b" moves to 1034240 and now ends at 1038336, which is 2048 bytes into "a". Both
         // entries are marked, since neither can be told to be the right one.
         b.intMMCAddress += 2048;
         PutEntry(f, 1, b);
       },
       "overlaps \"b\"", "overlaps \"a\"",
       "Warning - The card in 'memcard' is damaged: entry 0 (\"a\") overlaps \"b\" (and 1 more damaged entry).\n"
       "Intact objects can be read, saved and backed up, but nothing will be written to the card. "
       "Back up the objects that can still be read."},
  };
  for (const TDamageCase& c : aCases) {
    SCOPED_TRACE(c.pName);
    TCardFixture f(kCard, 16384);
    Prepare(f);
    c.fnDamage(f);
    const auto aBefore = f.pCard->aVisible;
    // The write count is kept besides the bytes because a write of identical data would leave the
    // image unchanged.
    const int intWritesBefore = f.pCard->intWrites;

    TZelto& z = f.Open();
    ASSERT_EQ(TCardState::Zelto, z.CardState());
    ASSERT_TRUE(z.lValidZelto());
    EXPECT_TRUE(z.lCardDamaged());
    // Damaged entries stay in the list, so that whatever is still readable can be reached.
    EXPECT_EQ(2u, z.aCatalogue().size());
    EXPECT_EQ(c.strDamageOfA, Damage(z, "a"));
    EXPECT_EQ(c.strDamageOfB, Damage(z, "b"));
    EXPECT_EQ(std::vector<std::string>{c.strWarning}, f.rMessages.Texts());
    EXPECT_FALSE(z.lFormatAllowed());

    // Every write is refused with the one message, and nothing reaches the card,
    // not even the free pointer when the store is closed.
    const std::string strSummary = z.strDamageSummary();
    const std::string strRefusal = "Error - The card in 'memcard' is damaged: " + strSummary +
                                   ".\nNothing was written to it. Back up the objects that can still be read.";
    const std::vector<std::function<bool()>> aWrites = {
        [&] {
          auto e = MakeEntry(2, 0, "new", 512);
          const std::vector<std::uint8_t> d(512, 1);
          return z.AddObjectToZelto(&e, d.data(), false);
        },
        [&] {
          TRZelto_CatalogueEntry r = *z.aCatalogue()[1];
          zelto::SetEntryName(r, "renamed");
          return z.UpdateCatEntry(z.aCatalogue()[1], &r);
        },
        [&] { return z.DeleteCatEntry(z.aCatalogue()[1]); },
        [&] { return z.FormatMMC(); },
    };
    for (std::size_t i = 0; i < aWrites.size(); ++i) {
      // Without this, the refusals of earlier writes would still be listed and the comparison with
      // a single message would fail.
      f.rMessages.aShown.clear();
      EXPECT_FALSE(aWrites[i]()) << "write " << i;
      EXPECT_EQ(std::vector<std::string>{strRefusal}, f.rMessages.Texts()) << "write " << i;
    }
    EXPECT_FALSE(z.lAnyBytesUnwritten());
    f.pZelto.reset();
    EXPECT_EQ(intWritesBefore, f.pCard->intWrites);
    EXPECT_EQ(aBefore, f.pCard->aVisible);
  }
}

TEST(ZeltoDamage, ADamagedEntryIsReadableOnlyAsFarAsTheCardHoldsIt) {
  TCardFixture f(kCard, 16384);
  Prepare(f);
  f.pCard->intReportedLength = kCard - 2048;  // a card copied to a slightly smaller one
  TZelto& z = f.Open();
  const TRZelto_CatalogueEntry& a = *z.aCatalogue()[0];
  const TRZelto_CatalogueEntry& b = *z.aCatalogue()[1];
  ASSERT_EQ("a", zelto::EntryName(a));
  EXPECT_EQ(kTop - 4096, a.intMMCAddress);
  // The usable end is now 1046528 - 8192 = 1038336, and "a" starts at 1036288, which leaves 2048
  // of its 4096 bytes. "b" ends at 1036288 and stays whole.
  EXPECT_EQ(2048u, z.intReadableBytes(a));  // the safety zone moved down by 2048 bytes
  EXPECT_EQ(4096u, z.intReadableBytes(b));
  std::vector<std::uint8_t> aRead(2048);
  ASSERT_TRUE(z.ReadMMC(aRead.data(), a.intMMCAddress, 2048));
  EXPECT_EQ(std::vector<std::uint8_t>(2048, 'a'), aRead);
}

TEST(ZeltoDamage, ACountAbove65535IsRefusedWholeButMayBeFormatted) {
  TCardFixture f(kCard);
  Prepare(f);
  // The smallest count that is refused. Its low 16 bits are zero, so code that cut it to 16 bits
  // would see an empty catalogue instead of a damaged one.
  const std::uint32_t intCount = 65536;
  std::memcpy(f.pCard->aVisible.data() + 16, &intCount, 4);
  TZelto& z = f.Open();
  EXPECT_EQ(TCardState::DamagedCatalogue, z.CardState());
  EXPECT_FALSE(z.lValidZelto());
  EXPECT_TRUE(z.aCatalogue().empty());
  EXPECT_EQ(std::vector<std::string>{"Error - The catalogue of the card in 'memcard' is damaged: it announces 65536 "
                                     "entries, more than 65535, so none of its entries can be trusted.\n"
                                     "The card was not loaded."},
            f.rMessages.Texts());
  // Nothing can be read from it, so a format is not held back.
  EXPECT_TRUE(z.lFormatAllowed());
  f.rMessages.aShown.clear();
  EXPECT_TRUE(z.FormatMMC());
  EXPECT_TRUE(f.rMessages.aShown.empty());
  // The same store object becomes usable after the format, without being opened again.
  EXPECT_EQ(TCardState::Zelto, z.CardState());
  EXPECT_TRUE(z.aCatalogue().empty());
}

TEST(ZeltoDamage, AFailedReadLeavesTheCardUnreadableNotUnformatted) {
  for (const int intFailingRead : {1, 2}) {  // the header, then the catalogue
    SCOPED_TRACE(intFailingRead);
    TCardFixture f(kCard, 16384);
    Prepare(f);
    const auto aBefore = f.pCard->aVisible;
    // The counter is absolute and Prepare may already have used reads, so the failing read is set
    // relative to the current count.
    f.pCard->intFailReadAt = f.pCard->intReads + intFailingRead;
    TZelto& z = f.Open();
    EXPECT_EQ(TCardState::Unreadable, z.CardState());
    EXPECT_TRUE(z.lUnreadable());
    // The device itself opened, so only the card's contents are unknown.
    EXPECT_TRUE(z.lValidDevice());
    EXPECT_FALSE(z.lValidZelto());
    EXPECT_FALSE(z.lFormatAllowed());
    EXPECT_EQ(std::vector<std::string>{"Error - Could not read from device 'memcard'\nInput/output error"},
              f.rMessages.Texts());
    f.rMessages.aShown.clear();
    // Unlike a card with an impossible count, this one may hold intact objects behind a failed
    // read, so a format is refused.
    EXPECT_FALSE(z.FormatMMC());
    EXPECT_EQ(
        std::vector<std::string>{"Error - The card in 'memcard' could not be read, so nothing was written to it."},
        f.rMessages.Texts());
    f.pZelto.reset();
    EXPECT_EQ(aBefore, f.pCard->aVisible);
  }
}

TEST(ZeltoDamage, ACardOpenedForReadingIsNeverWritten) {
  TCardFixture f(kCard);
  Prepare(f);
  // The store is built by hand here so that read access can be passed to Initialize.
  f.pZelto = std::make_unique<TZelto>(f.rSettings, f.rMessages, MemoryDeviceFactory(f.pCard));
  ASSERT_TRUE(f.pZelto->Initialize(f.intCacheSize, "memcard", TCardAccess::Read));
  TZelto& z = *f.pZelto;
  // The card is intact, so the refusal comes from the access mode alone.
  EXPECT_FALSE(z.DeleteCatEntry(z.aCatalogue()[0]));
  EXPECT_EQ(std::vector<std::string>{"Error - The card in 'memcard' was opened for reading only, so nothing was "
                                     "written to it."},
            f.rMessages.Texts());
  // The refused delete must not remove the entry from the list in memory either.
  EXPECT_EQ(2u, z.aCatalogue().size());
}

}  // namespace
