#include "core/view/CardInfoText.h"

#include "core/common/HexText.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <vector>

#include "core/card/Zelto.h"

namespace zelto {

std::string FormatGroupedNumber(std::int64_t intValue, const std::string& strThousandsSeparator, int intWidth) {
  // Work on the magnitude as unsigned so that the lowest 64-bit number has one too.
  const bool lNegative = intValue < 0;
  std::uint64_t intMagnitude =
      lNegative ? 0 - static_cast<std::uint64_t>(intValue) : static_cast<std::uint64_t>(intValue);
  const std::string strDigits = std::to_string(intMagnitude);
  std::string strText = lNegative ? "-" : "";
  for (std::size_t i = 0; i < strDigits.size(); ++i) {
    if (i > 0 && (strDigits.size() - i) % 3 == 0) strText += strThousandsSeparator;
    strText += strDigits[i];
  }
  // The separator may be several bytes (UTF-8); pad by what the eye sees.
  std::size_t intShown = strText.size();
  if (!strThousandsSeparator.empty()) {
    const std::size_t intGroups = (strDigits.size() - 1) / 3;
    intShown -= intGroups * (strThousandsSeparator.size() - 1);
  }
  if (intWidth > 0 && intShown < static_cast<std::size_t>(intWidth))
    strText.insert(0, static_cast<std::size_t>(intWidth) - intShown, ' ');
  return strText;
}


}  // namespace zelto

namespace {

// The card info less its free-space map.
TRCardInfo CardSummaryOf(const TZelto& rZelto) {
  TRCardInfo rInfo;
  rInfo.lValidDevice = rZelto.lValidDevice();
  rInfo.lValidZelto = rZelto.lValidZelto();
  rInfo.intTotalMMCSizeReal = rZelto.intTotalMMCSizeReal();
  rInfo.intTotalMMCSizeUsable = rZelto.intTotalMMCSizeUsable();
  rInfo.intTotalUsed = rZelto.intTotalUsed();
  for (const TRZelto_CatalogueEntry* pEntry : rZelto.aCatalogue()) {
    if (pEntry->intObjectMaintype < 4) ++rInfo.aKindCounts[pEntry->intObjectMaintype];
    if (pEntry->intObjectMaintype == zelto::kTypeDeleted) rInfo.intDeletedBytes += pEntry->intSizeInBytes;
  }
  return rInfo;
}

}  // namespace

TRCardInfo CardInfoOf(const TZelto& rZelto) {
  TRCardInfo rInfo = CardSummaryOf(rZelto);
  rInfo.aFreespaceMap = rZelto.aFreespaceMap();
  return rInfo;
}

namespace {

// The lines above the free-space map's blocks (all lines of a card without a catalogue).
std::vector<std::string> SummaryLines(const TRCardInfo& rInfo, bool lShowNumbersInHex,
                                      const std::string& strThousandsSeparator) {
  std::vector<std::string> aLines;
  if (!rInfo.lValidDevice) return aLines;
  // Damaged entries can claim more than the card holds: the free figure is then
  // negative, shown with its sign rather than as a huge number.
  auto Size = [&](std::int64_t intValue) {
    if (!lShowNumbersInHex) return zelto::FormatGroupedNumber(intValue, strThousandsSeparator, 13);
    return intValue < 0 ? "-" + zelto::HexText(0ULL - static_cast<std::uint64_t>(intValue), 10)
                        : zelto::HexText(static_cast<std::uint64_t>(intValue), 10);
  };
  auto Count = [&](std::uint32_t intValue) { return zelto::FormatGroupedNumber(intValue, strThousandsSeparator, 6); };
  aLines.push_back("Physical size   : " + Size(rInfo.intTotalMMCSizeReal) + " bytes");
  aLines.push_back("Available size  : " + Size(rInfo.intTotalMMCSizeUsable) + " bytes");
  if (!rInfo.lValidZelto) return aLines;

  const std::int64_t intSafetyZone = zelto::kSafetyZone;
  aLines.push_back("Usable size     : " + Size(rInfo.intTotalMMCSizeUsable - intSafetyZone) + " bytes");
  aLines.push_back("Used            : " + Size(rInfo.intTotalUsed) + " bytes");
  aLines.push_back("Free            : " + Size(rInfo.intTotalMMCSizeUsable - rInfo.intTotalUsed - intSafetyZone) +
                   " bytes");
  aLines.emplace_back();
  std::string strDeleted = "Deleted objects : " + Count(rInfo.aKindCounts[zelto::kTypeDeleted]);
  if (rInfo.intDeletedBytes != 0) {
    strDeleted += " (" +
                  (lShowNumbersInHex ? zelto::HexText(static_cast<std::uint64_t>(rInfo.intDeletedBytes), 10)
                                     : zelto::FormatGroupedNumber(rInfo.intDeletedBytes, strThousandsSeparator)) +
                  " bytes)";
  }
  aLines.push_back(strDeleted);
  aLines.push_back("Filing systems  : " + Count(rInfo.aKindCounts[zelto::kTypeFilingSystem]));
  aLines.push_back("Tools           : " + Count(rInfo.aKindCounts[zelto::kTypeTool]));
  aLines.push_back("Discs/tapes     : " + Count(rInfo.aKindCounts[zelto::kTypeImage]));
  aLines.emplace_back();
  aLines.push_back("Free space map:");
  aLines.push_back("        Address           Size");
  aLines.push_back("  -------------  -------------");
  return aLines;
}

// A 32-bit number as the 10 hex digits (zero-padded) that a map line shows, written at p.
void PutTenHexDigits(char* p, std::uint32_t intValue) {
  // Two digits a byte: a full card's map has tens of thousands of lines.
  static constexpr auto kPairs = [] {
    std::array<char, 512> a{};
    constexpr char kDigits[] = "0123456789ABCDEF";
    for (int k = 0; k < 256; ++k) {
      a[static_cast<std::size_t>(2 * k)] = kDigits[k >> 4];
      a[static_cast<std::size_t>(2 * k + 1)] = kDigits[k & 0x0F];
    }
    return a;
  }();
  p[0] = '0';
  p[1] = '0';
  for (int k = 4; k >= 1; --k, intValue >>= 8) std::memcpy(p + 2 * k, &kPairs[2 * (intValue & 0xFF)], 2);
}

constexpr char kHexBlockLine[] = "     AAAAAAAAAA     LLLLLLLLLL";
constexpr std::size_t kHexBlockLineLength = sizeof kHexBlockLine - 1;

// Puts one block's hex line of the free-space map, without a line end, at p. A card
// used for years has tens of thousands of blocks, so the line is made in place (one
// built beside the text and copied in would be read back at once).
void PutHexBlockLine(char* p, const TRZelto_FreespaceBlock& rBlock) {
  std::memcpy(p, kHexBlockLine, kHexBlockLineLength);
  PutTenHexDigits(p + 5, rBlock.intStartAddress);
  PutTenHexDigits(p + 20, rBlock.intLength);
}

// Appends one block's line of the free-space map, without a line end.
void AppendFreeBlockLine(std::string& str, const TRZelto_FreespaceBlock& rBlock, bool lShowNumbersInHex,
                         const std::string& strThousandsSeparator) {
  if (lShowNumbersInHex) {
    const std::size_t intAt = str.size();
    str.resize(intAt + kHexBlockLineLength);
    PutHexBlockLine(str.data() + intAt, rBlock);
  } else {
    str.append(2, ' ').append(zelto::FormatGroupedNumber(rBlock.intStartAddress, strThousandsSeparator, 13));
    str.append(2, ' ').append(zelto::FormatGroupedNumber(rBlock.intLength, strThousandsSeparator, 13));
  }
}

}  // namespace

