/*
 * Checks how Acorn DFS disc images are read, judged and resized. Each test builds an image in
 * memory with the fixture helpers, bends single catalogue bytes where needed, and hands it to
 * TAcornDFSDiscObject. Reading goes through AddDiscSide for one side or AddObjectSides for several
 * in a row; accepted sides collect in aDiscSides(). A looser test decides whether a side is
 * accepted, a stricter one whether its catalogue is plausible, and the static SquashDisc and
 * ExpandDisc refuse a side that fails the stricter one. Both conversions rewrite the buffer in
 * place, so tests that compare contents keep a copy from before the call.
 */
#include "core/formats/AcornDFS.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "formats/FormatFixtures.h"

using namespace fixtures;

namespace {

// Parses the side at the start of a and returns it; fails the test when it is refused.
TDFSDiscSide Parse(const TBytes& a) {
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value. A
  // refused side therefore yields a default TDFSDiscSide and the calling test runs on.
  TAcornDFSDiscObject objDisc;
  EXPECT_TRUE(objDisc.AddDiscSide(a));
  return objDisc.aDiscSides().empty() ? TDFSDiscSide{} : objDisc.aDiscSides().front();
}

// Also holds AddDiscSide to its contract: true adds exactly one side, false adds none.
bool Accepts(const TBytes& a) {
  TAcornDFSDiscObject objDisc;
  const bool lResult = objDisc.AddDiscSide(a);
  EXPECT_EQ(objDisc.aDiscSides().size(), lResult ? 1u : 0u);
  return lResult;
}

}  // namespace

// The cases sit on both edges of the accepted range: zero and 0x20 to 0x7F pass, while 0x01, 0x1F
// and bytes with bit 7 set do not. Several later tests rely on this, using 0xE5 or 0x90 in byte 0
// to get a refusal.
TEST(AcornDFS, FirstTitleByteDecidesWhetherTheSideIsConsidered) {
  const struct {
    std::uint8_t intByte;
    bool lAccepted;
  } aCases[] = {{0x00, true},  {0x20, true},  {'A', true},   {0x7F, true},
                {0x01, false}, {0x1F, false}, {0x80, false}, {0xFF, false}};
  for (const auto& c : aCases) {
    TBytes a = MakeDFSSide(800);
    a[0] = c.intByte;
    EXPECT_EQ(Accepts(a), c.lAccepted) << "byte 0 = " << int{c.intByte};
  }
}

// The image stays at 1024 bytes whatever count it claims, so the count alone decides. 0x3FF is the
// largest value its ten bits can hold.
TEST(AcornDFS, SectorCountMustLieBetweenTwoAndEightHundred) {
  const struct {
    std::uint16_t intSectors;
    bool lAccepted;
  } aCases[] = {{0, false}, {1, false}, {2, true}, {400, true}, {800, true}, {801, false}, {0x3FF, false}};
  for (const auto& c : aCases) {
    EXPECT_EQ(Accepts(MakeDFSSide(c.intSectors, 1024)), c.lAccepted) << c.intSectors;
  }
}

TEST(AcornDFS, SectorCountBootOptionAndCycleComeFromTheirBitsOnly) {
  TBytes a = MakeDFSSide(0x31F, 1024);
  // 0x31F puts 3 in the low two bits of byte 262 and 0x1F in byte 263. With the noise byte 262
  // becomes 0xEF: bits 0 and 1 still give the count's 3, bits 4 and 5 give boot option 2, and the
  // other four bits must not leak into either value.
  a[262] = static_cast<std::uint8_t>(a[262] | 0xC0 | 0x0C | 0x20);  // boot 2, other bits set as noise
  a[260] = 0x5A;
  const TDFSDiscSide r = Parse(a);
  EXPECT_EQ(r.intDiscTotalsectors, 0x31F);
  EXPECT_EQ(r.intDiscBootOption, 2);
  EXPECT_EQ(r.intDiscCycle, 0x5A);
}

TEST(AcornDFS, CountByteWithLowBitsSetIsRefused) {
  TBytes a = MakeDFSSide(800);
  // The byte holds the number of files times eight, so 0x08 would be one file and 0x09 is no whole
  // number of entries.
  a[261] = 0x09;
  EXPECT_FALSE(Accepts(a));
}

