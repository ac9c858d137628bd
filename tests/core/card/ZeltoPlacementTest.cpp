#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "fakes/CardFixture.h"

namespace {

constexpr std::uint32_t kCard = 4 * 1024 * 1024;
constexpr std::uint32_t kTop = kCard - 8192;  // usable size minus the safety zone

PRZelto_CatalogueEntry Find(TZelto& z, const std::string& strName) {
  for (auto p : z.aCatalogue())
    if (zelto::EntryName(*p) == strName) return p;
  return nullptr;
}

TRZelto_CatalogueEntry Add(TZelto& z, const std::string& strName, std::uint32_t intSize, bool lOverwrite = false,
                           std::uint8_t intMain = 2) {
  auto e = MakeEntry(intMain, 0, strName, intSize);
  const std::vector<std::uint8_t> data(intSize, 0x5A);
  EXPECT_TRUE(z.AddObjectToZelto(&e, data.data(), lOverwrite)) << strName;
  return e;
}

TEST(ZeltoPlacement, FirstObjectHeaderBlockDataAndZeroFill) {
  TCardFixture f;
  f.rSettings.lPropertyReuseDeletedSpace = false;
  TZelto& z = f.Formatted();
  auto e = MakeEntry(3, 1, "Elite", 1000);
  e.reserved_2 = 0x12345678;
  std::vector<std::uint8_t> data(1000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 1);
  ASSERT_TRUE(z.AddObjectToZelto(&e, data.data(), false));

  const std::uint32_t P = kTop - 1536;
  EXPECT_EQ(P + 512, e.intMMCAddress);  // the caller learns the placement
  EXPECT_EQ(1024u, e.intSizeInBytes);
  EXPECT_TRUE(z.lAnyBytesUnwritten());
  EXPECT_EQ(P, z.intFreePointer());
  ASSERT_TRUE(z.FlushMMCDevice(true));
  EXPECT_FALSE(z.lAnyBytesUnwritten());

  const auto block = f.pCard->Bytes(P, 512);
  EXPECT_EQ(0, std::memcmp(block.data(), "ZeltoEnt", 8));
  for (int i = 8; i < 16; ++i) EXPECT_EQ(0, block[i]);
  EXPECT_EQ(0, std::memcmp(block.data() + 16, &e, 64));
  for (int i = 80; i < 512; ++i) ASSERT_EQ(0, block[i]) << i;
  EXPECT_EQ(data, f.pCard->Bytes(P + 512, 1000));
  EXPECT_EQ(std::vector<std::uint8_t>(24, 0), f.pCard->Bytes(P + 1512, 24));
  // The catalogue entry on the card is the same 64 bytes, and the header counts it.
  EXPECT_EQ(0, std::memcmp(f.pCard->aDurable.data() + 512, &e, 64));
  std::uint32_t intCount, intFree;
  std::memcpy(&intCount, f.pCard->aDurable.data() + 16, 4);
  std::memcpy(&intFree, f.pCard->aDurable.data() + 20, 4);
  EXPECT_EQ(1u, intCount);
  EXPECT_EQ(P, intFree);

  // A second object lands directly below the first.
  const auto e2 = Add(z, "second", 600);
  EXPECT_EQ(e.intMMCAddress - 512 - 1024 - 512 + 512, e2.intMMCAddress);
}

TEST(ZeltoPlacement, ReuseTakesTheTightestHoleAtItsTop) {
  TCardFixture f;
  TZelto& z = f.Formatted();
  // Stack: a (512) | hole4096 | b | hole2048 | c, then delete the holes' owners.
  Add(z, "top", 512);
  const auto h4 = Add(z, "h4", 3584);  // 3584 + 512 = 4096 bytes of space
  Add(z, "mid", 512);
  const auto h2 = Add(z, "h2", 1536);  // 2048 bytes of space
  const auto low = Add(z, "low", 512);
  ASSERT_TRUE(z.DeleteCatEntry(Find(z, "h4")));
  ASSERT_TRUE(z.DeleteCatEntry(Find(z, "h2")));

  const auto a = Add(z, "fits2048", 1024);  // needs 1536
  EXPECT_EQ(h2.intMMCAddress + h2.intSizeInBytes - 1024, a.intMMCAddress);
  const auto b = Add(z, "fits4096", 2560);  // needs 3072
  EXPECT_EQ(h4.intMMCAddress + h4.intSizeInBytes - 2560, b.intMMCAddress);
  const auto c = Add(z, "big", 8192);  // larger than both holes
  EXPECT_EQ(low.intMMCAddress - 512 - 8192, c.intMMCAddress);
}

TEST(ZeltoPlacement, WithoutReuseHolesStayEmpty) {
  TCardFixture f;
  f.rSettings.lPropertyReuseDeletedSpace = false;
  TZelto& z = f.Formatted();
  Add(z, "top", 512);
  Add(z, "hole", 4096);
  const auto low = Add(z, "low", 512);
  ASSERT_TRUE(z.DeleteCatEntry(Find(z, "hole")));
  const auto a = Add(z, "small", 100);
  EXPECT_EQ(low.intMMCAddress - 512 - 512, a.intMMCAddress);
}

TEST(ZeltoPlacement, OverwriteReplacesInPlaceAndFreesTheOldSpace) {
  TCardFixture f;
  f.rSettings.lPropertyReuseDeletedSpace = false;
  TZelto& z = f.Formatted();
  const auto first = Add(z, "Game", 2048);
  PRZelto_CatalogueEntry pRecord = Find(z, "Game");
  const auto second = Add(z, "GAME", 1024, true);
  EXPECT_EQ(1u, z.aCatalogue().size());
  EXPECT_EQ(pRecord, z.aCatalogue()[0]);  // same record, new content
  EXPECT_EQ("GAME", zelto::EntryName(*pRecord));
  EXPECT_EQ(first.intMMCAddress - 512 - 1024, second.intMMCAddress);
  // The old object's space is free again: two blocks, the upper one exactly its space.
  ASSERT_EQ(2u, z.aFreespaceMap().size());
  EXPECT_EQ(first.intMMCAddress - 512, z.aFreespaceMap()[1].intStartAddress);
  EXPECT_EQ(2048u + 512, z.aFreespaceMap()[1].intLength);

  Add(z, "game", 512, false);  // without overwrite: a second entry
  EXPECT_EQ(2u, z.aCatalogue().size());
  auto probe = MakeEntry(2, 7, "gAmE", 1);
  EXPECT_TRUE(z.ObjectExists(&probe));
  probe.intObjectMaintype = 3;
  EXPECT_FALSE(z.ObjectExists(&probe));
}

TEST(ZeltoPlacement, ReplaceObjectTakesTheGivenEntryNotItsNamesake) {
  TCardFixture f;
  TZelto& z = f.Formatted();
  Add(z, "elite", 512, false, 3);  // main type 3, subtype 0: sorts before the DFS image
  auto disc = MakeEntry(3, 1, "ELITE", 1024);
  const std::vector<std::uint8_t> data(1024, 0x11);
  ASSERT_TRUE(z.AddObjectToZelto(&disc, data.data(), false));
  PRZelto_CatalogueEntry pDisc = z.aCatalogue()[1];
  ASSERT_EQ(1, pDisc->intObjectSubtype);
  const auto other = *z.aCatalogue()[0];

  auto request = *pDisc;
  request.intSizeInBytes = 2048;
  const std::vector<std::uint8_t> bigger(2048, 0x22);
  ASSERT_TRUE(z.ReplaceObject(pDisc, &request, bigger.data()));
  ASSERT_EQ(2u, z.aCatalogue().size());
  EXPECT_EQ(0, std::memcmp(&other, z.aCatalogue()[0], 64));  // the namesake is untouched
  EXPECT_EQ(pDisc, z.aCatalogue()[1]);
  EXPECT_EQ(2048u, pDisc->intSizeInBytes);
  EXPECT_EQ(request.intMMCAddress, pDisc->intMMCAddress);
  TRZelto_CatalogueEntry stranger = request;
  EXPECT_FALSE(z.ReplaceObject(&stranger, &request, bigger.data()));
}

TEST(ZeltoPlacement, RefusalsWriteNothing) {
  TCardFixture f(256 * 1024);
  f.rSettings.lPropertyReuseDeletedSpace = false;
  TZelto& z = f.Formatted();
  const auto before = f.pCard->aVisible;
  const int intWrites = f.pCard->intWrites;

  auto empty = MakeEntry(2, 0, "empty", 0);
  const std::uint8_t dummy = 0;
  EXPECT_FALSE(z.AddObjectToZelto(&empty, &dummy, false));
  ASSERT_EQ(1u, f.rMessages.aShown.size());
  EXPECT_EQ("Error - The object 'empty' is empty (0 bytes) and was not added.", f.rMessages.aShown[0].strText);

  // Exactly as large as the space between the catalogue (with one more entry) and the top fails by one sector.
  const std::uint32_t intFree = 256 * 1024 - 8192;
  std::vector<std::uint8_t> big(intFree - 512 - 512 + 1, 1);
  auto e = MakeEntry(2, 0, "big", static_cast<std::uint32_t>(big.size()));
  EXPECT_FALSE(z.AddObjectToZelto(&e, big.data(), false));
  EXPECT_TRUE(z.aCatalogue().empty());
  EXPECT_FALSE(z.lAnyBytesUnwritten());
  EXPECT_TRUE(z.FlushMMCDevice(true));
  EXPECT_EQ(intWrites, f.pCard->intWrites);
  EXPECT_EQ(before, f.pCard->aVisible);
}

// Random-looking bytes that differ per object, so an overwrite shows.
std::vector<std::uint8_t> Pattern(std::size_t intSize, std::uint32_t intSeed) {
  std::vector<std::uint8_t> a(intSize);
  for (std::size_t i = 0; i < intSize; ++i) {
    intSeed = intSeed * 1103515245u + 12345u;
    a[i] = static_cast<std::uint8_t>(intSeed >> 16);
  }
  return a;
}

TEST(ZeltoPlacement, CatalogueNeverGrowsOverTheLowestObjectWhenAHoleAboveIsReused) {
  // A hole at the top of a 1 MiB card, a small keeper below it and one big object
  // whose header block sits at 1024, right behind the catalogue sectors: the
  // catalogue may grow to 8 entries (512 + 8 * 64 = 1024), never further. The
  // hole's object sorts last, so removing it rewrites only the header; BIG's
  // entry takes a journal, which the hole holds.
  TCardFixture f(1024 * 1024);
  TZelto& z = f.Formatted();
  const auto a = Pattern(16384, 1), keeper = Pattern(512, 3), big = Pattern(1020928, 2);
  auto eA = MakeEntry(2, 0, "ZA", 16384);
  ASSERT_TRUE(z.AddObjectToZelto(&eA, a.data(), false));
  auto eKeeper = MakeEntry(2, 0, "K", 512);
  ASSERT_TRUE(z.AddObjectToZelto(&eKeeper, keeper.data(), false));
  ASSERT_TRUE(z.FlushMMCDevice(true));
  ASSERT_TRUE(z.DeleteCatEntry(Find(z, "ZA")));
  ASSERT_TRUE(z.FlushMMCDevice(true));
  auto eBig = MakeEntry(2, 0, "BIG", static_cast<std::uint32_t>(big.size()));
  ASSERT_TRUE(z.AddObjectToZelto(&eBig, big.data(), false));
  ASSERT_EQ(1024u + 512u, eBig.intMMCAddress);
  ASSERT_TRUE(z.FlushMMCDevice(true));

  std::vector<std::string> aAccepted;
  for (int k = 1; k <= 24; ++k) {
    auto e = MakeEntry(2, 0, "s" + std::to_string(k), 512);
    const auto data = Pattern(512, 100 + k);
    if (z.AddObjectToZelto(&e, data.data(), false)) aAccepted.push_back(zelto::EntryName(e));
  }
  EXPECT_EQ(6u, aAccepted.size());
  ASSERT_TRUE(z.FlushMMCDevice(true));

  TZelto& z2 = f.Open();
  ASSERT_EQ(TCardState::Zelto, z2.CardState());
  EXPECT_FALSE(z2.lCardDamaged());
  EXPECT_EQ(8u, z2.aCatalogue().size());
  EXPECT_EQ(big, f.pCard->Bytes(1536, big.size()));
  EXPECT_EQ(1024u, z2.intFreePointer());
}

TEST(ZeltoPlacement, SpaceFreedInARunIsNotReusedBeforeTheCatalogueThatFreesItIsDurable) {
  for (const bool lReuse : {true, false}) {
    SCOPED_TRACE(lReuse ? "reuse" : "no reuse");
    TCardFixture f(16 * 1024 * 1024, 262144);
    f.rSettings.lPropertyReuseDeletedSpace = lReuse;
    TZelto& z = f.Formatted();
    const auto filler = Pattern(400000, 1), x0 = Pattern(300000, 2), x1 = Pattern(400000, 3), y = Pattern(300000, 4);
    for (const auto& [strName, pData] : {std::pair{"FILLER", &filler}, {"X", &x0}, {"FILLER2", &filler}}) {
      auto e = MakeEntry(2, 0, strName, static_cast<std::uint32_t>(pData->size()));
      ASSERT_TRUE(z.AddObjectToZelto(&e, pData->data(), false));
    }
    ASSERT_TRUE(z.FlushMMCDevice(true));
    const auto rOldX = *Find(z, "X");

    // A run replaces X and adds Y, which would fit X's old place exactly.
    auto eX = MakeEntry(2, 0, "X", static_cast<std::uint32_t>(x1.size()));
    ASSERT_TRUE(z.AddObjectToZelto(&eX, x1.data(), true));
    auto eY = MakeEntry(2, 0, "Y", static_cast<std::uint32_t>(y.size()));
    ASSERT_TRUE(z.AddObjectToZelto(&eY, y.data(), true));
    EXPECT_NE(rOldX.intMMCAddress, eY.intMMCAddress);

    // The process dies before its catalogue reaches the card: the old X is whole.
    TCardFixture killed(0);
    killed.pCard->aVisible = f.pCard->aVisible;
    TZelto& zk = killed.Open();
    ASSERT_EQ(3u, zk.aCatalogue().size());
    EXPECT_EQ(x0, killed.pCard->Bytes(rOldX.intMMCAddress, x0.size()));

    // Once that catalogue is durable, the old place is free again.
    ASSERT_TRUE(z.FlushMMCDevice(true));
    const auto& aMap = z.aFreespaceMap();
    EXPECT_TRUE(std::any_of(aMap.begin(), aMap.end(), [&](const TRZelto_FreespaceBlock& b) {
      return b.intStartAddress <= rOldX.intMMCAddress - 512 &&
             b.intStartAddress + b.intLength >= rOldX.intMMCAddress + rOldX.intSizeInBytes;
    }));
  }
}

TEST(ZeltoPlacement, AFullCardWritesTheCatalogueToReuseSpaceFreedInTheSameRun) {
  // Replacing the only large object on a card too small for two copies: the
  // old copy's space is released by writing the catalogue, then reused.
  TCardFixture f(256 * 1024);
  TZelto& z = f.Formatted();
  const auto v1 = Pattern(150000, 1), v2 = Pattern(150000, 2);
  auto e1 = MakeEntry(3, 1, "disc", static_cast<std::uint32_t>(v1.size()));
  ASSERT_TRUE(z.AddObjectToZelto(&e1, v1.data(), false));
  ASSERT_TRUE(z.FlushMMCDevice(true));
  auto e2 = MakeEntry(3, 1, "disc", static_cast<std::uint32_t>(v2.size()));
  ASSERT_TRUE(z.DeleteCatEntry(Find(z, "disc")));
  ASSERT_TRUE(z.AddObjectToZelto(&e2, v2.data(), false));
  ASSERT_TRUE(z.FlushMMCDevice(true));
  TZelto& z2 = f.Open();
  ASSERT_EQ(1u, z2.aCatalogue().size());
  EXPECT_EQ(v2, f.pCard->Bytes(z2.aCatalogue()[0]->intMMCAddress, v2.size()));
}

TEST(ZeltoEdits, RenameDeleteAndTheObjectHeaderRewrite) {
  for (const bool lRewrite : {false, true}) {
    TCardFixture f;
    f.rSettings.lPropertyRewriteObjectHeader = lRewrite;
    TZelto& z = f.Formatted();
    const auto e = Add(z, "old", 512);
    ASSERT_TRUE(z.FlushMMCDevice(true));
    PRZelto_CatalogueEntry p = Find(z, "old");
    TRZelto_CatalogueEntry renamed = *p;
    zelto::SetEntryName(renamed, "new");
    EXPECT_TRUE(z.UpdateCatEntry(p, &renamed));
    EXPECT_EQ(p, Find(z, "new"));
    ASSERT_TRUE(z.FlushMMCDevice(true));
    TRZelto_CatalogueEntry onCard;
    std::memcpy(&onCard, f.pCard->aDurable.data() + e.intMMCAddress - 512 + 16, 64);
    EXPECT_EQ(lRewrite ? "new" : "old", zelto::EntryName(onCard));

    // Into "Deleted objects": space stays used.
    const auto intUsed = z.intTotalUsed();
    TRZelto_CatalogueEntry deleted = *p;
    deleted.intObjectMaintype = 0;
    z.UpdateCatEntry(p, &deleted);
    EXPECT_EQ(intUsed, z.intTotalUsed());
    EXPECT_EQ(e.intMMCAddress - 512, z.intFreePointer());
    // For good: space becomes free and the free pointer returns to the top.
    EXPECT_TRUE(z.DeleteCatEntry(p));
    EXPECT_EQ(kTop, z.intFreePointer());
    EXPECT_FALSE(z.DeleteCatEntry(p));
    TRZelto_CatalogueEntry stranger{};
    EXPECT_TRUE(z.UpdateCatEntry(&stranger, &renamed));
    EXPECT_FALSE(z.DeleteCatEntry(nullptr));
  }
}

TEST(ZeltoEdits, SanitizeFilename) {
  const std::pair<std::string, std::string> aCases[] = {
      {"My  Game", "MyGame"},
      {" a\tb\x7f"
       "c\xe9"
       "d ",
       "abcd"},
      {"!~", "!~"},
      {std::string(60, 'x'), std::string(48, 'x')},
      {std::string(50, ' ') + "abc", "abc"},
  };
  for (const auto& [in, out] : aCases) EXPECT_EQ(out, TZelto::SanitizeFilename(in)) << in;
}

TEST(ZeltoFreeSpace, OverlappingEntriesNeverLeaveOccupiedSpaceFree) {
  TCardFixture f;
  {
    TZelto& z = f.Formatted();
    Add(z, "a", 4096);
    Add(z, "b", 4096);
    ASSERT_TRUE(z.FlushMMCDevice(true));
  }
  // Damage: entry "b" is made to overlap "a" by moving it up 2048 bytes.
  TRZelto_CatalogueEntry a, b;
  std::memcpy(&a, f.pCard->aVisible.data() + 512, 64);
  std::memcpy(&b, f.pCard->aVisible.data() + 576, 64);
  b.intMMCAddress += 2048;
  std::memcpy(f.pCard->aVisible.data() + 576, &b, 64);
  TZelto& z = f.Open();
  ASSERT_TRUE(z.lValidZelto());
  for (const auto& blk : z.aFreespaceMap()) {
    for (const auto* e : {&a, &b}) {
      const std::uint64_t from = e->intMMCAddress - 512, to = e->intMMCAddress + e->intSizeInBytes;
      EXPECT_TRUE(blk.intStartAddress + blk.intLength <= from || blk.intStartAddress >= to);
    }
  }
  // And nothing is added to such a card at all.
  auto c = MakeEntry(2, 0, "c", 4096);
  const std::vector<std::uint8_t> data(4096, 0x5A);
  EXPECT_FALSE(z.AddObjectToZelto(&c, data.data(), false));
  EXPECT_EQ(2u, z.aCatalogue().size());
}

}  // namespace
