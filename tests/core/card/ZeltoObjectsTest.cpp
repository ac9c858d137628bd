// The whole-object operations: reading an object out (in pieces or whole) and
// deleting, removing and purging, each on its main path and on each failure.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/card/ZeltoObjects.h"
#include "fakes/CardFixture.h"
#include "fakes/FakeProgress.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kMiB = 1024 * 1024;
const std::string kReadError = "Error - Could not read from device 'memcard'\nInput/output error";
const std::string kReadOnly =
    "Error - The card in 'memcard' was opened for reading only, so nothing was written to it.";

// The i / 251 term breaks the 256-byte period of i * 7. With seed 1, byte 0 is 1 and byte 256 is
// 2, so a sector or piece delivered twice or in the wrong place shows up in a comparison.
TBytes Pattern(std::size_t n, std::uint8_t intSeed) {
  TBytes a(n);
  for (std::size_t i = 0; i < n; ++i) a[i] = static_cast<std::uint8_t>(i * 7 + intSeed + i / 251);
  return a;
}

// A card with a small object and a large one (bigger than the cache and than one piece).
struct TObjectsCard {
  // The members below are initialised before this body runs, so both patterns are ready to be
  // added. The cache of 32768 bytes holds all of "small" but not "large", which makes the two take
  // different ways through the store. The flush puts both on the card, so that a test can reopen
  // it.
  TObjectsCard() : f(8 * kMiB, 32768) {
    TZelto& z = f.Formatted();
    Add(z, "small", aSmall);
    Add(z, "large", aLarge);
    EXPECT_TRUE(z.FlushMMCDevice(true));
  }
  // ASSERT_TRUE needs a function returning void and leaves only this one when it fails: the
  // calling test goes on.
  static void Add(TZelto& z, const std::string& strName, const TBytes& aData) {
    auto e = MakeEntry(3, 1, strName, static_cast<std::uint32_t>(aData.size()));
    ASSERT_TRUE(z.AddObjectToZelto(&e, aData.data(), false));
  }
  // Looks in the store the fixture holds now, so after a reopen it finds the new entry. It gives
  // null for an unknown name, and the tests dereference the result unchecked. Look an entry up
  // again after a change to the catalogue instead of keeping the pointer.
  PRZelto_CatalogueEntry Entry(const std::string& strName) const {
    for (const PRZelto_CatalogueEntry p : f.pZelto->aCatalogue())
      if (zelto::EntryName(*p) == strName) return p;
    return nullptr;
  }
  // Gives "main type:name" in catalogue order, such as "3:large", so one comparison covers type,
  // name and order.
  std::vector<std::string> Listing() const {
    std::vector<std::string> a;
    for (const PRZelto_CatalogueEntry p : f.pZelto->aCatalogue())
      a.push_back(std::to_string(p->intObjectMaintype) + ":" + zelto::EntryName(*p));
    return a;
  }

  TCardFixture f;
  TBytes aSmall = Pattern(3072, 1);  // whole sectors: the card keeps objects so
  TBytes aLarge = Pattern(3 * kMiB + 512, 2);
};

// Records what a read hands over. The sink captures this object by pointer, so the record must
// outlive it.
struct TSinkRecord {
  TBytes aBytes;
  std::vector<std::uint32_t> aPieces;
  int intRefuseAt = 0;  // the k-th piece is refused (0 = never)
  zelto::TObjectSink Sink() {
    return [this](const std::uint8_t* p, std::uint32_t n) {
      // The piece is counted before it may be refused, so a refused one appears in aPieces but not
      // in aBytes. As the count is at least 1 here, an intRefuseAt of 0 never matches.
      aPieces.push_back(n);
      if (static_cast<int>(aPieces.size()) == intRefuseAt) return false;
      aBytes.insert(aBytes.end(), p, p + n);
      return true;
    };
  }
};