// A plain catalogue fills sectors 0 and 1, a Watford one sectors 0 to 3. The last used sector is
// thus 1 or 3 even without files, which keeps a squash from cutting into the catalogue.
TEST(AcornDFS, EmptyCatalogueCountsOnlyTheCatalogueSectors) {
  for (bool lWatford : {false, true}) {
    TBytes a = MakeDFSSide(800);
    if (lWatford) MarkWatford(a);
    const TDFSDiscSide r = Parse(a);
    EXPECT_TRUE(r.aCatalogue.empty());
    EXPECT_EQ(r.lIsWatfordDFSCatalogue, lWatford);
    EXPECT_EQ(r.intDiscTotalsectorsInUse, lWatford ? 4 : 2);
    EXPECT_EQ(r.intDiscLastSectorUsed, lWatford ? 3 : 1);
  }
}

TEST(AcornDFS, WatfordMarkerNeedsAllEightBytes) {
  TBytes a = MakeDFSSide(800);
  MarkWatford(a);
  // The marker occupies bytes 512 to 519; spoiling just the last of them is enough to make the
  // side a plain one.
  a[519] = 0xAB;
  EXPECT_FALSE(Parse(a).lIsWatfordDFSCatalogue);
}

// Each part ends at its own first zero, and the second is read even when the first is empty: "AB"
// and "XY" join to "ABXY", and a zero in byte 0 still leaves "IJKL". Trimming also takes off the
// control character in the "GAMES" case.
TEST(AcornDFS, TitleJoinsBothPartsUpToTheirZerosAndIsTrimmed) {
  const struct {
    const char* szFirst;   // bytes 0 to 7
    const char* szSecond;  // bytes 256 to 259
    const char* szTitle;
  } aCases[] = {
      {"WELCOME-", "DISK", "WELCOME-DISK"}, {"AB\0CDEFG", "XY\0Z", "ABXY"}, {"  GAMES ", "  \x01 ", "GAMES"},
      {"\0\0\0\0\0\0\0\0", "\0\0\0\0", ""}, {"\0BCDEFGH", "IJKL", "IJKL"},
  };
  for (const auto& c : aCases) {
    TBytes a = MakeDFSSide(800);
    // Copies by fixed count and not by string length, since the zeros inside these literals are
    // part of the test data.
    for (std::size_t i = 0; i < 8; ++i) a[i] = static_cast<std::uint8_t>(c.szFirst[i]);
    for (std::size_t i = 0; i < 4; ++i) a[256 + i] = static_cast<std::uint8_t>(c.szSecond[i]);
    EXPECT_EQ(Parse(a).strDiscTitle, c.szTitle);
  }
}

TEST(AcornDFS, EntryFieldsAreDecodedWithTheirHighBits) {
  TBytes a = MakeDFSSide(800);
  // The length needs 17 bits and the sector number 9, so both only come out right when their high
  // bits are joined to the low bytes. The addresses fit in 16 bits and must stay as they are.
  AddDFSFile(a, {.strName = "GAME",
                 .chDir = 'G',
                 .lLocked = true,
                 .intLoad = 0x1900,
                 .intExec = 0x801F,
                 .intLength = 0x1ABCD,
                 .intSector = 0x105});
  const TDFSDiscSide r = Parse(a);
  ASSERT_EQ(r.aCatalogue.size(), 1u);
  const TAcornDFSCatEntry& e = r.aCatalogue[0];
  EXPECT_EQ(e.strFilename, "GAME   ");  // trailing spaces belong to the name
  EXPECT_EQ(e.strDirname, 'G');
  EXPECT_TRUE(e.lLocked);
  EXPECT_EQ(e.intFilelength, 0x1ABCDu);
  EXPECT_EQ(e.intAddressLoad, 0x1900u);
  EXPECT_EQ(e.intAddressExec, 0x801Fu);
  EXPECT_EQ(e.intDiscSector, 0x105);
}

// An address has two extra high bits, and any value but zero in them is widened to 0xFF0000. Load
// gets n and exec gets 3 - n, so the two always differ: for n = 0 load is 0x1234 and exec
// 0xFFABCD, for n = 3 it is the other way round. A mix-up of the two bit pairs would show.
TEST(AcornDFS, AnyNonZeroHighAddressBitsGiveFF0000) {
  for (std::uint8_t intHigh = 0; intHigh < 4; ++intHigh) {
    TBytes a = MakeDFSSide(800);
    AddDFSFile(a, {.strName = "X",
                   .intLoad = 0x1234,
                   .intExec = 0xABCD,
                   .intLength = 1,
                   .intSector = 0x1FF,
                   .intLoadHigh = intHigh,
                   .intExecHigh = static_cast<std::uint8_t>(3 - intHigh)});
    const TAcornDFSCatEntry e = Parse(a).aCatalogue.at(0);
    EXPECT_EQ(e.intAddressLoad, (intHigh != 0 ? 0xFF0000u : 0u) + 0x1234u) << int{intHigh};
    EXPECT_EQ(e.intAddressExec, (intHigh != 3 ? 0xFF0000u : 0u) + 0xABCDu) << int{intHigh};
  }
}

