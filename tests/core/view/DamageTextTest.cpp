/*
 * Checks the banner shown for a card with damaged catalogue entries. Each case writes a small
 * card, closes the store, changes entry bytes directly in the card's memory and opens the card
 * again for reading. The wording depends on how many entries are damaged and on how many of those
 * are of a kind the tree shows.
 */
#include "core/view/DamageText.h"

#include <gtest/gtest.h>

#include <cstring>

#include "fakes/CardFixture.h"

namespace {

// A card of three tools (entries in name order: A, B, C); fnDamage changes entries
// on the card, which is then loaded again.
std::vector<std::string> LinesAfter(void (*fnDamage)(TMemoryCard&)) {
  TCardFixture f;
  TZelto& z = f.Formatted();
  for (const char* strName : {"A", "B", "C"}) {
    TRZelto_CatalogueEntry e = MakeEntry(2, 0, strName, 1024);
    const std::vector<std::uint8_t> a(1024, 0x41);
    EXPECT_TRUE(z.AddObjectToZelto(&e, a.data(), false));
  }
  EXPECT_TRUE(z.FlushMMCDevice());
  // The entries are flushed first so that they are on the card, and the store is dropped before
  // the bytes change; Open then reads the damaged catalogue afresh.
  f.pZelto.reset();
  fnDamage(*f.pCard);
  return zelto::CardDamageLines(f.Open(TCardAccess::Read));
}

// Entries are 64 bytes each from offset 512. Both images of the card get the same bytes, so they
// agree on the damage.
void Poke(TMemoryCard& c, std::size_t intEntry, std::size_t intField, const void* p, std::size_t n) {
  for (auto* a : {&c.aVisible, &c.aDurable}) std::memcpy(a->data() + 512 + 64 * intEntry + intField, p, n);
}
void BeyondTheCard(TMemoryCard& c, std::size_t intEntry) {
  // 5 MiB, past the end of the fixture's 4 MiB card.
  const std::uint32_t intAddress = 0x00500000;
  Poke(c, intEntry, 4, &intAddress, 4);
}
void OfNoKnownKind(TMemoryCard& c, std::size_t intEntry) {
  const std::uint8_t intMain = 9;
  Poke(c, intEntry, 0, &intMain, 1);
}

TEST(DamageTextTest, TheBannerSaysWhetherTheTreeShowsTheDamagedEntries) {
  const std::string kNothing = "Nothing will be written to this card.";
  EXPECT_EQ(LinesAfter([](TMemoryCard&) {}), std::vector<std::string>{});
  EXPECT_EQ(LinesAfter([](TMemoryCard& c) { BeyondTheCard(c, 1); }),
            (std::vector<std::string>{"Damaged: 1 catalogue entry, marked in the tree.", kNothing}));
  EXPECT_EQ(
      LinesAfter([](TMemoryCard& c) {
        BeyondTheCard(c, 0);
        BeyondTheCard(c, 2);
        // Entry 2 is damaged in two ways but counts once, giving 2 entries in all. Its unknown
        // kind keeps it out of the tree, so 1 of them is marked there.
        OfNoKnownKind(c, 2);
      }),
      (std::vector<std::string>{
          "Damaged: 2 catalogue entries, 1 of them marked in the tree; the card check lists them all.", kNothing}));
  EXPECT_EQ(LinesAfter([](TMemoryCard& c) {
              BeyondTheCard(c, 2);
              OfNoKnownKind(c, 2);
            }),
            (std::vector<std::string>{
                "Damaged: 1 catalogue entry, not of a kind the tree shows; the card check lists it.", kNothing}));
}

}  // namespace
