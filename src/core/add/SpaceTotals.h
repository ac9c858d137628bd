#pragma once
// The two figures at the foot of the add dialog: the card space the pending objects
// need (each rounded up to whole sectors, with its header block and the catalogue
// entries' share), and what would be left after the import.

#include <cstdint>
#include <string>

#include "core/add/RawCatalogueEntry.h"

namespace zelto {

struct TRSpaceTotals {
  std::int64_t intNeeded = 0;
  std::int64_t intFree = 0;  // below 0 when the objects do not fit
};

TRSpaceTotals AddSpaceTotals(const TAddList& aAddList, std::uint32_t intSectorSize, std::int64_t intTotalUsable,
                             std::int64_t intTotalUsed);

// A figure as the dialog shows it: 8 upper-case hex digits (a negative figure as "-"
// and the hex digits of its size), or "%13.0n" with the given separator.
std::string SpaceFigureText(std::int64_t intValue, bool lShowNumbersInHex, const std::string& strThousandsSeparator);

}  // namespace zelto