std::vector<std::string> CardInfoLines(const TRCardInfo& rInfo, bool lShowNumbersInHex,
                                       const std::string& strThousandsSeparator) {
  std::vector<std::string> aLines = SummaryLines(rInfo, lShowNumbersInHex, strThousandsSeparator);
  if (!rInfo.lValidDevice || !rInfo.lValidZelto) return aLines;
  aLines.reserve(aLines.size() + rInfo.aFreespaceMap.size());
  for (const TRZelto_FreespaceBlock& rBlock : rInfo.aFreespaceMap)
    AppendFreeBlockLine(aLines.emplace_back(), rBlock, lShowNumbersInHex, strThousandsSeparator);
  return aLines;
}

std::vector<std::string> CardInfoLines(const TZelto& rZelto, bool lShowNumbersInHex,
                                       const std::string& strThousandsSeparator) {
  return CardInfoLines(CardInfoOf(rZelto), lShowNumbersInHex, strThousandsSeparator);
}

void WriteCardInfo(std::ostream& rOut, const TZelto& rZelto, bool lShowNumbersInHex,
                   const std::string& strThousandsSeparator) {
  const TRCardInfo rInfo = CardSummaryOf(rZelto);
  std::string strText;
  for (const std::string& strLine : SummaryLines(rInfo, lShowNumbersInHex, strThousandsSeparator)) {
    strText += strLine;
    strText += '\n';
  }
  if (rInfo.lValidDevice && rInfo.lValidZelto && lShowNumbersInHex) {
    // Lines of one length, put straight into a piece of the output.
    rOut.write(strText.data(), static_cast<std::streamsize>(strText.size()));
    constexpr std::size_t kLineLength = kHexBlockLineLength + 1;
    constexpr std::size_t kLines = 2048;
    std::vector<char> aPiece(kLines * kLineLength);
    std::size_t intLines = 0;
    for (const TRZelto_FreespaceBlock& rBlock : rZelto.aFreespaceMap()) {
      char* p = aPiece.data() + intLines * kLineLength;
      PutHexBlockLine(p, rBlock);
      p[kHexBlockLineLength] = '\n';
      if (++intLines == kLines) {
        rOut.write(aPiece.data(), static_cast<std::streamsize>(aPiece.size()));
        intLines = 0;
      }
    }
    rOut.write(aPiece.data(), static_cast<std::streamsize>(intLines * kLineLength));
    return;
  }
  if (rInfo.lValidDevice && rInfo.lValidZelto) {
    // Written in pieces, so that a map of tens of thousands of lines needs no text of its size.
    constexpr std::size_t kPiece = 64 * 1024;
    strText.reserve(kPiece + 256);
    for (const TRZelto_FreespaceBlock& rBlock : rZelto.aFreespaceMap()) {
      AppendFreeBlockLine(strText, rBlock, lShowNumbersInHex, strThousandsSeparator);
      strText += '\n';
      if (strText.size() >= kPiece) {
        rOut.write(strText.data(), static_cast<std::streamsize>(strText.size()));
        strText.clear();
      }
    }
  }
  rOut.write(strText.data(), static_cast<std::streamsize>(strText.size()));
}
