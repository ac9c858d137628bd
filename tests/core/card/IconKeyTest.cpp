/*
 * Checks how a catalogue entry's main type, subtype and size lead to an icon number.
 * GetCatEntryIconKey names the entry's kind in lower case, and TObjectKinds finds keys without
 * regard to case among those added to it. The number is the key's place in the order of adding,
 * and 0 doubles as the answer for a key that is not found.
 */
#include <gtest/gtest.h>

#include "core/card/GlobalStuffIcons.h"

namespace {

TRZelto_CatalogueEntry Entry(int intMaintype, int intSubtype, std::uint32_t intSize = 512) {
  TRZelto_CatalogueEntry e{};
  e.intObjectMaintype = static_cast<std::uint8_t>(intMaintype);
  e.intObjectSubtype = static_cast<std::uint8_t>(intSubtype);
  e.intSizeInBytes = intSize;
  return e;
}

TObjectKinds AllKinds() {
  TObjectKinds kinds;
  // Keys go in by table order, so an icon number is also a row of kObjectIconFiles.
  for (const auto& row : kObjectIconFiles) kinds.Add(row.strKey);
  return kinds;
}

struct TIconCase {
  int intMaintype;
  int intSubtype;
  std::uint32_t intSize;
  int intIcon;
};

TEST(IconKey, EveryKindGetsTheIconOfItsFamily) {
  // Subtypes 81 to 91 mirror 1 to 11 with icons three lower: 3 gives 10 and 83 gives 7, while 80
  // and 92 fall outside and give 0. A DFS disc gets icon 2 at 204800 and 409600 bytes, one or two
  // full sides; 512 bytes more than one side already gives the squashed icon 3.
  const TIconCase cases[] = {
      {0, 0, 512, 12},   {0, 1, 204800, 12},  // deleted, whatever it was
      {1, 1, 16384, 11}, {1, 81, 16384, 8},   // DNFS patched / original
      {1, 3, 16384, 10}, {1, 83, 16384, 7},   // ADFS 1.30
      {1, 5, 1, 10},     {1, 7, 1, 10},      {1, 11, 1, 10},    {1, 85, 1, 7},     {1, 87, 1, 7},
      {1, 91, 1, 7},     {1, 2, 1, 9},       {1, 4, 1, 9},      {1, 6, 1, 9},      {1, 8, 1, 9},
      {1, 9, 1, 9},      {1, 10, 1, 9},      {1, 82, 1, 6},     {1, 84, 1, 6},     {1, 86, 1, 6},
      {1, 88, 1, 6},     {1, 89, 1, 6},      {1, 90, 1, 6},     {1, 0, 1, 0},      {1, 12, 1, 0},
      {1, 50, 1, 0},     {1, 80, 1, 0},      {1, 92, 1, 0},     {1, 255, 1, 0},    {2, 0, 1024, 5},
      {2, 7, 1024, 5},   {3, 1, 204800, 2},  {3, 1, 409600, 2}, {3, 1, 102400, 3}, {3, 1, 204800 + 512, 3},
      {3, 2, 655360, 1}, {3, 3, 4096, 4},    {3, 0, 512, 0},    {3, 4, 512, 0},    {4, 1, 512, 0},
      {7, 0, 512, 0},    {255, 1, 512, 0},
  };
  const TObjectKinds kinds = AllKinds();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "maintype " << c.intMaintype << " subtype " << c.intSubtype << " size "
                                    << c.intSize);
    EXPECT_EQ(kinds.GetCatEntryIconIndex(Entry(c.intMaintype, c.intSubtype, c.intSize)), c.intIcon);
  }
}

TEST(IconKey, LookupIgnoresCaseAndFallsBackToOther) {
  const TObjectKinds kinds = AllKinds();
  EXPECT_EQ(kinds.GetObjectIconIndex("deleted"), 12);
  EXPECT_EQ(kinds.GetObjectIconIndex("Disc_Dfs_Squashed"), 3);
  EXPECT_EQ(kinds.GetObjectIconIndex("OTHER"), 0);
  EXPECT_EQ(kinds.GetObjectIconIndex(""), 0);
  EXPECT_EQ(kinds.GetObjectIconIndex("disc"), 0);  // a prefix is not a match
  EXPECT_EQ(kinds.GetObjectIconIndex("fs_dfs_patched_"), 0);
}

TEST(IconKey, AKeyThatWasNeverRegisteredShowsIconZero) {
  // Loading stops at the first missing bitmap: only the keys before it exist.
  TObjectKinds kinds;
  // Rows 0 to 5 are added, so the tool's icon 5 is the last one present. With the full table the
  // other two entries below would get 6 and 12.
  for (std::size_t i = 0; i < 6; ++i) kinds.Add(kObjectIconFiles[i].strKey);
  EXPECT_EQ(kinds.GetCatEntryIconIndex(Entry(2, 0)), 5);
  EXPECT_EQ(kinds.GetCatEntryIconIndex(Entry(1, 82)), 0);
  EXPECT_EQ(kinds.GetCatEntryIconIndex(Entry(0, 0)), 0);
}

TEST(IconKey, TableKeysAreTheUpperCaseOfTheLookupKeys) {
  // These lower-case keys find their upper-case table rows because the lookup ignores case.
  EXPECT_EQ(GetCatEntryIconKey(Entry(1, 83)), "fs_adfs");
  EXPECT_EQ(GetCatEntryIconKey(Entry(3, 1, 1000)), "disc_dfs_squashed");
  EXPECT_EQ(GetCatEntryIconKey(Entry(9, 9)), "");
  EXPECT_EQ(kObjectIconFiles[3].strFilename, "object_disc_dfs_squashed.bmp");
  EXPECT_EQ(kObjectIconFiles[12].strKey, "DELETED");
}

}  // namespace
