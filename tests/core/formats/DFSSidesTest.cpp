// The sides of a DFS disc object, walked by each side's sector count, and the
// conversions and checks built on that walk.

#include "core/formats/DFSSides.h"

#include <gtest/gtest.h>

#include "formats/FormatFixtures.h"

using namespace fixtures;

namespace {

// A side of intSectors sectors in intBytes bytes, titled, with one file on sectors 2 to
// intLastSector; every byte behind the catalogue holds a pattern (which starts no side).
TBytes Side(const std::string& strTitle, std::uint16_t intSectors, std::size_t intBytes, std::uint16_t intLastSector) {
  TBytes a = MakeDFSSide(intSectors, intBytes);
  for (std::size_t i = 512; i < a.size(); ++i) a[i] = static_cast<std::uint8_t>(i * 13 + 5);
  SetDFSTitle(a, strTitle);
  AddDFSFile(a, {.strName = "FILE", .intLength = (std::uint32_t{intLastSector} - 1) * 256u, .intSector = 2});
  return a;
}

TBytes Resized(TBytes a, std::size_t intLength) {
  a.resize(intLength, 0);
  return a;
}

std::uint16_t SectorsAt(const TBytes& a, std::size_t intOffset) {
  return static_cast<std::uint16_t>(((a[intOffset + 262] & 3) << 8) | a[intOffset + 263]);
}

std::vector<std::uint32_t> Offsets(const TBytes& a) {
  std::vector<std::uint32_t> aOffsets;
  for (const zelto::TRDFSObjectSide& r : zelto::DFSObjectSides(a)) aOffsets.push_back(r.intOffset);
  return aOffsets;
}

}  // namespace

// Sides follow one another at their own sector count x 256 bytes; a further side needs a
// plausible catalogue, and the object's length alone never makes one.
TEST(DFSSides, EachSideStartsWhereThePreviousEndsIfAPlausibleCatalogueIsThere) {
  const TBytes aSide40 = Side("A", 400, 102400, 0x20);
  const TBytes aSide80 = Side("B", 800, 204800, 0x20);
  const struct {
    const char* szCase;
    TBytes aObject;
    std::vector<std::uint32_t> aOffsets;
  } aCases[] = {
      {"two 40-track sides in 204800 bytes", Concat({aSide40, Side("C", 400, 102400, 0x30)}), {0, 102400}},
      {"two full sides", Concat({aSide80, Side("D", 800, 204800, 0x30)}), {0, 204800}},
      {"a full side and 204800 bytes of data", Concat({aSide80, TBytes(204800, 0x42)}), {0}},
      {"a full side and 204800 zero bytes", Concat({aSide80, TBytes(204800, 0)}), {0}},
      {"a second side squashed to its catalogue", Concat({aSide40, MakeDFSSide(2)}), {0, 102400}},
      {"squashed sides", Concat({Side("E", 0x21, 0x21 * 256, 0x20), Side("F", 0x31, 0x31 * 256, 0x30)}),
       {0, 0x2100}},
      {"fewer than a catalogue's bytes behind", Concat({aSide40, TBytes(511, 0)}), {0}},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.szCase);
    EXPECT_EQ(Offsets(c.aObject), c.aOffsets);
    TAcornDFSDiscObject objDisc;
    EXPECT_EQ(objDisc.AddObjectSides(c.aObject), c.aOffsets.size());
    EXPECT_EQ(TAcornDFSDiscObject::HoldsMoreThanOneSide(objDisc.aDiscSides().front(), c.aObject),
              c.aOffsets.size() >= 2);
  }
}