// Lengths round up to whole sectors, and an empty file still counts as one. G is such a file and
// adds the final 1 to the expected total.
TEST(AcornDFS, SectorsOfAFileFollowItsLength) {
  const struct {
    std::uint32_t intLength;
    std::uint16_t intSectors;
  } aCases[] = {{0, 1}, {1, 1}, {256, 1}, {257, 2}, {512, 2}, {0x20000, 512}, {0x3FFFF, 1024}};
  for (const auto& c : aCases) {
    TBytes a = MakeDFSSide(800, 1024);
    AddDFSFile(a, {.strName = "F", .intLength = c.intLength, .intSector = 0x100});
    AddDFSFile(a, {.strName = "G", .intLength = 0, .intSector = 2});
    TAcornDFSDiscObject objDisc;
    // The file starts at sector 256. 0x20000 bytes take 512 sectors and end on 767, which fits;
    // 0x3FFFF bytes take 1024 and end on 1279, so the side is refused and has no fields to check.
    const bool lFits = 0x100u + c.intSectors - 1 <= 800u;
    ASSERT_EQ(objDisc.AddDiscSide(a), lFits) << c.intLength;
    if (!lFits) continue;
    const TDFSDiscSide& r = objDisc.aDiscSides()[0];
    EXPECT_EQ(r.intDiscTotalsectorsInUse, 2 + c.intSectors + 1) << c.intLength;
    EXPECT_EQ(r.intDiscLastSectorUsed, 0x100 + c.intSectors - 1) << c.intLength;
  }
}

// Acceptance allows one sector more than the side has: 400 sectors are numbered 0 to 399, yet a
// file ending on 400 passes. The plausibility test further down is stricter and rejects that case.
TEST(AcornDFS, LastUsedSectorMayEqualButNotPassTheSectorCount) {
  for (std::uint16_t intLast : std::initializer_list<std::uint16_t>{399, 400, 401}) {
    TBytes a = MakeDFSSide(400);
    AddDFSFile(a, {.strName = "END", .intLength = 256, .intSector = intLast});
    EXPECT_EQ(Accepts(a), intLast <= 400) << intLast;
  }
}

TEST(AcornDFS, WatfordCatalogueHoldsSixtyTwoFiles) {
  TBytes a = MakeDFSSide(800);
  MarkWatford(a);
  // Two catalogues of 31 entries each. Numbering from 100 gives every name three digits, so
  // sorting by name keeps the order of adding and front and back are known. The one-sector files
  // fill sectors 4 to 65.
  for (int i = 0; i < 62; ++i) {
    AddDFSFile(
        a,
        {.strName = "F" + std::to_string(100 + i), .intLength = 256, .intSector = static_cast<std::uint16_t>(4 + i)});
  }
  // Byte 773 is the count byte of the second catalogue, 512 behind that of the first. Stray low
  // bits there are tolerated, whereas in byte 261 they make the whole side refused.
  a[773] = static_cast<std::uint8_t>(a[773] | 0x07);  // the low bits of the second count are ignored
  const TDFSDiscSide r = Parse(a);
  ASSERT_EQ(r.aCatalogue.size(), 62u);
  EXPECT_EQ(r.aCatalogue.front().strFilename, "F100   ");
  EXPECT_EQ(r.aCatalogue.back().strFilename, "F161   ");
  EXPECT_EQ(r.intDiscTotalsectorsInUse, 4 + 62);
  EXPECT_EQ(r.intDiscLastSectorUsed, 4 + 61);
}

TEST(AcornDFS, SecondCatalogueIsIgnoredWithoutTheMarker) {
  TBytes a = MakeDFSSide(800);
  MarkWatford(a);
  for (int i = 0; i < 32; ++i)
    AddDFSFile(a, {.strName = "F" + std::to_string(i), .intSector = static_cast<std::uint16_t>(4 + i)});
  // Breaks the marker, so the side counts as a plain one and the 32nd file, held in the second
  // catalogue, is not seen.
  a[512] = 0;
  EXPECT_EQ(Parse(a).aCatalogue.size(), 31u);
}