TEST(ZeltoObjects, ReadObjectHandsOverEveryByteInPiecesWithProgress) {
  TObjectsCard c;
  TZelto& z = c.f.Open(TCardAccess::Read);
  TSinkRecord sink;
  TFakeProgress progress;
  const int intReadsBefore = c.f.pCard->intReads;
  EXPECT_EQ(zelto::TObjectRead::Done, zelto::ReadObject(z, *c.Entry("large"), sink.Sink(), progress, c.f.rMessages));
  EXPECT_EQ(c.aLarge, sink.aBytes);
  EXPECT_EQ((std::vector<std::uint32_t>{kMiB, kMiB, kMiB, 512}), sink.aPieces);
  // Each whole piece is one device read; the short tail comes through the cache.
  EXPECT_EQ(4, c.f.pCard->intReads - intReadsBefore);
  ASSERT_EQ(4u, progress.aValues.size());
  EXPECT_FLOAT_EQ(0.0f, progress.aValues[0]);
  // Progress is told before each piece, as the share already handed over: 0 before the first and
  // 3145728 of 3146240 bytes, about 99.98, before the tail. ReadObject reports neither a start nor
  // a finish; those are left to its caller.
  EXPECT_NEAR(100.0 * 3 * kMiB / (3 * kMiB + 512), progress.aValues[3], 1e-3);
  EXPECT_TRUE(progress.aStarts.empty());
  EXPECT_EQ(0, progress.intFinishes);
  EXPECT_TRUE(c.f.rMessages.aShown.empty());

  TSinkRecord small;
  EXPECT_EQ(zelto::TObjectRead::Done, zelto::ReadObject(z, *c.Entry("small"), small.Sink(), progress, c.f.rMessages));
  EXPECT_EQ(c.aSmall, small.aBytes);
}

TEST(ZeltoObjects, ReadObjectSeesBytesNotYetWritten) {
  TObjectsCard c;
  TZelto& z = c.f.Open();
  const TBytes aNew = Pattern(2 * kMiB + 512, 9);
  // No flush follows the add, so the read must also give the bytes still waiting in the store. The
  // object is far bigger than the cache, so these can't be all of it.
  TObjectsCard::Add(z, "new", aNew);
  TSinkRecord sink;
  TNoProgress progress;
  EXPECT_EQ(zelto::TObjectRead::Done, zelto::ReadObject(z, *c.Entry("new"), sink.Sink(), progress, c.f.rMessages));
  EXPECT_EQ(aNew, sink.aBytes);
}

TEST(ZeltoObjects, ReadObjectStopsAtTheFirstFailureAndSaysSoOnce) {
  struct TCase {
    const char* pName;
    int intFailReadAt;
    int intRefuseAt;
    int intCancelAt;
    zelto::TObjectRead result;
    // Pieces the sink accepted, which is also the length of the expected data in MiB.
    std::size_t intPiecesTaken;
    std::vector<std::string> aMessages;
  };
  const std::vector<TCase> aCases = {
      {"second read fails", 2, 0, 0, zelto::TObjectRead::NotRead, 1, {kReadError, "Could not read from Zelto."}},
      {"first read fails", 1, 0, 0, zelto::TObjectRead::NotRead, 0, {kReadError, "Could not read from Zelto."}},
      {"sink refuses the second piece", 0, 2, 0, zelto::TObjectRead::NotTaken, 1, {}},
      {"cancel after the first piece", 0, 0, 1, zelto::TObjectRead::Cancelled, 1, {}},
  };
  for (const TCase& t : aCases) {
    SCOPED_TRACE(t.pName);
    TObjectsCard c;
    TZelto& z = c.f.Open(TCardAccess::Read);
    c.f.rMessages.aShown.clear();
    const std::vector<std::uint8_t> aCardBefore = c.f.pCard->aVisible;
    // Opening has already read the card, so the counter starts again here and the device reads
    // counted below are those of ReadObject alone.
    c.f.pCard->intReads = 0;
    c.f.pCard->intFailReadAt = t.intFailReadAt;
    TSinkRecord sink;
    sink.intRefuseAt = t.intRefuseAt;
    TFakeProgress progress(t.intCancelAt);
    EXPECT_EQ(t.result, zelto::ReadObject(z, *c.Entry("large"), sink.Sink(), progress, c.f.rMessages));
    EXPECT_EQ(TBytes(c.aLarge.begin(), c.aLarge.begin() + t.intPiecesTaken * kMiB), sink.aBytes);
    // Nothing is read or handed on after the failure.
    EXPECT_EQ(static_cast<int>(std::max<std::size_t>(sink.aPieces.size(), t.intFailReadAt ? t.intFailReadAt : 0)),
              c.f.pCard->intReads);
    // A failed read leaves two texts, the device's reason and then the general one. A refusal by
    // the sink or a cancel adds none.
    EXPECT_EQ(t.aMessages, c.f.rMessages.Texts());
    EXPECT_EQ(aCardBefore, c.f.pCard->aVisible);
  }
}

