#include "core/add/SpaceTotals.h"

#include <cstdio>

#include "core/view/CardInfoText.h"

namespace zelto {

namespace {

std::int64_t RoundUp(std::int64_t intLength, std::uint32_t intSectorSize) {
  const std::int64_t intSector = intSectorSize == 0 ? 1 : intSectorSize;
  return (intLength + intSector - 1) / intSector * intSector;
}

// The data part of an entry on the card, before rounding.
std::int64_t DataLength(const TRZelto_RawCatalogueEntry& rEntry) {
  switch (rEntry.rZeltoCatEntry.intObjectMaintype) {
    case 1:
    case 2:
      return rEntry.intUseableDataLength;
    case 3:
      // A DFS disc takes what squash or expand will make of it (a two-sided one its
      // own length); the other discs and tapes what they show.
      if (IsDFSImage(rEntry.rZeltoCatEntry)) return SizeOnZelto(rEntry);
      return rEntry.rZeltoCatEntry.intSizeInBytes;
    default:
      return 0;
  }
}

}  // namespace

TRSpaceTotals AddSpaceTotals(const TAddList& aAddList, std::uint32_t intSectorSize, std::int64_t intTotalUsable,
                             std::int64_t intTotalUsed) {
  TRSpaceTotals r;
  for (const TRZelto_RawCatalogueEntry& rEntry : aAddList) {
    if (rEntry.intUseableDataLength != 0) r.intNeeded += RoundUp(DataLength(rEntry), intSectorSize);
    r.intNeeded += kObjectHeaderSize;
  }
  const std::int64_t intCount = static_cast<std::int64_t>(aAddList.size());
  r.intNeeded += std::int64_t{kEntrySize} * ((intCount - 1) / 8 + 1);
  r.intFree = intTotalUsable - intTotalUsed - kSafetyZone - r.intNeeded;
  return r;
}

std::string SpaceFigureText(std::int64_t intValue, bool lShowNumbersInHex, const std::string& strThousandsSeparator) {
  if (!lShowNumbersInHex) return FormatGroupedNumber(intValue, strThousandsSeparator, 13);
  const bool lNegative = intValue < 0;
  const unsigned long long intSize =
      lNegative ? 0ULL - static_cast<unsigned long long>(intValue) : static_cast<unsigned long long>(intValue);
  char szText[24];
  std::snprintf(szText, sizeof szText, "%s%8.8llX", lNegative ? "-" : "", intSize);
  return szText;
}

}  // namespace zelto
