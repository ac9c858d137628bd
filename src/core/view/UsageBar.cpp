/*
 * Turns the card store's figures into coloured rectangles, a hint and a caption for the usage bar.
 * UsageBarInput takes a snapshot of the figures, and DrawUsageBar works from that snapshot alone,
 * so it needs no store. Rectangles are listed in painting order, with later ones covering earlier
 * ones: background, then used space, then in the zoomed view the gaps and the cache strip.
 */
#include "core/view/UsageBar.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/card/Zelto.h"

namespace {

// Cuts a rectangle to the W by H image. The right and bottom edges are worked out before left and
// top are moved, so a left of -3 with width 10 becomes left 0 with width 7. A rectangle wholly
// outside ends with width or height 0, which AddRect drops.
TRBarRect Clipped(int intLeft, int intTop, int intWidth, int intHeight, TBarColour colour, int W, int H) {
  const int intRight = std::min(intLeft + intWidth, W);
  const int intBottom = std::min(intTop + intHeight, H);
  intLeft = std::max(intLeft, 0);
  intTop = std::max(intTop, 0);
  return {intLeft, intTop, std::max(intRight - intLeft, 0), std::max(intBottom - intTop, 0), colour};
}

void AddRect(TRUsageBarPicture& rPicture, const TRBarRect& rRect) {
  if (rRect.intWidth > 0 && rRect.intHeight > 0) rPicture.aRects.push_back(rRect);
}

// Columns for a share of the span: a card address range is mapped onto W pixels.
int Columns(double fltAmount, double fltSpan, int W) { return RoundScreen(fltAmount / fltSpan * W); }

// Paints the upper rows as used and then cuts the free blocks out of them. The scale runs from B,
// the end of the first free block, to T, the usable size less the safety zone. With B 1000, T 5000
// and W 200, a block at 2000 of length 1000 starts at column 50 and is 49 columns wide.
void DrawZoomed(const TRUsageBarInput& rIn, TRUsageBarPicture& rPicture) {
  const int W = rIn.intWidth;
  const int H = rIn.intHeight;
  const int intUpperRows = H - intCacheBarHeight;
  AddRect(rPicture, Clipped(0, 0, W, intUpperRows, TBarColour::Highlight, W, H));
  // Without a first block there is no scale, so the cache strip is left out too.
  if (rIn.aFreespaceMap.empty()) return;

  const TRZelto_FreespaceBlock& rFirst = rIn.aFreespaceMap.front();
  const double B = static_cast<double>(rFirst.intStartAddress) + rFirst.intLength;
  const double T = static_cast<double>(rIn.intTotalMMCSizeUsable) - zelto::kSafetyZone;
  const double S = T - B;
  if (S <= 0) return;  // nothing lies between the catalogue gap and the top: all used

  // Starts at 1 because the first block lies before B and only sets the scale.
  for (std::size_t i = 1; i < rIn.aFreespaceMap.size(); ++i) {
    const TRZelto_FreespaceBlock& rBlock = rIn.aFreespaceMap[i];
    const int X = Columns(rBlock.intStartAddress - B, S, W);
    const int N = Columns(rBlock.intLength, S, W);
    // One column fewer than the gap's width keeps neighbouring gaps apart.
    if (N > 0) AddRect(rPicture, Clipped(X, 0, N - 1, intUpperRows, TBarColour::Background, W, H));
  }

  if (intCacheBarHeight > 0) {
    const int X = Columns(static_cast<double>(rIn.intCacheStart) - B, S, W);
    const int N = Columns(rIn.intCachedBytes, S, W);
    // A cache that starts left of column 0 is left out altogether, while one running past the
    // right edge is clipped.
    if (X >= 0 && N > 0)
      AddRect(rPicture, Clipped(X, intUpperRows, N, intCacheBarHeight,
                                rIn.lAnyBytesUnwritten ? TBarColour::CacheDirty : TBarColour::CacheClean, W, H));
  }
}

}  // namespace

