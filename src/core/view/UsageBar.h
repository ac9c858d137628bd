#pragma once
// Geometry of the usage bar and the state of the cache indicator, worked out from
// the card store's figures alone (no card reads), so that the GUI only paints.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/card/ZeltoRecords.h"

class TZelto;

// Colours by role; the GUI maps the two system roles to its palette.
enum class TBarColour {
  Background,  // background and free space (the system scroll-bar colour)
  Highlight,   // used space (the system highlight colour)
  CacheDirty,  // red, RGB (255, 0, 0)
  CacheClean,  // green, RGB (0, 128, 0)
};

struct TRBarRect {
  int intLeft;  // first column
  int intTop;   // first row
  int intWidth;
  int intHeight;
  TBarColour colour;
};

struct TRUsageBarInput {
  int intWidth = 0;   // W, the image's width in pixels
  int intHeight = 0;  // H
  bool lZoomed = false;
  bool lValidZelto = false;
  bool lAnyBytesUnwritten = false;
  std::int64_t intTotalMMCSizeUsable = 0;
  std::int64_t intTotalUsed = 0;
  std::int64_t intCacheStart = 0;
  std::uint32_t intCachedBytes = 0;
  std::vector<TRZelto_FreespaceBlock> aFreespaceMap;
};

struct TRUsageBarPicture {
  // Painted in order over the image; already clipped to it. The first fills it all.
  std::vector<TRBarRect> aRects;
  std::string strHint;                    // the bar's hint: "12.500% of MMC used" or empty
  std::optional<std::string> strCaption;  // the group box's new caption, or keep the old one
};

inline constexpr std::uint16_t intCacheBarHeight = 2;

TRUsageBarInput UsageBarInput(const TZelto& rZelto, int intWidth, int intHeight, bool lZoomed);

// strDecimalSeparator is the user's decimal separator for the percentage.
TRUsageBarPicture DrawUsageBar(const TRUsageBarInput& rInput, const std::string& strDecimalSeparator);

// The hint text of the bar alone.
std::string UsageBarHint(std::int64_t intTotalUsed, std::int64_t intTotalMMCSizeUsable,
                         const std::string& strDecimalSeparator);

struct TRCacheIndicator {
  TBarColour colour;  // CacheDirty or CacheClean
  std::string strHint;
  bool lReloadEnabled;
};
TRCacheIndicator CacheIndicatorState(bool lAnyBytesUnwritten);

// Screen geometry rounds to the nearest integer, halves to the even neighbour.
int RoundScreen(double fltValue);