// A 40-track two-sided disc: every side is squashed or expanded, each keeping its files.
TEST(DFSSides, SquashAndExpandConvertEverySide) {
  const TBytes aSide0 = Side("SIDE0", 400, 102400, 0x20);
  const TBytes aSide1 = Side("SIDE1", 400, 102400, 0x30);
  TBytes a = Concat({aSide0, aSide1});

  ASSERT_TRUE(TAcornDFSDiscObject::SquashDisc(a));
  ASSERT_EQ(a.size(), (0x21u + 0x31u) * 256);
  EXPECT_EQ(Offsets(a), (std::vector<std::uint32_t>{0, 0x2100}));
  EXPECT_EQ(SectorsAt(a, 0), 0x21);
  EXPECT_EQ(SectorsAt(a, 0x2100), 0x31);
  EXPECT_TRUE(std::equal(aSide0.begin() + 264, aSide0.begin() + 0x2100, a.begin() + 264));
  EXPECT_TRUE(std::equal(aSide1.begin() + 264, aSide1.begin() + 0x3100, a.begin() + 0x2100 + 264));

  const TBytes aSquashed = a;
  EXPECT_TRUE(TAcornDFSDiscObject::SquashDisc(a));
  EXPECT_EQ(a, aSquashed);  // squashed already

  EXPECT_TRUE(TAcornDFSDiscObject::ExpandDisc(a));
  ASSERT_EQ(a.size(), 409600u);
  EXPECT_EQ(Offsets(a), (std::vector<std::uint32_t>{0, 204800}));
  EXPECT_EQ(SectorsAt(a, 0), 800);
  EXPECT_EQ(SectorsAt(a, 204800), 800);
  EXPECT_TRUE(std::equal(aSquashed.begin() + 264, aSquashed.begin() + 0x2100, a.begin() + 264));
  EXPECT_TRUE(std::equal(aSquashed.begin() + 0x2100 + 264, aSquashed.end(), a.begin() + 204800 + 264));
  EXPECT_TRUE(std::all_of(a.begin() + 0x2100, a.begin() + 204800, [](std::uint8_t b) { return b == 0; }));

  const TBytes aExpanded = a;
  EXPECT_FALSE(TAcornDFSDiscObject::ExpandDisc(a));
  EXPECT_EQ(a, aExpanded);  // expanded already
}

TEST(DFSSides, WhatAConversionWouldCut) {
  const struct {
    const char* szCase;
    TBytes aObject;
    bool lSquash;
    bool lOnlyFiller;
  } aCases[] = {
      {"data behind the last used sector", Side("A", 400, 40000, 3), true, false},
      {"zero bytes behind it", Resized(Side("A", 4, 1024, 3), 40000), true, true},
      {"formatted sectors of 0xE5 behind it", Concat({Side("A", 4, 1024, 3), TBytes(39 * 256, 0xE5)}), true, true},
      {"a full side, expanded", Side("A", 800, 204800, 3), false, true},
      {"data behind a full side, expanded", Side("A", 800, 204800 + 256, 3), false, false},
      {"a side's data behind its last used sector", Concat({Side("A", 40, 10240, 3), Side("B", 40, 10240, 3)}),
       true, false},
      {"no DFS side at all", TBytes(4096, 0xE5), true, false},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.szCase);
    EXPECT_EQ(zelto::ConversionCutsOnlyFiller(c.aObject, c.lSquash), c.lOnlyFiller);
  }
}

// Some disc-building tools leave the sector count at 0; such a side is a disc when the
// rest of its catalogue is sound, with every file inside the image.
TEST(DFSSides, AZeroSectorCountIsMendedOnlyInAnOtherwiseSoundCatalogue) {
  const struct {
    const char* szCase;
    TBytes aImage;
    std::uint16_t intMended;
  } aCases[] = {
      {"a whole side", Side("ZERO", 0, 204800, 9), 800},
      {"ten sectors", Side("ZERO", 0, 2560, 9), 10},
      {"a file behind the image's end", Side("ZERO", 0, 2304, 9), 0},
      {"no files", MakeDFSSide(0, 4096), 0},
      {"an unprintable title", [] {
         TBytes a = Side("ZERO", 0, 2560, 9);
         a[1] = 0x07;
         return a;
       }(),
       0},
      {"a count that is not 0", Side("TEN", 10, 2560, 9), 0},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.szCase);
    TBytes a = c.aImage;
    EXPECT_EQ(TAcornDFSDiscObject::MendZeroSectorCount(a), c.intMended);
    TBytes aExpected = c.aImage;
    if (c.intMended) {
      aExpected[263] = static_cast<std::uint8_t>(c.intMended & 0xFF);
      aExpected[262] = static_cast<std::uint8_t>((aExpected[262] & 0xFC) | (c.intMended >> 8));
    }
    EXPECT_EQ(a, aExpected);
  }
}
