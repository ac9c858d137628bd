#pragma once
// The text that describes the whole card (the details pane with the tree's root
// selected, and "zelto info"): sizes, counts by kind and the free-space map.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/card/ZeltoRecords.h"

class TZelto;

// The numbers the text is made of, taken from the card store.
struct TRCardInfo {
  bool lValidDevice = false;
  bool lValidZelto = false;
  std::int64_t intTotalMMCSizeReal = 0;
  std::int64_t intTotalMMCSizeUsable = 0;
  std::int64_t intTotalUsed = 0;
  std::uint32_t aKindCounts[4] = {};  // entries of main type 0 to 3; other types are not counted
  std::uint32_t intDeletedBytes = 0;  // sum of the sizes of main type 0, wrapping at 32 bits
  std::vector<TRZelto_FreespaceBlock> aFreespaceMap;
};

TRCardInfo CardInfoOf(const TZelto& rZelto);

// The lines of the card info: none without a valid device, only the two size
// lines without a Zelto catalogue. Sizes are "%10.10x" in hex mode and
// "%13.0n" otherwise, with strThousandsSeparator between groups of three digits.
std::vector<std::string> CardInfoLines(const TRCardInfo& rInfo, bool lShowNumbersInHex,
                                       const std::string& strThousandsSeparator);
std::vector<std::string> CardInfoLines(const TZelto& rZelto, bool lShowNumbersInHex,
                                       const std::string& strThousandsSeparator);
// Writes the same lines to rOut, each ended by "\n", in a few large writes ("zelto info").
void WriteCardInfo(std::ostream& rOut, const TZelto& rZelto, bool lShowNumbersInHex,
                   const std::string& strThousandsSeparator);

namespace zelto {

// "%W.0n": decimal with a separator between groups of three digits, right-aligned
// to intWidth characters (0: no padding); never cut.
std::string FormatGroupedNumber(std::int64_t intValue, const std::string& strThousandsSeparator, int intWidth = 0);

}  // namespace zelto
