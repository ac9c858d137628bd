#include "core/formats/TapeFiles.h"

#include <algorithm>

#include "core/formats/UEF.h"

namespace zelto {
namespace {

constexpr std::size_t kBlockData = 256;

std::uint16_t Word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Long(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
void PutLong(std::vector<std::uint8_t>& a, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) a.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutCRC(std::vector<std::uint8_t>& a, std::size_t intFrom) {
  const std::uint16_t intCRC = AcornCRC(a.data() + intFrom, a.size() - intFrom);
  a.push_back(static_cast<std::uint8_t>(intCRC >> 8));
  a.push_back(static_cast<std::uint8_t>(intCRC & 0xFF));
}

std::size_t NameLength(const std::uint8_t* p, std::size_t intAvailable) {
  std::size_t n = 0;
  while (n < 10 && 1 + n < intAvailable && p[1 + n] != 0) ++n;
  return n;
}

}  // namespace

std::uint16_t AcornCRC(const std::uint8_t* p, std::size_t intCount) {
  std::uint16_t intCRC = 0;
  for (std::size_t i = 0; i < intCount; ++i) {
    intCRC = static_cast<std::uint16_t>(intCRC ^ (p[i] << 8));
    for (int k = 0; k < 8; ++k)
      intCRC = static_cast<std::uint16_t>((intCRC & 0x8000) ? (intCRC << 1) ^ 0x1021 : intCRC << 1);
  }
  return intCRC;
}

std::vector<TRTapeFile> ReadTapeFiles(const std::vector<std::uint8_t>& aTape) {
  std::vector<TRTapeFile> aFiles;
  TRTapeFile rFile;
  bool lOpen = false;
  std::size_t intPos = 0;
  while (intPos < aTape.size()) {
    const std::uint8_t* p = aTape.data() + intPos;
    const std::size_t intLength = TapeBlockLength(p, aTape.size() - intPos);
    if (intLength == 0) break;
    const std::size_t n = NameLength(p, aTape.size() - intPos);
    const std::uint16_t intBlock = Word(p + 10 + n);
    const std::uint16_t intDataLength = Word(p + 12 + n);
    const std::uint8_t intFlag = p[14 + n];
    if (!lOpen) {
      rFile = TRTapeFile{};
      rFile.intFirstBlock = intPos;
      lOpen = true;
    }
    if (intBlock == 0) {
      rFile.strName.assign(p + 1, p + 1 + n);
      rFile.intLoad = Long(p + 2 + n);
      rFile.intExec = Long(p + 6 + n);
      rFile.lLocked = (intFlag & 0x01) != 0;
    }
    rFile.aData.insert(rFile.aData.end(), p + 21 + n, p + 21 + n + intDataLength);
    intPos += intLength;
    if (intFlag & 0x80) {
      rFile.intEndBlock = intPos;
      aFiles.push_back(std::move(rFile));
      lOpen = false;
    }
  }
  return aFiles;
}

std::vector<std::uint8_t> BuildTapeFile(const std::string& strName, std::uint32_t intLoad, std::uint32_t intExec,
                                        bool lLocked, const std::vector<std::uint8_t>& aData) {
  std::vector<std::uint8_t> aBlocks;
  const std::string strShort = strName.substr(0, std::min<std::size_t>(strName.size(), 10));
  const std::size_t intBlocks = aData.empty() ? 1 : (aData.size() + kBlockData - 1) / kBlockData;
  for (std::size_t b = 0; b < intBlocks; ++b) {
    const std::size_t intFrom = b * kBlockData;
    const std::size_t intCount = std::min(kBlockData, aData.size() - std::min(aData.size(), intFrom));
    const bool lLast = b + 1 == intBlocks;
    aBlocks.push_back(0x2A);
    const std::size_t intHeader = aBlocks.size();
    aBlocks.insert(aBlocks.end(), strShort.begin(), strShort.end());
    aBlocks.push_back(0);
    PutLong(aBlocks, intLoad);
    PutLong(aBlocks, intExec);
    aBlocks.push_back(static_cast<std::uint8_t>(b & 0xFF));
    aBlocks.push_back(static_cast<std::uint8_t>(b >> 8));
    aBlocks.push_back(static_cast<std::uint8_t>(intCount & 0xFF));
    aBlocks.push_back(static_cast<std::uint8_t>(intCount >> 8));
    // Bit 7: the file's last block; bit 6: a block without data; bit 0: locked.
    aBlocks.push_back(static_cast<std::uint8_t>((lLast ? 0x80 : 0) | (intCount == 0 ? 0x40 : 0) | (lLocked ? 1 : 0)));
    PutLong(aBlocks, 0);
    PutCRC(aBlocks, intHeader);
    const std::size_t intDataAt = aBlocks.size();
    aBlocks.insert(aBlocks.end(), aData.begin() + static_cast<std::ptrdiff_t>(intFrom),
                   aData.begin() + static_cast<std::ptrdiff_t>(intFrom + intCount));
    // Every block keeps its data check value, an empty one too, so every reader stays aligned.
    PutCRC(aBlocks, intDataAt);
  }
  return aBlocks;
}

std::vector<std::uint8_t> DeleteTapeFile(const std::vector<std::uint8_t>& aTape, std::size_t intIndex) {
  const std::vector<TRTapeFile> aFiles = ReadTapeFiles(aTape);
  if (intIndex >= aFiles.size()) return aTape;
  std::vector<std::uint8_t> a(aTape.begin(), aTape.begin() + static_cast<std::ptrdiff_t>(aFiles[intIndex].intFirstBlock));
  a.insert(a.end(), aTape.begin() + static_cast<std::ptrdiff_t>(aFiles[intIndex].intEndBlock), aTape.end());
  return a;
}

std::string CleanTapeName(const std::string& strPCName) {
  std::string str = strPCName;
  const std::size_t intDot = str.rfind('.');
  if (intDot != std::string::npos && intDot > 0) str = str.substr(0, intDot);
  for (char& c : str)
    if (static_cast<unsigned char>(c) <= 32 || static_cast<unsigned char>(c) >= 127) c = '_';
  if (str.size() > 10) str.resize(10);
  return str;
}

}  // namespace zelto
