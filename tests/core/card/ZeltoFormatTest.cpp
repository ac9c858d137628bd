/*
 * Drives a card store against a card held in memory and checks both the raw bytes left on it and
 * the state the store reports. A test shapes the card first, by planting bytes or setting a fault,
 * and then opens the store, since recognition, sizes and the catalogue are settled at the open.
 * The card keeps two images: aVisible holds what was written and aDurable what was also synced, so
 * a check on aDurable needs a format or a flush before it. Messages to the user collect in the
 * fixture, where their number and exact text can be compared.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "fakes/CardFixture.h"

namespace {

// Reads four bytes in the byte order of the host; memcpy avoids an unaligned access. The caller
// must keep at + 4 within the vector, as nothing is checked here.
std::uint32_t U32(const std::vector<std::uint8_t>& a, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, a.data() + at, 4);
  return v;
}

TEST(ZeltoFormat, WritesFillHeaderAndFreePointerAndLeavesTheRestAlone) {
  TCardFixture f(1024 * 1024);
  // A fill that differs from both 0 and 0xCC tells bytes the format wrote from bytes it left
  // alone. Both images get it, so the untouched tail can be checked in the durable one.
  std::fill(f.pCard->aVisible.begin(), f.pCard->aVisible.end(), 0x11);
  f.pCard->aDurable = f.pCard->aVisible;
  TZelto& z = f.Open();
  EXPECT_TRUE(z.lValidDevice());
  EXPECT_FALSE(z.lValidZelto());
  ASSERT_TRUE(z.FormatMMC());

  const auto& card = f.pCard->aDurable;  // synced, not just written
  EXPECT_EQ(0, std::memcmp(card.data(), "ZeltoCat", 8));
  for (std::size_t i = 8; i < 16; ++i) EXPECT_EQ(0, card[i]) << i;
  EXPECT_EQ(0u, U32(card, 16));
  // The free pointer starts 8192 bytes below the end of the card: 1048576 - 8192 = 1040384.
  EXPECT_EQ(1024u * 1024 - 8192, U32(card, 20));
  for (std::size_t i = 24; i < 512; ++i) ASSERT_EQ(0, card[i]) << i;
  for (std::size_t i = 512; i < 102400; ++i) ASSERT_EQ(0xCC, card[i]) << i;
  for (std::size_t i = 102400; i < card.size(); ++i) ASSERT_EQ(0x11, card[i]) << i;

  EXPECT_TRUE(z.lValidZelto());
  EXPECT_FALSE(z.lAnyBytesUnwritten());
  // An empty card has one free run, from the end of the header sector to the free pointer: 1040384
  // - 512 = 1039872 bytes. Only the header sector counts as used.
  ASSERT_EQ(1u, z.aFreespaceMap().size());
  EXPECT_EQ(512u, z.aFreespaceMap()[0].intStartAddress);
  EXPECT_EQ(1024u * 1024 - 8192 - 512, z.aFreespaceMap()[0].intLength);
  EXPECT_EQ(512, z.intTotalUsed());
}

// The signature is compared without regard to case, but all eight bytes count: a zero in the last
// place or a wrong first letter is enough to reject the card.
TEST(ZeltoFormat, RecognitionOfTheSignature) {
  struct TCase {
    const char* pBytes;
    bool lRecognised;
  };
  const TCase aCases[] = {
      {"ZeltoCat", true},   {"zeltocat", true}, {"ZELTOCAT", true},
      {"ZeltoCa\0", false}, {"ZeltoCaT", true}, {"XeltoCat", false},
  };
  for (const auto& c : aCases) {
    TCardFixture f(1024 * 1024);
    std::memcpy(f.pCard->aVisible.data(), c.pBytes, 8);
    f.pCard->aVisible[20] = 0x00;  // free pointer is recomputed anyway
    TZelto& z = f.Open();
    EXPECT_EQ(c.lRecognised, z.lValidZelto()) << c.pBytes;
    if (c.lRecognised) {
      EXPECT_EQ(0u, z.intTotalObjects());
      EXPECT_EQ(1024u * 1024 - 8192, z.intFreePointer());
    } else {
      // A rejected card must not leave its foreign bytes in the header the store holds, nor offer
      // any free space to write to.
      EXPECT_EQ(0, z.rGlobalHeader().strSignature[0]);  // header cleared
      EXPECT_TRUE(z.aFreespaceMap().empty());
    }
  }
}

TEST(ZeltoConnection, SizesSectorRoundingAndCacheRounding) {
  TCardFixture f(1024 * 1024, 100000);
  f.pCard->intReportedLength = 8000000000ULL;
  TZelto& z = f.Open();
  EXPECT_EQ(8000000000LL, z.intTotalMMCSizeReal());
  // The usable size stops at the last whole sector below 4 GiB: 4294967296 - 512 = 4294966784. The
  // real size is still reported in full.
  EXPECT_EQ(4294966784LL, z.intTotalMMCSizeUsable());
  // A cache size is rounded up to whole sectors: 100000 / 512 is a little over 195, so 196 * 512 =
  // 100352.
  EXPECT_EQ(100352u, z.intCacheCapacity());
}

TEST(ZeltoConnection, EmptyNameFailsSilentlyAndRefusedOpenReportsTheReason) {
  TCardFixture f;
  TZelto z(f.rSettings, f.rMessages, MemoryDeviceFactory(f.pCard));
  // An empty name is a plain failure without a message, while a named device that can't be opened
  // gives one error with the reason on its second line.
  EXPECT_FALSE(z.Initialize(262144, ""));
  EXPECT_TRUE(f.rMessages.aShown.empty());

  f.pCard->lRefuseOpen = true;
  TZelto z2(f.rSettings, f.rMessages, MemoryDeviceFactory(f.pCard));
  EXPECT_FALSE(z2.Initialize(262144, "/dev/sdz"));
  ASSERT_EQ(1u, f.rMessages.aShown.size());
  EXPECT_EQ("Error - Could not open device '/dev/sdz'\nNo such device", f.rMessages.aShown[0].strText);
  EXPECT_EQ(TMsgKind::Error, f.rMessages.aShown[0].kind);
  EXPECT_FALSE(z2.lValidDevice());
}

TEST(ZeltoConnection, NoMediumMeansNoCacheAndNothingReadOrWritten) {
  TCardFixture f;
  f.pCard->lNoMedium = true;
  TZelto& z = f.Open();
  EXPECT_FALSE(z.lValidDevice());
  EXPECT_EQ(0u, z.intCacheCapacity());
  std::uint8_t buf[4] = {1, 2, 3, 4};
  // Without a medium a read still returns true and leaves the buffer as it was, so callers can't
  // take the result as proof that bytes arrived.
  EXPECT_TRUE(z.ReadMMC(buf, 0, 4));
  EXPECT_EQ(1, buf[0]);
  EXPECT_EQ(0, f.pCard->intReads);
  EXPECT_TRUE(f.rMessages.aShown.empty());
}

TEST(ZeltoCatalogue, LoadKeepsCardOrderAndWriteSortsAndLeavesStaleSlots) {
  TCardFixture f;
  TZelto& z = f.Formatted();
  const std::vector<std::uint8_t> data(600, 0x41);
  struct TAdd {
    std::uint8_t intMain, intSub;
    const char* pName;
  };
  // The adds are out of order on purpose. Entries sort by main type, then sub type as a number,
  // then name: ZZZ (1, 9) goes before DFS (1, 82), and Elite before games within (3, 1).
  const TAdd aAdds[] = {{3, 1, "games"}, {3, 1, "Elite"}, {1, 82, "DFS"},
                        {1, 9, "ZZZ"},   {2, 0, "tool"},  {0, 1, "gone"}};
  for (const auto& a : aAdds) {
    auto e = MakeEntry(a.intMain, a.intSub, a.pName, 600);
    ASSERT_TRUE(z.AddObjectToZelto(&e, data.data(), false)) << a.pName;
  }
  ASSERT_TRUE(z.FlushMMCDevice(true));
  const std::vector<std::string> aExpected = {"gone", "ZZZ", "DFS", "tool", "Elite", "games"};
  for (std::size_t k = 0; k < aExpected.size(); ++k) {
    TRZelto_CatalogueEntry e;
    std::memcpy(&e, f.pCard->aDurable.data() + 512 + 64 * k, 64);
    EXPECT_EQ(aExpected[k], zelto::EntryName(e)) << k;
  }
  EXPECT_EQ(6u, U32(f.pCard->aDurable, 16));

  // Removing the last entry leaves its bytes in the slot behind the new end.
  const auto staleSlot = f.pCard->Bytes(512 + 64 * 5, 64);
  // The last entry is "games" in slot 5, at 512 + 64 * 5 = 832. Deleting it lowers the count to 5
  // and moves no other entry, so its old bytes stay and the count alone must keep them from
  // loading.
  ASSERT_TRUE(z.DeleteCatEntry(z.aCatalogue().back()));
  ASSERT_TRUE(z.FlushMMCDevice(true));
  EXPECT_EQ(5u, U32(f.pCard->aDurable, 16));
  EXPECT_EQ(staleSlot, f.pCard->Bytes(512 + 64 * 5, 64));
  TZelto& z2 = f.Open();
  ASSERT_EQ(5u, z2.aCatalogue().size());
  EXPECT_EQ("Elite", zelto::EntryName(*z2.aCatalogue().back()));
}

// Two outcomes are kept apart. A count that can't be right makes the whole catalogue useless and
// nothing loads; a single bad entry loads beside the good one with a warning, so intact objects
// can still be saved.
TEST(ZeltoCatalogue, DamagedEntriesLoadMarkedButAnImpossibleCountRefusesTheCard) {
  struct TCase {
    const char* pWhat;
    std::uint32_t intCount;
    std::uint32_t intAddress;
    std::uint32_t intSize;
    TCardState state;
    std::size_t intLoaded;
    const char* pMessage;
  };
  const std::string strLoadedButDamaged =
      ".\nIntact objects can be read, saved and backed up, but nothing will be written to the card. "
      "Back up the objects that can still be read.";
  const TCase aCases[] = {
      {"too many entries", 65536, 0, 0, TCardState::DamagedCatalogue, 0,
       "Error - The catalogue of the card in 'memcard' is damaged: it announces 65536 entries, more than 65535, so "
       "none of its entries can be trusted.\nThe card was not loaded."},
      {"more entries than the card holds", 65535, 0, 0, TCardState::DamagedCatalogue, 0,
       "Error - The catalogue of the card in 'memcard' is damaged: it announces 65535 entries, more than the card "
       "can hold.\nThe card was not loaded."},
      {"entry inside the catalogue", 2, 512 + 512, 512, TCardState::Zelto, 2,
       "Warning - The card in 'memcard' is damaged: entry 1 (\"bad\") lies inside the catalogue area"},
      {"entry beyond the card", 2, 4 * 1024 * 1024 - 512, 1024, TCardState::Zelto, 2,
       "Warning - The card in 'memcard' is damaged: entry 1 (\"bad\") ends beyond the usable size of the card"},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pWhat);
    // The entry beyond the card is placed relative to 4 MiB, so the cases that load need that
    // size. For the refused ones 65535 * 64 + 512 = 4194752 bytes exceeds 2 MiB.
    TCardFixture f(c.intLoaded ? 4 * 1024 * 1024 : 2 * 1024 * 1024);
    {
      TZelto& z = f.Formatted();
      auto e = MakeEntry(2, 0, "good", 512);
      const std::vector<std::uint8_t> data(512, 1);
      ASSERT_TRUE(z.AddObjectToZelto(&e, data.data(), false));
      ASSERT_TRUE(z.FlushMMCDevice(true));
    }
    TRZelto_CatalogueEntry bad = MakeEntry(3, 1, "bad", c.intSize);
    bad.intMMCAddress = c.intAddress;
    // Entries are numbered from 0, so the second slot, at 576, is the "entry 1" of the messages.
    // The count is then patched by hand, as the store itself wrote 1.
    std::memcpy(f.pCard->aVisible.data() + 512 + 64, &bad, 64);
    std::memcpy(f.pCard->aVisible.data() + 16, &c.intCount, 4);
    f.rMessages.aShown.clear();
    TZelto& z = f.Open();
    EXPECT_EQ(c.state, z.CardState());
    EXPECT_EQ(c.state == TCardState::Zelto, z.lValidZelto());
    EXPECT_EQ(c.state == TCardState::DamagedCatalogue, z.lDamagedCatalogue());
    EXPECT_EQ(c.intLoaded, z.aCatalogue().size());
    EXPECT_EQ(c.intLoaded, z.intTotalObjects());
    ASSERT_EQ(1u, f.rMessages.aShown.size());
    // For a loaded card pMessage is just the start of the text and the shared ending is added; for
    // a refused card it is the whole text.
    EXPECT_EQ(c.intLoaded ? c.pMessage + strLoadedButDamaged : std::string(c.pMessage), f.rMessages.aShown[0].strText);
  }
}

}  // namespace
