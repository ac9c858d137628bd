/*
 * Splits a number into hex digits, lowest four bits first, in a local buffer, then appends them to
 * the caller's string, which keeps its earlier content.
 */
#include "core/common/HexText.h"

namespace zelto {

void AppendHexText(std::string& str, std::uint64_t intValue, int intDigits) {
  static const char kDigits[] = "0123456789ABCDEF";
  // Filled from the right: 16 digits hold any 64-bit number.
  char aDigits[16];
  char* pFirst = aDigits + sizeof aDigits;
  // The test comes last so that zero still gives one digit.
  do {
    *--pFirst = kDigits[intValue & 0x0F];
    intValue >>= 4;
  } while (intValue != 0);
  const std::size_t intLength = static_cast<std::size_t>(aDigits + sizeof aDigits - pFirst);
  // 0x1F with intDigits 4 gets two zeros: 001F.
  if (intDigits > 0 && static_cast<std::size_t>(intDigits) > intLength)
    str.append(static_cast<std::size_t>(intDigits) - intLength, '0');
  str.append(pFirst, intLength);
}

std::string HexText(std::uint64_t intValue, int intDigits) {
  std::string str;
  AppendHexText(str, intValue, intDigits);
  return str;
}

}  // namespace zelto
