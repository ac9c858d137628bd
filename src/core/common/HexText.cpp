#include "core/common/HexText.h"

namespace zelto {

std::string HexText(std::uint64_t intValue, int intDigits) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string str;
  do {
    str.insert(str.begin(), kDigits[intValue & 0x0F]);
    intValue >>= 4;
  } while (intValue != 0);
  if (static_cast<int>(str.size()) < intDigits) str.insert(0, static_cast<std::size_t>(intDigits) - str.size(), '0');
  return str;
}

}  // namespace zelto