// The directory is compared first, so "$" comes before "A". With case ignored, "apple  " and
// "Apple2 " differ only at the sixth character, where the space sorts before "2"; a comparison by
// byte value would put "Apple2" and "ZEBRA" ahead of "apple".
TEST(AcornDFS, EntriesSortByDirectoryAndNameWithoutRegardToCase) {
  TBytes a = MakeDFSSide(800);
  AddDFSFile(a, {.strName = "ZEBRA", .chDir = '$', .intSector = 2});
  AddDFSFile(a, {.strName = "APPLE", .chDir = 'A', .intSector = 3});
  AddDFSFile(a, {.strName = "apple", .chDir = '$', .intSector = 4});
  AddDFSFile(a, {.strName = "Apple2", .chDir = '$', .intSector = 5});
  const TDFSDiscSide r = Parse(a);
  std::vector<std::string> aKeys;
  for (const auto& e : r.aCatalogue) aKeys.push_back(std::string(1, e.strDirname) + "." + e.strFilename);
  EXPECT_EQ(aKeys, (std::vector<std::string>{"$.apple  ", "$.Apple2 ", "$.ZEBRA  ", "A.APPLE  "}));
}

TEST(AcornDFS, ShortImagesAreReadAsIfPaddedWithZeros) {
  // 264 bytes reach just as far as byte 263, which holds the whole count of 200 (0xC8). Entry data
  // and the rest of the side may be absent.
  TBytes a = MakeDFSSide(200, 264);
  EXPECT_TRUE(Accepts(a));
  a.resize(263);  // the low sector count byte is gone: zero sectors
  EXPECT_FALSE(Accepts(a));
  EXPECT_FALSE(Accepts(TBytes{}));
  TAcornDFSDiscObject objDisc;
  EXPECT_FALSE(objDisc.AddDiscSide(nullptr, 0));
  EXPECT_FALSE(objDisc.AddDiscSide(MakeDFSSide(800), 300000));  // offset past the end
}

TEST(AcornDFS, RefusedSideLeavesEarlierSidesAlone) {
  TAcornDFSDiscObject objDisc;
  TBytes a = MakeDFSSide(800, 1024);
  SetDFSTitle(a, "FIRST");
  ASSERT_TRUE(objDisc.AddDiscSide(a));
  // 0x90 as the first title byte gets the same image refused on the second call.
  a[0] = 0x90;
  EXPECT_FALSE(objDisc.AddDiscSide(a));
  ASSERT_EQ(objDisc.aDiscSides().size(), 1u);
  EXPECT_EQ(objDisc.aDiscSides()[0].strDiscTitle, "FIRST");
}

// A side starts where the sector count of the one before it ends, not at a fixed distance: SIDE1
// at 204800 and SIDE2 at 204800 + 102400. The 513 bytes behind SIDE2's two sectors are zeros,
// whose sector count of zero makes no fourth side.
TEST(AcornDFS, ObjectSidesAreFoundOneBehindTheOther) {
  TBytes aSide0 = MakeDFSSide(800);
  SetDFSTitle(aSide0, "SIDE0");
  TBytes aSide1 = MakeDFSSide(400);
  SetDFSTitle(aSide1, "SIDE1");
  TBytes aSide2 = MakeDFSSide(2);
  SetDFSTitle(aSide2, "SIDE2");
  aSide2.resize(1025);  // the next side would start in the middle of these bytes
  TAcornDFSDiscObject objDisc;
  EXPECT_EQ(objDisc.AddObjectSides(Concat({aSide0, aSide1, aSide2})), 3u);
  ASSERT_EQ(objDisc.aDiscSides().size(), 3u);
  EXPECT_EQ(objDisc.aDiscSides()[1].strDiscTitle, "SIDE1");
  EXPECT_EQ(objDisc.aDiscSides()[2].strDiscTitle, "SIDE2");
}

// At least 512 bytes must remain. With 511 the count bytes 262 and 263 are still present and
// valid, so only the length stops the search.
TEST(AcornDFS, AnotherSideIsLookedForOnlyWhenACatalogueRemains) {
  for (std::size_t intExtra : {511u, 512u, 1025u}) {
    TBytes a = MakeDFSSide(800);
    TBytes aNext = MakeDFSSide(2);
    aNext.resize(intExtra);
    TAcornDFSDiscObject objDisc;
    EXPECT_EQ(objDisc.AddObjectSides(Concat({a, aNext})), intExtra >= 512 ? 2u : 1u) << intExtra;
  }
}

