/*
 * Formats bytes that the caller has already read into rows of offset, hex and characters, and
 * decides whether the end marker follows. HexViewByteCount gives the number of bytes to read;
 * ShowHexView works out the same number again, so both calls need the same size and total.
 */
#include "core/view/HexViewText.h"

#include <algorithm>

namespace zelto {
namespace {

std::uint32_t Clamp(std::uint32_t intValue, std::uint32_t intMin, std::uint32_t intMax) {
  return std::min(std::max(intValue, intMin), intMax);
}

char ShownCharacter(std::uint8_t intByte) {
  // Bytes from 128 up pass through unchanged as 8-bit characters.
  return (intByte < 32 || intByte == 127) ? '.' : static_cast<char>(intByte);
}

}  // namespace

std::uint32_t HexViewByteCount(std::uint32_t intSizeInBytes, std::uint32_t intHexBytesTotal) {
  // A total of 100 is raised to 256 and one of 5000 lowered to 2048, but a 40-byte object still
  // gives 40.
  return std::min(intSizeInBytes, Clamp(intHexBytesTotal, kHexBytesTotalMin, kHexBytesTotalMax));
}

std::vector<std::string> ShowHexView(const std::vector<std::uint8_t>& aBytes, bool lReadOK,
                                     std::uint32_t intSizeInBytes, std::uint32_t intHexBytesTotal,
                                     std::uint32_t intHexBytesperrow) {
  const std::uint32_t intShown = HexViewByteCount(intSizeInBytes, intHexBytesTotal);
  const std::uint32_t intPerRow = Clamp(intHexBytesperrow, kHexBytesPerRowMin, kHexBytesPerRowMax);
  // Bounds the rows by what was really read, so a short read never indexes past aBytes.
  const std::size_t intAvailable = std::min<std::size_t>(intShown, aBytes.size());
  std::vector<std::string> aLines;
  if (lReadOK) {
    for (std::size_t intRow = 0; intRow < intAvailable; intRow += intPerRow) {
      std::string strHex = HexText(intRow, 4) + "  ";
      std::string strChars;
      for (std::uint32_t k = 1; k <= intPerRow; ++k) {
        const std::size_t intOffset = intRow + k - 1;
        if (intOffset < intAvailable) {
          strHex += HexText(aBytes[intOffset], 2) + " ";
          strChars += ShownCharacter(aBytes[intOffset]);
        } else {
          // Blanks as wide as a hex byte and its space keep the character column of a short last
          // row aligned.
          strHex += "   ";
          strChars += ' ';
        }
        // A gap follows each group of eight except at the row's end: 16 per row has one gap, after
        // the eighth byte.
        if (k % 8 == 0 && k != intPerRow) {
          strHex += ' ';
          strChars += ' ';
        }
      }
      aLines.push_back(strHex + " " + strChars);
    }
  }
  // A read that gave fewer bytes than the object has (a card that holds only part
  // of it) did not show its end.
  if (intShown == intSizeInBytes && (!lReadOK || aBytes.size() >= intShown)) aLines.emplace_back("-EOF-");
  return aLines;
}

}  // namespace zelto
