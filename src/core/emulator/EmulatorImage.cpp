/*
 * Converts the bytes of a disc or tape object into the layout an emulator loads, wholly in memory.
 * EmulatorImage picks the branch by the entry's type: ADFS bytes pass through and only their size
 * chooses the extension, a plain tape is wrapped block by block, and everything else is split into
 * DFS sides. The object is taken by value, so bytes that need no change are moved rather than
 * copied.
 */
#include "core/emulator/EmulatorImage.h"

#include <algorithm>
#include <cstring>

#include "core/formats/DFSSides.h"
#include "core/formats/DSDImage.h"
#include "core/formats/UEF.h"

namespace zelto {

namespace {

constexpr std::uint8_t kUEFMinorVersion = 10;
constexpr std::uint8_t kUEFMajorVersion = 0;
constexpr std::uint16_t kChunkCarrierTone = 0x0110;
// Two seconds of the 2400 Hz lead tone a tape file starts with.
constexpr std::uint16_t kLeadToneCycles = 4800;

constexpr std::uint8_t kLastBlockFlag = 0x80;

// Writes the low byte first, as UEF wants: PutWord(a, 0x0110, 2) appends 10, then 01.
void PutWord(std::vector<std::uint8_t>& a, std::uint32_t intValue, int intBytes) {
  for (int i = 0; i < intBytes; ++i) a.push_back(static_cast<std::uint8_t>(intValue >> (8 * i)));
}

// A chunk is a two-byte id, a four-byte body length and the body; the length does not count the
// six header bytes.
void PutChunk(std::vector<std::uint8_t>& a, std::uint16_t intId, const std::uint8_t* pBody, std::size_t intSize) {
  PutWord(a, intId, 2);
  PutWord(a, static_cast<std::uint32_t>(intSize), 4);
  a.insert(a.end(), pBody, pBody + intSize);
}

bool StartsWith(const std::vector<std::uint8_t>& a, const std::uint8_t* pPrefix, std::size_t intSize) {
  return a.size() >= intSize && std::equal(pPrefix, pPrefix + intSize, a.begin());
}

bool IsUEFContainer(const std::vector<std::uint8_t>& a) {
  static const std::uint8_t kGzip[] = {0x1F, 0x8B};
  return StartsWith(a, reinterpret_cast<const std::uint8_t*>(kUEFSignature), sizeof kUEFSignature) ||
         StartsWith(a, kGzip, sizeof kGzip);
}

const char* ADFSExtension(std::size_t intSize) {
  if (intSize <= kADFSSmallBytes) return ".adf";
  if (intSize <= kADFSMediumBytes) return ".adm";
  return ".adl";
}

}  // namespace

std::vector<std::uint8_t> InterleaveDSD(const std::vector<std::uint8_t>& aObject, std::uint32_t intSide0Bytes) {
  const std::size_t intSide0 = std::min<std::size_t>(intSide0Bytes, aObject.size());
  const std::size_t intSide1 = aObject.size() - intSide0;
  // Rounds the longer side up to whole tracks: sides of 102400 and 5000 bytes need 40 and 2
  // tracks, so both get 40 and the image is 204800 bytes.
  const std::size_t intTracks = (std::max(intSide0, intSide1) + kDFSTrackBytes - 1) / kDFSTrackBytes;
  std::vector<std::uint8_t> aImage(2 * intTracks * kDFSTrackBytes, 0);
  const std::size_t aStart[2] = {0, intSide0};
  const std::size_t aLength[2] = {intSide0, intSide1};
  for (std::size_t intTrack = 0; intTrack < intTracks; ++intTrack) {
    for (std::size_t intSide = 0; intSide < 2; ++intSide) {
      const std::size_t intFrom = intTrack * kDFSTrackBytes;
      if (intFrom >= aLength[intSide]) continue;
      const std::size_t intCount = std::min(kDFSTrackBytes, aLength[intSide] - intFrom);
      // Slot 2 * track + side puts side 1 of track 3 into slot 7, at byte 17920. A short last
      // track leaves the rest of its slot at zero.
      std::memcpy(aImage.data() + (2 * intTrack + intSide) * kDFSTrackBytes, aObject.data() + aStart[intSide] + intFrom,
                  intCount);
    }
  }
  return aImage;
}

std::vector<std::uint8_t> WrapTapeInUEF(const std::vector<std::uint8_t>& aBlocks) {
  std::vector<std::uint8_t> aImage(kUEFSignature, kUEFSignature + sizeof kUEFSignature);
  aImage.push_back(kUEFMinorVersion);
  aImage.push_back(kUEFMajorVersion);
  // 4800 is 0x12C0, so the body of the tone chunk is C0 12, low byte first.
  const std::uint8_t aTone[2] = {kLeadToneCycles & 0xFF, kLeadToneCycles >> 8};
  bool lFileStarts = true;
  std::size_t intAt = 0;
  // A length of 0 ends the loop, so whatever lies from there on is not copied.
  while (const std::size_t intLength = TapeBlockLength(aBlocks.data() + intAt, aBlocks.size() - intAt)) {
    if (lFileStarts) PutChunk(aImage, kChunkCarrierTone, aTone, sizeof aTone);
    const std::uint8_t* pBlock = aBlocks.data() + intAt;
    PutChunk(aImage, kUEFChunkImplicitData, pBlock, intLength);
    // The last block of a file carries the flag, so the block after it begins a new file and gets
    // a tone ahead of it.
    lFileStarts = (TapeBlockFlag(pBlock, intLength) & kLastBlockFlag) != 0;
    intAt += intLength;
  }
  return aImage;
}

TREmulatorImage EmulatorImage(const TRZelto_CatalogueEntry& rEntry, std::vector<std::uint8_t> aObject) {
  TREmulatorImage r;
  if (rEntry.intObjectMaintype == kTypeImage && rEntry.intObjectSubtype == kImageADFS) {
    r.strExtension = ADFSExtension(aObject.size());
    r.aBytes = std::move(aObject);
  } else if (rEntry.intObjectMaintype == kTypeImage && rEntry.intObjectSubtype == kImageTape) {
    r.strExtension = ".uef";
    r.aBytes = IsUEFContainer(aObject) ? std::move(aObject) : WrapTapeInUEF(aObject);
  } else {
    const std::vector<TRDFSObjectSide> aSides = DFSObjectSides(aObject);
    if (aSides.size() >= 2) {
      r.strExtension = ".dsd";
      // Sides 2 and on have no place in a two-sided image.
      const std::size_t intSidesEnd = aSides.size() > 2 ? aSides[2].intOffset : aObject.size();
      // Cut before interleaving, since InterleaveDSD takes everything behind side 0 as side 1.
      aObject.resize(std::min<std::size_t>(aObject.size(), intSidesEnd));
      r.aBytes = InterleaveDSD(aObject, aSides[1].intOffset);
    } else {
      r.strExtension = ".ssd";
      r.aBytes = std::move(aObject);
    }
  }
  return r;
}

}  // namespace zelto
