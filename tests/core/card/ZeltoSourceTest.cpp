// Objects whose bytes the card store takes piece by piece from a source.

#include <gtest/gtest.h>

#include <vector>

#include "fakes/CardFixture.h"

namespace {

// Hands out a pattern in order and records every request; fails at request intFailAt.
struct TRecordingSource {
  // The request is noted before the failure check, so the list also holds the call that returned
  // null.
  std::vector<std::uint32_t> aRequests;
  std::vector<std::uint8_t> aPiece;
  // Counted from 0; the default is the largest size_t, which no request index here reaches, so
  // such a source doesn't fail.
  std::size_t intFailAt = static_cast<std::size_t>(-1);
  // Runs on across pieces, so byte i of the object is i * 5 + 3 (mod 256) wherever the pieces are
  // cut.
  std::uint64_t intGiven = 0;

  // The callback captures this, so the struct must outlive it, and the pointer it returns holds
  // only until the next call refills aPiece.
  TObjectSource Source() {
    return [this](std::uint32_t intCount) -> const std::uint8_t* {
      aRequests.push_back(intCount);
      if (aRequests.size() - 1 == intFailAt) return nullptr;
      aPiece.resize(intCount);
      for (std::uint8_t& b : aPiece) b = static_cast<std::uint8_t>(intGiven++ * 5 + 3);
      return aPiece.data();
    };
  }
};

TEST(ZeltoSource, BytesAreAskedForInPiecesOfAtMostOneMebibyte) {
  TCardFixture f;
  TZelto& z = f.Formatted();
  TRecordingSource rSource;
  TRZelto_CatalogueEntry r = MakeEntry(2, 0, "LONG", 2 * 1024 * 1024 + 100);
  ASSERT_TRUE(z.AddObjectToZelto(&r, rSource.Source(), false));
  EXPECT_EQ(rSource.aRequests, (std::vector<std::uint32_t>{1048576, 1048576, 100}));
  std::vector<std::uint8_t> aCard(2 * 1024 * 1024 + 100);
  ASSERT_TRUE(z.ReadMMC(aCard.data(), r.intMMCAddress, static_cast<std::uint32_t>(aCard.size())));
  // 4099 is no multiple of 256, so successive samples meet different pattern values.
  for (std::size_t i = 0; i < aCard.size(); i += 4099) ASSERT_EQ(aCard[i], static_cast<std::uint8_t>(i * 5 + 3)) << i;
  EXPECT_EQ(z.aCatalogue().size(), 1u);
}

TEST(ZeltoSource, NothingIsAskedForWhenTheObjectDoesNotFit) {
  TCardFixture f(1024 * 1024);
  TZelto& z = f.Formatted();
  TRecordingSource rSource;
  TRZelto_CatalogueEntry r = MakeEntry(2, 0, "HUGE", 0xF0000000u);
  EXPECT_FALSE(z.AddObjectToZelto(&r, rSource.Source(), false));
  EXPECT_TRUE(rSource.aRequests.empty());
  EXPECT_TRUE(z.aCatalogue().empty());
}

TEST(ZeltoSource, ASourceThatFailsLeavesTheCatalogueAsItWas) {
  TCardFixture f;
  TZelto& z = f.Formatted();
  TRecordingSource rSource;
  // 1536 KiB make two requests: the first 1 MiB is delivered, the one for the last 512 KiB returns
  // null.
  rSource.intFailAt = 1;
  TRZelto_CatalogueEntry r = MakeEntry(2, 0, "CUT", 1536 * 1024);
  EXPECT_FALSE(z.AddObjectToZelto(&r, rSource.Source(), false));
  EXPECT_EQ(rSource.aRequests.size(), 2u);
  EXPECT_TRUE(z.aCatalogue().empty());
  EXPECT_TRUE(f.rMessages.aShown.empty());
  // The space it would have taken is free for the next object.
  TRecordingSource rNext;
  EXPECT_TRUE(z.AddObjectToZelto(&r, rNext.Source(), false));
  EXPECT_EQ(z.aCatalogue().size(), 1u);
}

}  // namespace