int RoundScreen(double fltValue) {
  // Clamp first: a huge or undefined quotient must not overflow the conversion.
  constexpr double kLimit = std::numeric_limits<int>::max() / 2;
  // Clamping does not catch NaN, and converting NaN to int is undefined.
  if (std::isnan(fltValue)) return 0;
  fltValue = std::clamp(fltValue, -kLimit, kLimit);
  // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
  return static_cast<int>(std::nearbyint(fltValue));
}

std::string UsageBarHint(std::int64_t intTotalUsed, std::int64_t intTotalMMCSizeUsable,
                         const std::string& strDecimalSeparator) {
  if (intTotalMMCSizeUsable <= 0) return {};
  const double fltPct = static_cast<double>(intTotalUsed) / static_cast<double>(intTotalMMCSizeUsable) * 100.0;
  char buf[64];
  // to_chars ignores the locale and writes a point, which is then swapped for the user's
  // separator. The buffer holds even the largest 64-bit count over a size of 1, which has 21
  // digits before the point.
  const auto result = std::to_chars(buf, buf + sizeof buf, fltPct, std::chars_format::fixed, 3);
  std::string strPct(buf, result.ptr);
  const std::size_t intPoint = strPct.find('.');
  if (intPoint != std::string::npos) strPct.replace(intPoint, 1, strDecimalSeparator);
  return strPct + "% of MMC used";
}

TRUsageBarInput UsageBarInput(const TZelto& rZelto, int intWidth, int intHeight, bool lZoomed) {
  TRUsageBarInput in;
  in.intWidth = intWidth;
  in.intHeight = intHeight;
  in.lZoomed = lZoomed;
  in.lValidZelto = rZelto.lValidZelto();
  in.lAnyBytesUnwritten = rZelto.lAnyBytesUnwritten();
  in.intTotalMMCSizeUsable = rZelto.intTotalMMCSizeUsable();
  in.intTotalUsed = rZelto.intTotalUsed();
  in.intCacheStart = rZelto.intCacheStart();
  in.intCachedBytes = rZelto.intCachedBytes();
  in.aFreespaceMap = rZelto.aFreespaceMap();
  return in;
}

TRUsageBarPicture DrawUsageBar(const TRUsageBarInput& rIn, const std::string& strDecimalSeparator) {
  TRUsageBarPicture picture;
  const int W = std::max(rIn.intWidth, 0);
  const int H = std::max(rIn.intHeight, 0);
  AddRect(picture, {0, 0, W, H, TBarColour::Background});
  picture.strHint = UsageBarHint(rIn.intTotalUsed, rIn.intTotalMMCSizeUsable, strDecimalSeparator);
  // Without a valid catalogue the bar stays plain background and strCaption stays unset, but the
  // hint is already filled in.
  if (!rIn.lValidZelto) return picture;

  if (rIn.lZoomed) {
    picture.strCaption = "MMC-Usage (zoomed)";
    DrawZoomed(rIn, picture);
  } else {
    picture.strCaption = "MMC-Usage";
    const double fltShare = rIn.intTotalMMCSizeUsable > 0
                                ? static_cast<double>(rIn.intTotalUsed) / static_cast<double>(rIn.intTotalMMCSizeUsable)
                                : 0.0;
    // At least one column is shown as used, even when the share is zero or rounds to zero.
    const int U = std::max(RoundScreen(fltShare * W), 1);
    AddRect(picture, Clipped(0, 0, U, H, TBarColour::Highlight, W, H));
  }
  return picture;
}

// Colour, hint and reload flag change together, so reloading is enabled just when no bytes wait to
// be written.
TRCacheIndicator CacheIndicatorState(bool lAnyBytesUnwritten) {
  if (lAnyBytesUnwritten) return {TBarColour::CacheDirty, "Don't remove the Zelto-card - Click to empty cache", false};
  return {TBarColour::CacheClean, "Zelto-card can safely be removed", true};
}