// Seven valid sides in a row, so the limit of five ends the search and not a lack of data.
TEST(AcornDFS, AtMostFiveSidesAreRead) {
  TBytes a;
  for (int i = 0; i < 7; ++i) a = Concat({a, MakeDFSSide(4)});
  a.resize(a.size() + 4096);
  TAcornDFSDiscObject objDisc;
  EXPECT_EQ(objDisc.AddObjectSides(a), 5u);
}

// The valid side behind the 0xE5 bytes is not reached: the search ends at the first refusal and
// does not skip ahead.
TEST(AcornDFS, ObjectSidesStopAtTheFirstSideThatIsNotDFS) {
  TBytes a = Concat({MakeDFSSide(10), TBytes(4096, 0xE5), MakeDFSSide(10)});
  TAcornDFSDiscObject objDisc;
  EXPECT_EQ(objDisc.AddObjectSides(a), 1u);
}

// ---- squash ----

TEST(AcornDFS, SquashCutsAfterTheLastUsedSector) {
  // The file occupies sector 303 (0x12F), so 304 sectors remain. The count 0x320 becomes 0x130:
  // the low two bits of byte 262 go from 3 to 1 and byte 263 to 0x30, while the boot option and
  // the two top bits stay.
  TBytes a = MakeDFSSide(800);
  SetDFSBoot(a, 3);
  a[262] = static_cast<std::uint8_t>(a[262] | 0xC0);
  AddDFSFile(a, {.strName = "BIG", .intLength = 0x100, .intSector = 0x12F});
  const std::uint8_t intKeptBits = a[262] & 0xFC;
  ASSERT_TRUE(TAcornDFSDiscObject::SquashDisc(a));
  ASSERT_EQ(a.size(), 0x130u * 256);
  EXPECT_EQ(a.size(), 77824u);
  EXPECT_EQ(a[263], 0x30);
  EXPECT_EQ(a[262] & 0x03, 1);
  EXPECT_EQ(a[262] & 0xFC, intKeptBits);
  EXPECT_EQ(Parse(a).intDiscTotalsectors, 0x130);
}

// The file covers sectors 2 to 399, leaving nothing to cut. SquashDisc still reports true here,
// unlike ExpandDisc on a full side, so its result does not tell whether bytes changed.
TEST(AcornDFS, SquashOfAFullyUsedSideOnlySetsTheLength) {
  TBytes a = MakeDFSSide(400);
  AddDFSFile(a, {.strName = "ALL", .intLength = 398 * 256, .intSector = 2});
  const TBytes aBefore = a;
  ASSERT_TRUE(TAcornDFSDiscObject::SquashDisc(a));
  EXPECT_EQ(a, aBefore);
}

TEST(AcornDFS, SquashNeverReadsBeyondAShortImage) {
  // The last file ends on the side's second last sector, and the image itself holds
  // only its catalogue.
  TBytes a = MakeDFSSide(400, 1024);
  AddDFSFile(a, {.strName = "LATE", .intLength = 256, .intSector = 398});
  // The length goes in as the size of the object and comes back as the new size. Here it grows
  // from 1024 to 102144, because the catalogue uses 399 sectors, and the part the image lacked is
  // filled with zeros.
  std::uint32_t intLength = 1024;
  ASSERT_TRUE(TAcornDFSDiscObject::SquashDisc(a, intLength));
  EXPECT_EQ(intLength, 399u * 256);
  ASSERT_EQ(a.size(), 399u * 256);
  EXPECT_EQ(a[263], 399 % 256);
  EXPECT_TRUE(std::all_of(a.begin() + 1024, a.end(), [](std::uint8_t b) { return b == 0; }));
}

// ---- plausible catalogues ----

