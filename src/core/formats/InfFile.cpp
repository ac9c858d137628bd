#include "core/formats/InfFile.h"

#include <sstream>

#include "core/common/HexText.h"
#include "core/common/TextCompare.h"
#include "core/formats/TapeFiles.h"

namespace zelto {
namespace {

std::optional<std::uint32_t> HexNumber(const std::string& str) {
  if (str.empty() || str.size() > 8) return std::nullopt;
  std::uint32_t v = 0;
  for (const char c : str) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (d < 0) return std::nullopt;
    v = v << 4 | static_cast<std::uint32_t>(d);
  }
  return v;
}

std::string Address(std::uint32_t v) { return HexText(v, v > 0xFFFFFF ? 8 : 6); }

}  // namespace

std::string InfText(const std::string& strName, std::uint32_t intLoad, std::uint32_t intExec, bool lLocked,
                    const std::vector<std::uint8_t>& aData) {
  return strName + " " + Address(intLoad) + " " + Address(intExec) + " " + HexText(aData.size(), 6) +
         (lLocked ? " L" : "") + " CRC=" + HexText(AcornCRC(aData), 4) + "\n";
}

std::optional<TRInfFile> ParseInf(const std::string& strText) {
  std::string strLine = strText.substr(0, strText.find_first_of("\r\n"));
  std::istringstream in(strLine);
  std::vector<std::string> aFields;
  for (std::string str; in >> str;) aFields.push_back(str);
  if (aFields.size() < 2) return std::nullopt;
  TRInfFile r;
  r.strName = aFields[0];
  const std::optional<std::uint32_t> intLoad = HexNumber(aFields[1]);
  if (!intLoad) return std::nullopt;
  r.intLoad = *intLoad;
  std::size_t intNumbers = 0;
  for (std::size_t i = 2; i < aFields.size(); ++i) {
    const std::string& str = aFields[i];
    if (SameText(str, "L") || SameText(str, "Locked")) {
      r.lLocked = true;
    } else if (str.size() > 4 && SameText(str.substr(0, 4), "CRC=")) {
      if (const auto v = HexNumber(str.substr(4)); v && *v <= 0xFFFF) r.intCRC = static_cast<std::uint16_t>(*v);
    } else if (intNumbers < 2 && HexNumber(str)) {
      if (intNumbers == 0)
        r.intExec = *HexNumber(str);
      else
        r.intLength = *HexNumber(str);
      ++intNumbers;
    }
  }
  return r;
}

std::uint32_t DFSAddress(std::uint32_t intAddress) {
  if ((intAddress & 0xFFFF0000u) == 0xFFFF0000u || (intAddress & 0xFFFF0000u) == 0x00FF0000u)
    return 0x30000u | (intAddress & 0xFFFF);
  return intAddress & 0x3FFFF;
}

std::uint32_t InfAddress(std::uint32_t intDFSAddress) {
  return (intDFSAddress & 0x30000u) == 0x30000u ? 0xFF0000u | (intDFSAddress & 0xFFFF) : intDFSAddress;
}

}  // namespace zelto
