/*
 * Checks the picture of the card's usage as a list of coloured rectangles, without a GUI.
 * DrawUsageBar turns a TRUsageBarInput into rectangles, a hint and perhaps a caption; Paint lays
 * the rectangles on a pixel grid, and the tests compare the columns of a colour in chosen rows.
 * The normal view shows the used share from the left, the zoomed view shows gaps in place and a
 * strip for the cache. The hint, the cache indicator and the rounding are also tested directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/view/UsageBar.h"

namespace {

// The bar as a grid of colour roles, painted as the GUI would paint it.
struct TGrid {
  int W, H;
  std::vector<TBarColour> aPixels;
  // Pixels are stored row by row, and nothing checks that x and y lie inside the grid.
  TBarColour At(int x, int y) const { return aPixels[static_cast<std::size_t>(y * W + x)]; }
};

// Rectangles are painted in list order, so a later one covers an earlier one.
TGrid Paint(const TRUsageBarPicture& rPicture, int W, int H) {
  // The starting colour is neither Background nor Highlight, so a pixel that no rectangle covers
  // cannot pass for one of those.
  TGrid grid{W, H, std::vector<TBarColour>(static_cast<std::size_t>(W * H), TBarColour::CacheClean)};
  for (const TRBarRect& r : rPicture.aRects) {
    // Every rectangle arrives clipped to the image.
    EXPECT_TRUE(r.intLeft >= 0 && r.intTop >= 0 && r.intLeft + r.intWidth <= W && r.intTop + r.intHeight <= H);
    // The check above does not stop the test, so a rectangle outside the grid is skipped here to
    // keep the writes within the pixels.
    if (r.intLeft < 0 || r.intTop < 0 || r.intLeft + r.intWidth > W || r.intTop + r.intHeight > H) continue;
    for (int y = r.intTop; y < r.intTop + r.intHeight; ++y)
      for (int x = r.intLeft; x < r.intLeft + r.intWidth; ++x)
        grid.aPixels[static_cast<std::size_t>(y * W + x)] = r.colour;
  }
  return grid;
}

// A column as the run of colours of its rows.
std::vector<TBarColour> Column(const TGrid& g, int x) {
  std::vector<TBarColour> a;
  for (int y = 0; y < g.H; ++y) a.push_back(g.At(x, y));
  return a;
}

// The columns whose row y has colour c.
std::vector<int> ColumnsOf(const TGrid& g, int y, TBarColour c) {
  std::vector<int> a;
  for (int x = 0; x < g.W; ++x)
    if (g.At(x, y) == c) a.push_back(x);
  return a;
}

// Both ends are included, and a start past the end gives an empty list. The full bar relies on
// that: its background is Range(672, 671).
std::vector<int> Range(int a, int b) {
  std::vector<int> v;
  for (int i = a; i <= b; ++i) v.push_back(i);
  return v;
}

TRUsageBarInput NormalInput(std::int64_t intUsed, std::int64_t intUsable, int W = 672, int H = 12) {
  TRUsageBarInput in;
  in.intWidth = W;
  in.intHeight = H;
  in.lValidZelto = true;
  in.intTotalUsed = intUsed;
  in.intTotalMMCSizeUsable = intUsable;
  return in;
}

TEST(UsageBar, NormalViewHighlightsTheUsedShare) {
  struct TCase {
    std::int64_t intUsed, intUsable;
    int intLastColumn;
    const char* strHint;
  };
  // With a usable size of 672 * 1000, one column of the 672 stands for 1000 bytes, so the rounding
  // can be read off the used size.
  const TCase cases[] = {
      {1 << 20, 8 << 20, 83, "12.500% of MMC used"},  // 1/8 of 672 = 84 columns
      {1, 8 << 20, 0, "0.000% of MMC used"},          // less than a column still shows one
      {8 << 20, 8 << 20, 671, "100.000% of MMC used"},
      {1345, 672 * 1000, 0, "0.200% of MMC used"},  // 1.345 columns -> 1
      {1500, 672 * 1000, 1, "0.223% of MMC used"},  // 1.5 rounds to the even 2 -> columns 0, 1
      {2500, 672 * 1000, 1, "0.372% of MMC used"},  // 2.5 rounds to the even 2
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intUsed);
    const TRUsageBarPicture pic = DrawUsageBar(NormalInput(c.intUsed, c.intUsable), ".");
    const TGrid g = Paint(pic, 672, 12);
    for (int y : {0, 11}) EXPECT_EQ(ColumnsOf(g, y, TBarColour::Highlight), Range(0, c.intLastColumn));
    EXPECT_EQ(ColumnsOf(g, 5, TBarColour::Background), Range(c.intLastColumn + 1, 671));
    EXPECT_EQ(pic.strHint, c.strHint);
    EXPECT_EQ(pic.strCaption, std::optional<std::string>("MMC-Usage"));
  }
}

TEST(UsageBar, HintUsesTheGivenDecimalSeparatorAndIsEmptyWithoutUsableSize) {
  EXPECT_EQ(UsageBarHint(1 << 20, 8 << 20, ","), "12,500% of MMC used");
  EXPECT_EQ(UsageBarHint(1 << 20, 8 << 20, "\xD9\xAB"),
            "12\xD9\xAB"
            "500% of MMC used");  // a two-byte separator
  // The percentage is rounded to three decimals, not cut: 66.6666... ends in 7.
  EXPECT_EQ(UsageBarHint(2, 3, "."), "66.667% of MMC used");
  // Without a usable size there is nothing to divide by, so the hint stays empty.
  EXPECT_EQ(UsageBarHint(0, 0, "."), "");
  TRUsageBarInput in = NormalInput(0, 0);
  in.lValidZelto = false;
  EXPECT_EQ(DrawUsageBar(in, ".").strHint, "");
}

TEST(UsageBar, WithoutZeltoCatalogueOnlyTheBackgroundInBothViews) {
  for (bool lZoomed : {false, true}) {
    TRUsageBarInput in = NormalInput(4096, 8 << 20);
    in.lValidZelto = false;
    in.lZoomed = lZoomed;
    // These gaps must leave no trace: without a catalogue the single rectangle is the background
    // over the full bar.
    in.aFreespaceMap = {{1024, 100}, {5000, 1000}};
    const TRUsageBarPicture pic = DrawUsageBar(in, ".");
    ASSERT_EQ(pic.aRects.size(), 1u);
    EXPECT_EQ(pic.aRects[0].colour, TBarColour::Background);
    EXPECT_EQ(pic.aRects[0].intWidth, 672);
    EXPECT_EQ(pic.aRects[0].intHeight, 12);
    EXPECT_FALSE(pic.strCaption.has_value());      // the caption keeps its text
    EXPECT_EQ(pic.strHint, "0.049% of MMC used");  // the store's own figure, even without a catalogue
  }
}

// A zoomed card where one column is 1000 bytes: B = 1024, T = B + 100000 on a 100-pixel bar.
TRUsageBarInput ZoomedInput() {
  TRUsageBarInput in;
  in.intWidth = 100;
  in.intHeight = 12;
  in.lZoomed = true;
  in.lValidZelto = true;
  // T is the usable size less 8192, which is 101024. B is the end of the first free block, 512 +
  // 512 = 1024. The 100000 bytes between them fill the 100 columns.
  in.intTotalMMCSizeUsable = 1024 + 100000 + 8192;
  in.intTotalUsed = 50000;
  in.aFreespaceMap = {{512, 512}};
  return in;
}

TEST(UsageBar, ZoomedViewClearsOneColumnFewerThanEachGap) {
  TRUsageBarInput in = ZoomedInput();
  // A gap's start and length are rounded to columns separately, then one column fewer than the
  // length is cleared. Here that is 20 and 10, so columns 20 to 28.
  in.aFreespaceMap.push_back({1024 + 20000, 10000});  // columns 20..29 wide: 20..28 cleared
  in.aFreespaceMap.push_back({1024 + 40000, 1000});   // one column wide: nothing cleared
  in.aFreespaceMap.push_back({1024 + 60500, 2500});   // X 60.5 -> 60, N 2.5 -> 2: column 60
  in.aFreespaceMap.push_back({1024 + 71500, 3500});   // X 71.5 -> 72, N 3.5 -> 4: columns 72..74
  in.aFreespaceMap.push_back({1024 + 95000, 20000});  // past the right edge: clipped
  const TRUsageBarPicture pic = DrawUsageBar(in, ".");
  EXPECT_EQ(pic.strCaption, std::optional<std::string>("MMC-Usage (zoomed)"));
  const TGrid g = Paint(pic, 100, 12);
  std::vector<int> aExpected = Range(20, 28);
  aExpected.push_back(60);
  for (int x : Range(72, 74)) aExpected.push_back(x);
  for (int x : Range(95, 99)) aExpected.push_back(x);
  // Of the 12 rows the upper ten show the gaps; the lower two belong to the cache strip.
  for (int y : {0, 9}) EXPECT_EQ(ColumnsOf(g, y, TBarColour::Background), aExpected);
  // No cache strip: the foot stays background.
  for (int y : {10, 11}) EXPECT_EQ(ColumnsOf(g, y, TBarColour::Background), Range(0, 99));
}

TEST(UsageBar, ZoomedEmptyCardIsFullyHighlightedAboveTheFootWithoutStrip) {
  TRUsageBarInput in = ZoomedInput();
  // B and T fall together, so there is no span to scale by. The free block is not cleared, and the
  // strip is left out although unwritten bytes are cached.
  in.aFreespaceMap = {{512, 1024 + 100000 - 512}};  // one block ending at T: S = 0
  in.intCachedBytes = 4096;
  in.intCacheStart = 0;
  in.lAnyBytesUnwritten = true;
  const TGrid g = Paint(DrawUsageBar(in, "."), 100, 12);
  for (int x : {0, 50, 99}) {
    std::vector<TBarColour> aExpected(10, TBarColour::Highlight);
    aExpected.push_back(TBarColour::Background);
    aExpected.push_back(TBarColour::Background);
    EXPECT_EQ(Column(g, x), aExpected);
  }
}

TEST(UsageBar, ZoomedCacheStripIsRedWhileDirtyAndGreenWhenClean) {
  for (bool lDirty : {true, false}) {
    TRUsageBarInput in = ZoomedInput();
    // The cache starts 50000 bytes after B, at column 50, and its 5000 bytes take the full five
    // columns; unlike a gap, it loses none.
    in.intCacheStart = 1024 + 50000;
    in.intCachedBytes = 5000;
    in.lAnyBytesUnwritten = lDirty;
    const TGrid g = Paint(DrawUsageBar(in, "."), 100, 12);
    const TBarColour strip = lDirty ? TBarColour::CacheDirty : TBarColour::CacheClean;
    for (int y : {10, 11}) EXPECT_EQ(ColumnsOf(g, y, strip), Range(50, 54));
    EXPECT_EQ(ColumnsOf(g, 9, TBarColour::Highlight), Range(0, 99));
  }
}

TEST(UsageBar, ZoomedCacheStripLeftOfTheViewIsNotDrawn) {
  TRUsageBarInput in = ZoomedInput();
  in.intCacheStart = 0;  // the window over the catalogue lies before B
  // The window ends at 262144, past T, yet no part of it is drawn: its start before B decides.
  in.intCachedBytes = 262144;
  in.lAnyBytesUnwritten = true;
  const TGrid g = Paint(DrawUsageBar(in, "."), 100, 12);
  EXPECT_TRUE(ColumnsOf(g, 11, TBarColour::CacheDirty).empty());
}

TEST(UsageBar, CacheIndicatorColourHintAndReloadLock) {
  const TRCacheIndicator dirty = CacheIndicatorState(true);
  EXPECT_EQ(dirty.colour, TBarColour::CacheDirty);
  EXPECT_EQ(dirty.strHint, "Don't remove the Zelto-card - Click to empty cache");
  // Reload is locked as long as bytes are unwritten and allowed again once the cache is clean.
  EXPECT_FALSE(dirty.lReloadEnabled);
  const TRCacheIndicator clean = CacheIndicatorState(false);
  EXPECT_EQ(clean.colour, TBarColour::CacheClean);
  EXPECT_EQ(clean.strHint, "Zelto-card can safely be removed");
  EXPECT_TRUE(clean.lReloadEnabled);
}

TEST(UsageBar, RoundingIsHalfToEvenAndSafeForHugeValues) {
  EXPECT_EQ(RoundScreen(0.5), 0);
  EXPECT_EQ(RoundScreen(1.5), 2);
  EXPECT_EQ(RoundScreen(2.5), 2);
  EXPECT_EQ(RoundScreen(-0.5), 0);
  EXPECT_EQ(RoundScreen(2.51), 3);
  // The exact result for so large a value is left open; it has to stay positive and far beyond any
  // screen width. NaN counts as 0.
  EXPECT_GT(RoundScreen(1e300), 1000000);
  EXPECT_EQ(RoundScreen(std::nan("")), 0);
}

}  // namespace