TEST(AcornDFS, OnlyAPlausibleCatalogueMakesAPlausibleSide) {
  // Side varies one file and Titled only the title, so each case has a single reason for its
  // verdict.
  const auto Side = [](const TDFSFileFields& r, bool lWatford = false) {
    TBytes a = MakeDFSSide(400);
    SetDFSTitle(a, "GAMES 1");
    if (lWatford) MarkWatford(a);
    AddDFSFile(a, r);
    return a;
  };
  const auto Titled = [](const std::string& strTitle) {
    TBytes a = MakeDFSSide(400);
    SetDFSTitle(a, strTitle);
    return a;
  };
  // A plausible file starts behind the catalogue, at sector 2 or for Watford 4, and ends inside
  // the side: 512 bytes at 398 end on 399 and pass, at 399 they end on 400 and fail. Bit 7 is
  // allowed in a name but not in a title. Some strings are split in two because a hex escape would
  // otherwise swallow a following C or D as another digit.
  const struct {
    const char* szCase;
    TBytes a;
    bool lPlausible;
  } aCases[] = {
      {"a file after the catalogue", Side({.strName = "ELITE", .intLength = 5000, .intSector = 2}), true},
      {"a file ending on the last sector", Side({.strName = "LAST", .intLength = 512, .intSector = 398}), true},
      {"an empty file on the last sector", Side({.strName = "NONE", .intLength = 0, .intSector = 399}), true},
      {"a name with bit 7 set",
       Side({.strName = "A\xC2"
                        "C",
             .intSector = 2}),
       true},
      {"a locked file", Side({.strName = "LOCKED", .lLocked = true, .intSector = 2}), true},
      {"a file in the catalogue sectors", Side({.strName = "CAT", .intLength = 256, .intSector = 1}), false},
      {"a file in the Watford catalogue sectors", Side({.strName = "CAT", .intLength = 256, .intSector = 3}, true),
       false},
      {"a file behind the Watford catalogue", Side({.strName = "W", .intLength = 256, .intSector = 4}, true), true},
      {"a file running past the side", Side({.strName = "PAST", .intLength = 512, .intSector = 399}), false},
      {"a control character in a name", Side({.strName = "BAD\x07", .intSector = 2}), false},
      {"a control character as directory", Side({.strName = "DIR", .chDir = '\x01', .intSector = 2}), false},
      {"a space as directory", Side({.strName = "DIR", .chDir = ' ', .intSector = 2}), false},
      {"a control character in the title",
       Titled("MY\x1B"
              "DISC"),
       false},
      {"a title byte above 126",
       Titled("MY\xEA"
              "DISC"),
       false},
      {"a title of twelve characters", Titled("WELCOME-DISK"), true},
      {"a ROM header", RomWithACatalogueLikeHeader(), false},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.szCase);
    // Asserted first so that a false verdict below comes from the plausibility test and not from a
    // refused side, for which Parse returns defaults.
    ASSERT_TRUE(Accepts(c.a)) << "the catalogue test passes all of them";
    EXPECT_EQ(Parse(c.a).lPlausibleCatalogue, c.lPlausible);
    EXPECT_EQ(TAcornDFSDiscObject::IsPlausibleSide(c.a), c.lPlausible);
  }
}

// Being accepted is not enough for a conversion. The ROM passes AddDiscSide, but cutting or
// padding it would ruin it, so both conversions must return false with buffer and length
// untouched.
TEST(AcornDFS, ConversionsLeaveAnImplausibleSideWhole) {
  const TBytes aRom = RomWithACatalogueLikeHeader();
  TBytes a = aRom;
  EXPECT_FALSE(TAcornDFSDiscObject::SquashDisc(a));
  EXPECT_EQ(a, aRom);
  EXPECT_FALSE(TAcornDFSDiscObject::ExpandDisc(a));
  EXPECT_EQ(a, aRom);
  std::uint32_t intLength = 16384;
  EXPECT_FALSE(TAcornDFSDiscObject::SquashDisc(a, intLength));
  EXPECT_EQ(intLength, 16384u);
  EXPECT_EQ(a, aRom);
}

TEST(AcornDFS, ConversionsLeaveNonDFSBytesAlone) {
  TBytes a(5000, 0xE5);
  // Shorter than the buffer on purpose: a refusal must not trim the buffer to the given length
  // either.
  std::uint32_t intLength = 4000;
  EXPECT_FALSE(TAcornDFSDiscObject::SquashDisc(a, intLength));
  EXPECT_FALSE(TAcornDFSDiscObject::ExpandDisc(a, intLength));
  EXPECT_EQ(intLength, 4000u);
  EXPECT_EQ(a, TBytes(5000, 0xE5));
}

// Sector 9 is the last one used, so ten sectors or 2560 bytes remain. The buffer is cut to the
// result, which also removes the 0x77 bytes behind the object.
TEST(AcornDFS, LengthFormTakesTheObjectFromTheBufferStart) {
  TBytes a = MakeDFSSide(800);
  AddDFSFile(a, {.strName = "A", .intLength = 256, .intSector = 9});
  a.resize(300000, 0x77);  // bytes behind the object are not part of it
  std::uint32_t intLength = 204800;
  ASSERT_TRUE(TAcornDFSDiscObject::SquashDisc(a, intLength));
  EXPECT_EQ(intLength, 2560u);
  EXPECT_EQ(a.size(), 2560u);
}

// ---- expand ----