TEST(ZeltoObjects, ReadObjectWholeReadsUpToTheCap) {
  TObjectsCard c;
  TZelto& z = c.f.Open(TCardAccess::Read);
  // Old contents show that the result replaces the vector and isn't appended to it.
  TBytes a{1, 2, 3};
  // The cap needn't be a whole number of sectors: 1000 of the 3072 bytes are returned. A cap above
  // the object's size gives the object's size, and a cap of 0 succeeds with an empty result.
  ASSERT_TRUE(zelto::ReadObjectWhole(z, *c.Entry("small"), 1000, a, c.f.rMessages));
  EXPECT_EQ(TBytes(c.aSmall.begin(), c.aSmall.begin() + 1000), a);
  ASSERT_TRUE(zelto::ReadObjectWhole(z, *c.Entry("large"), 4 * kMiB, a, c.f.rMessages));
  EXPECT_EQ(c.aLarge, a);
  ASSERT_TRUE(zelto::ReadObjectWhole(z, *c.Entry("small"), 0, a, c.f.rMessages));
  EXPECT_TRUE(a.empty());
  EXPECT_TRUE(c.f.rMessages.aShown.empty());
}

TEST(ZeltoObjects, ReadObjectWholeGivesNothingAfterAFailedRead) {
  for (const char* pName : {"small", "large"}) {
    SCOPED_TRACE(pName);
    TObjectsCard c;
    TZelto& z = c.f.Open(TCardAccess::Read);
    c.f.rMessages.aShown.clear();
    // Makes the very next device operation fail, whatever number the open has used up. The vector
    // must then come back empty, so a caller can't mistake old or partial bytes for the object.
    c.f.pCard->intFailAnyAt = c.f.pCard->intOps + 1;
    TBytes a{1, 2, 3};
    EXPECT_FALSE(zelto::ReadObjectWhole(z, *c.Entry(pName), 4 * kMiB, a, c.f.rMessages));
    EXPECT_TRUE(a.empty());
    EXPECT_EQ((std::vector<std::string>{kReadError, "Could not read from Zelto."}), c.f.rMessages.Texts());
  }
}

TEST(ZeltoObjects, MoveAndRemoveChangeTheCatalogueOnly) {
  TObjectsCard c;
  TZelto& z = c.f.Open();
  const std::uint32_t intAddress = c.Entry("small")->intMMCAddress;
  ASSERT_TRUE(zelto::MoveObjectToDeleted(z, c.Entry("small")));
  // Deleting only sets the main type to 0. The entry now sorts first, while its data keeps its
  // address.
  EXPECT_EQ((std::vector<std::string>{"0:small", "3:large"}), c.Listing());
  EXPECT_EQ(intAddress, c.Entry("small")->intMMCAddress);
  ASSERT_TRUE(zelto::RemoveObject(z, c.Entry("large")));
  EXPECT_EQ((std::vector<std::string>{"0:small"}), c.Listing());
  ASSERT_TRUE(z.FlushMMCDevice(true));
  // Reopening makes Listing show what the flush left on the card, not what the earlier store
  // remembered.
  c.f.Open(TCardAccess::Read);
  EXPECT_EQ((std::vector<std::string>{"0:small"}), c.Listing());
  EXPECT_TRUE(c.f.rMessages.aShown.empty());
}

