/*
 * Formats a 32-bit number as hex or grouped decimal, as the caller's flag selects.
 */
#include "gui/view/ObjectInfoText.h"
#include "core/common/HexText.h"

#include "core/view/CardInfoText.h"

std::string ObjectNumberText(std::uint32_t intValue, bool lShowNumbersInHex, const std::string& strThousandsSeparator) {
  if (lShowNumbersInHex) return zelto::HexText(static_cast<std::uint64_t>(intValue), 10);
  // The largest value, 4294967295, has 13 characters once three one-character separators are
  // added.
  return zelto::FormatGroupedNumber(intValue, strThousandsSeparator, 13);
}