TEST(AcornDFS, ExpandPadsToAFullSideOfEightHundredSectors) {
  TBytes a = MakeDFSSide(400);
  SetDFSBoot(a, 2);
  AddDFSFile(a, {.strName = "A", .intLength = 256, .intSector = 399});
  // A pattern other than zero makes it visible where the old data ends and the padding starts.
  std::fill(a.begin() + 1024, a.end(), 0x5C);
  const TBytes aBefore = a;
  ASSERT_TRUE(TAcornDFSDiscObject::ExpandDisc(a));
  ASSERT_EQ(a.size(), 204800u);
  EXPECT_EQ(a[263], 0x20);
  EXPECT_EQ(a[262], 0x20 | 3);  // boot option kept
  // Compares from byte 264 on, since expanding rewrites the count in 262 and 263. 800 is 0x320,
  // hence 0x20 in byte 263 and 3 in the low bits of byte 262.
  EXPECT_TRUE(std::equal(a.begin() + 264, a.begin() + 102400, aBefore.begin() + 264));
  EXPECT_TRUE(std::all_of(a.begin() + 102400, a.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(AcornDFS, ExpandOfAFullSideChangesNothing) {
  TBytes a = MakeDFSSide(800);
  const TBytes aBefore = a;
  std::uint32_t intLength = 204800;
  // False means there was nothing to do; a refusal gives the same result.
  EXPECT_FALSE(TAcornDFSDiscObject::ExpandDisc(a, intLength));
  EXPECT_EQ(intLength, 204800u);
  EXPECT_EQ(a, aBefore);
}

// ---- objects of more than one side ----

TEST(AcornDFS, ObjectsOfSeveralSidesAreConvertedSideBySide) {
  TBytes aSide0 = MakeDFSSide(800);
  AddDFSFile(aSide0, {.strName = "A", .intLength = 256, .intSector = 5});
  TBytes aSide1 = MakeDFSSide(800);
  AddDFSFile(aSide1, {.strName = "B", .intLength = 256, .intSector = 700});
  std::fill(aSide1.begin() + 1024, aSide1.end(), 0x42);
  const TBytes aObject = Concat({aSide0, aSide1});

  TBytes a = aObject;
  std::uint32_t intLength = 409600;
  // Each side is cut at its own last used sector, 5 and 700, and the second moves up to directly
  // behind the first, at 6 * 256. It can still be found there because the first side's count now
  // says 6.
  EXPECT_TRUE(TAcornDFSDiscObject::SquashDisc(a, intLength));
  EXPECT_EQ(intLength, (6u + 701u) * 256);
  TBytes aExpected0(aSide0.begin(), aSide0.begin() + 6 * 256);
  aExpected0[263] = 6;
  aExpected0[262] = 0;
  TBytes aExpected1(aSide1.begin(), aSide1.begin() + 701 * 256);
  aExpected1[263] = 701 % 256;
  // 701 is 2 * 256 + 189. These sides have no boot option set, so byte 262 holds the high count
  // bits alone.
  aExpected1[262] = 701 / 256;
  EXPECT_EQ(a, Concat({aExpected0, aExpected1}));

  // Starts again from the unsquashed object. Both sides already have 800 sectors, so expanding
  // reports false.
  a = aObject;
  intLength = 409600;
  EXPECT_FALSE(TAcornDFSDiscObject::ExpandDisc(a, intLength));
  EXPECT_EQ(intLength, 409600u);
  EXPECT_EQ(a, aObject);
}

TEST(AcornDFS, ExpandMakesEverySideOfAMultiSideObjectFull) {
  const struct {
    std::uint16_t intSectors;
    std::size_t intLength;
    std::size_t intSides;
  } aCases[] = {
      {800, 204800 + 77824, 2},
      {400, 102400 + 2048, 2},
      {400, 204800, 2},  // two 40-track sides, as a .dsd of 40 tracks gives
      {400, 307200 - 256, 3},
  };
  for (const auto& c : aCases) {
    TBytes a = MakeDFSSide(c.intSectors, c.intLength);
    std::fill(a.begin() + 1024, a.end(), 0x42);
    // Each further side starts with a catalogue of its own.
    for (std::size_t intAt = c.intSectors * 256u; intAt + 1024 <= c.intLength; intAt += c.intSectors * 256u) {
      // Without a catalogue at each side's start the 0x42 filler would be read there, and its
      // count byte has low bits set, so no further side would be found.
      const TBytes aCatalogue = MakeDFSSide(c.intSectors, 1024);
      std::copy(aCatalogue.begin(), aCatalogue.end(), a.begin() + static_cast<std::ptrdiff_t>(intAt));
    }
    const TBytes aBefore = a;
    EXPECT_TRUE(TAcornDFSDiscObject::ExpandDisc(a)) << c.intLength;
    ASSERT_EQ(a.size(), c.intSides * 204800) << c.intLength;
    for (std::size_t i = 0; i < c.intSides; ++i) {
      // The side's own bytes, then zero bytes to the full side; its count says 800.
      const std::size_t intFrom = i * c.intSectors * 256u;
      // The last side may be shorter than its count claims: in the first case side 1 has 77824
      // bytes instead of 204800, and the padding must begin right after those.
      const std::size_t intOwn = std::min<std::size_t>(c.intSectors * 256u, c.intLength - intFrom);
      const auto itSide = a.begin() + static_cast<std::ptrdiff_t>(i * 204800);
      EXPECT_TRUE(std::equal(aBefore.begin() + static_cast<std::ptrdiff_t>(intFrom + 264),
                             aBefore.begin() + static_cast<std::ptrdiff_t>(intFrom + intOwn), itSide + 264))
          << c.intLength << " side " << i;
      EXPECT_TRUE(std::all_of(itSide + static_cast<std::ptrdiff_t>(intOwn), itSide + 204800,
                              [](std::uint8_t b) { return b == 0; }));
      EXPECT_EQ(((itSide[262] & 3) << 8) | itSide[263], 800);
    }
  }
}

// One side with bytes behind it that are not a second side: the conversions treat it as
// the single side it is.
TEST(AcornDFS, StrayBytesBehindASideNeverMakeASecondSide) {
  const struct {
    const char* szCase;
    std::uint16_t intSectors;
    std::size_t intLength;
    bool lSquash;
    std::size_t intResult;
    std::uint16_t intSectorsAfter;
  } aCases[] = {
      {"one sector behind a 400-sector side, expanded", 400, 102656, false, 204800, 800},
      {"a 400-sector side in 204800 bytes, squashed", 400, 204800, true, 5632, 22},
      {"one byte behind a full side, squashed", 800, 204801, true, 5632, 22},
      {"one byte behind a full side, expanded", 800, 204801, false, 204800, 800},
      {"a card sector behind a full side, squashed", 800, 205312, true, 5632, 22},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.szCase);
    TBytes a = MakeDFSSide(c.intSectors, c.intLength);
    // Uses sectors 2 to 21, so a squash leaves 22 sectors or 5632 bytes. Expanding gives one full
    // side of 204800 bytes, whether the stray bytes lie inside or behind that range.
    AddDFSFile(a, {.strName = "GAME", .intLength = 20 * 256, .intSector = 2});  // ends on sector 21
    std::fill(a.begin() + 1024, a.end(), 0x42);
    EXPECT_FALSE(TAcornDFSDiscObject::HoldsMoreThanOneSide(Parse(a), a));
    if (c.lSquash) {
      ASSERT_TRUE(TAcornDFSDiscObject::SquashDisc(a));
    } else {
      TAcornDFSDiscObject::ExpandDisc(a);
    }
    EXPECT_EQ(a.size(), c.intResult);
    EXPECT_EQ(Parse(a).intDiscTotalsectors, c.intSectorsAfter);
  }
}

TEST(AcornDFS, WhatHoldsMoreThanOneSide) {
  TBytes aSecond = MakeDFSSide(400, 1024);
  SetDFSTitle(aSecond, "SIDE 2");
  const struct {
    const char* szCase;
    std::uint16_t intSectors;
    std::size_t intLength;
    bool lSecondCatalogue;
    bool lMore;
  } aCases[] = {
      // The length alone makes no second side: a catalogue must start it.
      {"two full sides' bytes", 800, 409600, false, false},
      {"two full sides' bytes and more", 800, 409600 + 512, false, false},
      {"one full side", 800, 204800, false, false},
      {"two 40-track sides", 400, 204800, true, true},
      {"a short second side", 400, 102400 + 1025, true, true},
      {"a second side of its catalogue", 400, 102400 + 1024, true, true},
      {"a 40-track side in 204800 bytes", 400, 204800, false, false},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.szCase);
    TBytes a = MakeDFSSide(c.intSectors, c.intLength);
    // 102400 is the end of a 400-sector side, the only place where a second catalogue counts here.
    // The shortest such case leaves exactly the 1024 bytes copied.
    if (c.lSecondCatalogue) std::copy(aSecond.begin(), aSecond.end(), a.begin() + 102400);
    EXPECT_EQ(TAcornDFSDiscObject::HoldsMoreThanOneSide(Parse(a), a), c.lMore);
  }
}
