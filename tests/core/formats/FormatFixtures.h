#pragma once
// Disc and tape images built byte by byte for the format tests.

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace fixtures {

using TBytes = std::vector<std::uint8_t>;

// ---- DFS sides ----

struct TDFSFileFields {
  std::string strName;  // up to 7 characters; shorter names are padded with spaces
  char chDir = '$';
  bool lLocked = false;
  std::uint16_t intLoad = 0;
  std::uint16_t intExec = 0;
  std::uint32_t intLength = 0;   // 18 bits
  std::uint16_t intSector = 2;   // 10 bits
  std::uint8_t intLoadHigh = 0;  // the two high bits of the load address as stored
  std::uint8_t intExecHigh = 0;
};

// A side image of intImageBytes zero bytes whose catalogue says intSectors sectors.
inline TBytes MakeDFSSide(std::uint16_t intSectors, std::size_t intImageBytes) {
  TBytes a(intImageBytes, 0);
  a[263] = static_cast<std::uint8_t>(intSectors & 0xFF);
  a[262] = static_cast<std::uint8_t>((intSectors >> 8) & 0x03);
  return a;
}
inline TBytes MakeDFSSide(std::uint16_t intSectors) { return MakeDFSSide(intSectors, std::size_t{intSectors} * 256); }

inline void SetDFSTitle(TBytes& a, const std::string& strTitle) {
  for (std::size_t i = 0; i < 12; ++i) {
    const std::uint8_t b = i < strTitle.size() ? static_cast<std::uint8_t>(strTitle[i]) : 0;
    a[i < 8 ? i : 256 + (i - 8)] = b;
  }
}

inline void SetDFSBoot(TBytes& a, std::uint8_t intOption) {
  a[262] = static_cast<std::uint8_t>((a[262] & ~0x30) | ((intOption & 3) << 4));
}

inline void MarkWatford(TBytes& a) {
  for (std::size_t i = 512; i < 520; ++i) a[i] = 0xAA;
}

// Writes the entry into the next free slot of the first catalogue, or of the Watford
// second catalogue once the first holds 31 files.
inline void AddDFSFile(TBytes& a, const TDFSFileFields& r) {
  std::size_t intNames = 8, intAddresses = 264, intCountByte = 261;
  if (a[261] >> 3 >= 31) intNames = 520, intAddresses = 776, intCountByte = 773;
  const std::size_t k = a[intCountByte] >> 3;
  const std::size_t n = intNames + 8 * k;
  const std::size_t d = intAddresses + 8 * k;
  for (std::size_t i = 0; i < 7; ++i) a[n + i] = i < r.strName.size() ? static_cast<std::uint8_t>(r.strName[i]) : ' ';
  a[n + 7] = static_cast<std::uint8_t>(r.chDir | (r.lLocked ? 0x80 : 0));
  a[d] = static_cast<std::uint8_t>(r.intLoad & 0xFF);
  a[d + 1] = static_cast<std::uint8_t>(r.intLoad >> 8);
  a[d + 2] = static_cast<std::uint8_t>(r.intExec & 0xFF);
  a[d + 3] = static_cast<std::uint8_t>(r.intExec >> 8);
  a[d + 4] = static_cast<std::uint8_t>(r.intLength & 0xFF);
  a[d + 5] = static_cast<std::uint8_t>((r.intLength >> 8) & 0xFF);
  a[d + 6] = static_cast<std::uint8_t>((r.intExecHigh & 3) << 6 | ((r.intLength >> 16) & 3) << 4 |
                                       (r.intLoadHigh & 3) << 2 | ((r.intSector >> 8) & 3));
  a[d + 7] = static_cast<std::uint8_t>(r.intSector & 0xFF);
  a[intCountByte] = static_cast<std::uint8_t>(a[intCountByte] + 8);
}

// A 16 KiB sideways ROM whose header happens to pass the catalogue test: byte 0 'L',
// no files, 800 sectors, the title's last four bytes 0xEA.
inline TBytes RomWithACatalogueLikeHeader() {
  TBytes a(16384, 0xEA);
  const std::uint8_t aHeader[] = {'L', 0x00, 0x80, 'L', 0x03, 0x80, 0x82, 0x0E, 0x01};
  std::copy(std::begin(aHeader), std::end(aHeader), a.begin());
  a[261] = 0x00;
  a[262] = 0x03;
  a[263] = 0x20;
  return a;
}

// ---- tape blocks and UEF containers ----

inline void PutWord(TBytes& a, std::uint32_t v) {
  a.push_back(static_cast<std::uint8_t>(v & 0xFF));
  a.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
inline void PutLong(TBytes& a, std::uint32_t v) {
  PutWord(a, v & 0xFFFF);
  PutWord(a, v >> 16);
}

// One tape block: sync byte, name, zero, addresses, block number, length, flag, next
// address, header check value, data, data check value (check values are arbitrary).
inline TBytes MakeTapeBlock(const std::string& strName, std::uint32_t intLoad, std::uint32_t intExec,
                            std::uint16_t intBlock, const TBytes& aData, std::uint8_t intFlag) {
  TBytes a;
  a.reserve(strName.size() + aData.size() + 23);
  a.push_back(0x2A);
  for (char c : strName) a.push_back(static_cast<std::uint8_t>(c));
  a.push_back(0);
  PutLong(a, intLoad);
  PutLong(a, intExec);
  PutWord(a, intBlock);
  PutWord(a, static_cast<std::uint32_t>(aData.size()));
  a.push_back(intFlag);
  PutLong(a, 0);
  PutWord(a, 0xBEEF);
  a.insert(a.end(), aData.begin(), aData.end());
  PutWord(a, 0xCAFE);
  return a;
}

inline TBytes DataOf(std::size_t intLength, std::uint8_t intSeed) {
  TBytes a(intLength);
  for (std::size_t i = 0; i < intLength; ++i) a[i] = static_cast<std::uint8_t>(intSeed + i * 7);
  return a;
}

inline TBytes Concat(std::initializer_list<TBytes> aParts) {
  TBytes a;
  for (const TBytes& r : aParts) a.insert(a.end(), r.begin(), r.end());
  return a;
}

inline TBytes UEFHeader(std::uint8_t intMinor = 10, std::uint8_t intMajor = 0, const char* szSignature = "UEF File!") {
  TBytes a(szSignature, szSignature + 9);
  a.push_back(0);
  a.push_back(intMinor);
  a.push_back(intMajor);
  return a;
}

inline TBytes Chunk(std::uint16_t intId, const TBytes& aBody) {
  TBytes a;
  PutWord(a, intId);
  PutLong(a, static_cast<std::uint32_t>(aBody.size()));
  a.insert(a.end(), aBody.begin(), aBody.end());
  return a;
}

inline TBytes TextBody(const std::string& str) {
  TBytes a(str.begin(), str.end());
  a.push_back(0);
  return a;
}

// A 0x0102 body holding aBytes framed as on tape (start bit 0, 8 data bits least
// significant first, stop bit 1), behind intIdleBits 1 bits.
inline TBytes ExplicitBitsBody(const TBytes& aBytes, std::size_t intIdleBits = 0) {
  std::vector<int> aBits(intIdleBits, 1);
  for (std::uint8_t b : aBytes) {
    aBits.push_back(0);
    for (int k = 0; k < 8; ++k) aBits.push_back((b >> k) & 1);
    aBits.push_back(1);
  }
  TBytes a((aBits.size() + 7) / 8 + 1, 0);
  a[0] = static_cast<std::uint8_t>(a.size() * 8 - aBits.size());
  for (std::size_t i = 0; i < aBits.size(); ++i)
    a[1 + i / 8] = static_cast<std::uint8_t>(a[1 + i / 8] | aBits[i] << (i % 8));
  return a;
}

// A 0x0104 body: data bits, parity letter, stop bits, then the bytes.
inline TBytes DefinedFormatBody(std::uint8_t intBits, char chParity, std::int8_t intStop, const TBytes& aBytes) {
  TBytes a{intBits, static_cast<std::uint8_t>(chParity), static_cast<std::uint8_t>(intStop)};
  a.insert(a.end(), aBytes.begin(), aBytes.end());
  return a;
}

// aPlain compressed as one gzip member.
inline TBytes Gzip(const TBytes& aPlain) {
  z_stream rStream{};
  if (deflateInit2(&rStream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  TBytes aOut(deflateBound(&rStream, static_cast<uLong>(aPlain.size())) + 32);
  rStream.next_in = const_cast<Bytef*>(aPlain.data());
  rStream.avail_in = static_cast<uInt>(aPlain.size());
  rStream.next_out = aOut.data();
  rStream.avail_out = static_cast<uInt>(aOut.size());
  const int intResult = deflate(&rStream, Z_FINISH);
  aOut.resize(intResult == Z_STREAM_END ? rStream.total_out : 0);
  deflateEnd(&rStream);
  return aOut;
}

}  // namespace fixtures