TEST(ZeltoObjects, PurgeRemovesEveryDeletedObjectAndNothingElse) {
  TObjectsCard c;
  TZelto& z = c.f.Open();
  TObjectsCard::Add(z, "third", Pattern(512, 3));
  // Two deleted objects sort next to each other at main type 0, so a purge that skipped the entry
  // after each removal would leave one behind.
  ASSERT_TRUE(zelto::MoveObjectToDeleted(z, c.Entry("small")));
  ASSERT_TRUE(zelto::MoveObjectToDeleted(z, c.Entry("third")));
  ASSERT_TRUE(zelto::RemoveDeletedObjects(z));
  EXPECT_EQ((std::vector<std::string>{"3:large"}), c.Listing());
  EXPECT_TRUE(zelto::RemoveDeletedObjects(z));  // none left: nothing to do
  EXPECT_TRUE(c.f.rMessages.aShown.empty());
}

// A store that may not write refuses each change once and changes nothing.
TEST(ZeltoObjects, ChangesOnACardThatMayNotBeWrittenAreRefusedOnce) {
  struct TCase {
    const char* pName;
    std::function<bool(TZelto&, TObjectsCard&)> fnChange;
  };
  const std::vector<TCase> aCases = {
      {"move", [](TZelto& z, TObjectsCard& c) { return zelto::MoveObjectToDeleted(z, c.Entry("large")); }},
      {"remove", [](TZelto& z, TObjectsCard& c) { return zelto::RemoveObject(z, c.Entry("large")); }},
      {"purge", [](TZelto& z, TObjectsCard&) { return zelto::RemoveDeletedObjects(z); }},
  };
  for (const TCase& t : aCases) {
    SCOPED_TRACE(t.pName);
    TObjectsCard c;
    TZelto& zWrite = c.f.Open();
    // The purge needs deleted objects to be refused at all, since with none it returns true. Two
    // of them also show that the refusal is told once and not for each object. The flush must come
    // before the reopen, so that the read-only store finds them on the card.
    TObjectsCard::Add(zWrite, "third", Pattern(512, 3));
    ASSERT_TRUE(zelto::MoveObjectToDeleted(zWrite, c.Entry("small")));
    ASSERT_TRUE(zelto::MoveObjectToDeleted(zWrite, c.Entry("third")));
    ASSERT_TRUE(zWrite.FlushMMCDevice(true));
    TZelto& z = c.f.Open(TCardAccess::Read);
    const std::vector<std::string> aBefore = c.Listing();
    c.f.rMessages.aShown.clear();
    EXPECT_FALSE(t.fnChange(z, c));
    EXPECT_EQ(aBefore, c.Listing());
    EXPECT_FALSE(z.lAnyBytesUnwritten());
    EXPECT_EQ(std::vector<std::string>{kReadOnly}, c.f.rMessages.Texts());
  }
}

// With the object header rewritten on a move, a failed read of it changes nothing.
TEST(ZeltoObjects, MoveThatCannotRewriteTheHeaderChangesNothing) {
  TObjectsCard c;
  c.f.rSettings.lPropertyRewriteObjectHeader = true;
  TZelto& z = c.f.Open();
  const std::vector<std::uint8_t> aCardBefore = c.f.pCard->aVisible;
  const std::vector<std::string> aBefore = c.Listing();
  c.f.rMessages.aShown.clear();
  // The read of the object's header is the next device operation, so the move fails before it has
  // changed the entry.
  c.f.pCard->intFailAnyAt = c.f.pCard->intOps + 1;
  EXPECT_FALSE(zelto::MoveObjectToDeleted(z, c.Entry("large")));
  EXPECT_EQ(aBefore, c.Listing());
  EXPECT_EQ(std::vector<std::string>{kReadError}, c.f.rMessages.Texts());
  // With the fault lifted the flush could write, so an unchanged card proves that the failed move
  // left nothing pending.
  c.f.pCard->intFailAnyAt = 0;
  ASSERT_TRUE(z.FlushMMCDevice(true));
  EXPECT_EQ(aCardBefore, c.f.pCard->aVisible);
}

}  // namespace
