#pragma once
// PC files for the analysis and import tests, written into a fresh temporary folder.


#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fakes/TempFolder.h"
#include "formats/FormatFixtures.h"

namespace addfixtures {

using TBytes = std::vector<std::uint8_t>;

using ::TTempFolder;

// A DFS side image of intImageBytes bytes: title, sector count, and one file that ends
// on sector intLastSector. Every byte behind the catalogue carries a pattern.
inline TBytes DFSSide(const std::string& strTitle, std::uint16_t intSectors, std::size_t intImageBytes,
                      std::uint16_t intLastSector = 9) {
  TBytes a(intImageBytes);
  for (std::size_t i = 512; i < a.size(); ++i) a[i] = static_cast<std::uint8_t>(i * 13 + 5);
  std::fill(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(512, a.size())), std::uint8_t{0});
  for (std::size_t i = 0; i < 12 && i < strTitle.size(); ++i)
    a[i < 8 ? i : 248 + i] = static_cast<std::uint8_t>(strTitle[i]);
  a[263] = static_cast<std::uint8_t>(intSectors & 0xFF);
  a[262] = static_cast<std::uint8_t>(intSectors >> 8);
  // One file "$.GAME" from sector 2 to intLastSector.
  const std::uint32_t intLength = (std::uint32_t{intLastSector} - 1) * 256;
  const char szName[] = "GAME   $";
  std::copy(szName, szName + 8, a.begin() + 8);
  a[261] = 8;
  a[268] = static_cast<std::uint8_t>(intLength & 0xFF);
  a[269] = static_cast<std::uint8_t>((intLength >> 8) & 0xFF);
  a[270] = static_cast<std::uint8_t>(((intLength >> 16) & 3) << 4);
  a[271] = 2;
  return a;
}

// Interleaves two sides track by track (10 sectors of 256 bytes) as a .dsd file holds them.
inline TBytes InterleaveDSD(const TBytes& aSide0, const TBytes& aSide1) {
  constexpr std::size_t kTrack = 2560;
  TBytes a;
  for (std::size_t intAt = 0; intAt < aSide0.size(); intAt += kTrack) {
    a.insert(a.end(), aSide0.begin() + static_cast<std::ptrdiff_t>(intAt),
             aSide0.begin() + static_cast<std::ptrdiff_t>(intAt + kTrack));
    a.insert(a.end(), aSide1.begin() + static_cast<std::ptrdiff_t>(intAt),
             aSide1.begin() + static_cast<std::ptrdiff_t>(intAt + kTrack));
  }
  return a;
}

inline void Put(TBytes& a, std::uint32_t intValue, int intBytes) {
  for (int i = 0; i < intBytes; ++i) a.push_back(static_cast<std::uint8_t>(intValue >> (8 * i)));
}

// One tape block of a file's only (last) block, with intDataLength bytes of data.
inline TBytes TapeBlock(const std::string& strName, std::size_t intDataLength) {
  TBytes a;
  a.reserve(strName.size() + intDataLength + 23);
  a.push_back(0x2A);
  for (const char c : strName) a.push_back(static_cast<std::uint8_t>(c));
  a.push_back(0);
  Put(a, 0x1900, 4);  // load address
  Put(a, 0x8023, 4);  // execution address
  Put(a, 0, 2);       // block number
  Put(a, static_cast<std::uint32_t>(intDataLength), 2);
  a.push_back(0x80);  // last block
  Put(a, 0, 4);
  Put(a, 0x1234, 2);
  for (std::size_t i = 0; i < intDataLength; ++i) a.push_back(static_cast<std::uint8_t>(i * 3 + 1));
  Put(a, 0x5678, 2);
  return a;
}

inline void PutChunk(TBytes& a, std::uint16_t intId, const TBytes& aBody) {
  Put(a, intId, 2);
  Put(a, static_cast<std::uint32_t>(aBody.size()), 4);
  a.insert(a.end(), aBody.begin(), aBody.end());
}

// A UEF container: an optional title chunk, a carrier tone, then each block in a 0x0100 chunk.
inline TBytes UEFFile(const std::string& strTitle, const std::vector<TBytes>& aBlocks) {
  TBytes a;
  for (const char c : std::string("UEF File!")) a.push_back(static_cast<std::uint8_t>(c));
  a.push_back(0);   // signature end
  a.push_back(10);  // version 0.10
  a.push_back(0);
  if (!strTitle.empty()) {
    TBytes aTitle(strTitle.begin(), strTitle.end());
    aTitle.push_back(0);
    PutChunk(a, 0x0009, aTitle);
  }
  PutChunk(a, 0x0110, {0xDC, 0x05});
  for (const TBytes& rBlock : aBlocks) PutChunk(a, 0x0100, rBlock);
  return a;
}

inline TBytes Joined(const std::vector<TBytes>& aParts) {
  TBytes a;
  for (const TBytes& r : aParts) a.insert(a.end(), r.begin(), r.end());
  return a;
}

using fixtures::Gzip;
using fixtures::RomWithACatalogueLikeHeader;

}  // namespace addfixtures
