#include "core/formats/UEF.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/common/TextCompare.h"

namespace {

constexpr std::uint8_t kSyncByte = 0x2A;
constexpr std::size_t kMaxNameLength = 10;
constexpr std::size_t kBlockOverhead = 23;  // sync, name end, 19 header bytes, data check value
constexpr std::size_t kUEFHeaderSize = 12;
constexpr std::size_t kChunkHeaderSize = 6;

constexpr std::uint16_t kChunkOrigin = 0x0000;
constexpr std::uint16_t kChunkTitle = 0x0009;
constexpr std::uint16_t kChunkExplicitData = 0x0102;
constexpr std::uint16_t kChunkDefinedData = 0x0104;

std::uint16_t Word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Long(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

std::string TextUpToZero(const std::uint8_t* p, std::size_t intSize) {
  const auto* pEnd = std::find(p, p + intSize, std::uint8_t{0});
  return std::string(p, pEnd);
}

// Length of the name field of the block at p: up to 10 characters, ending early at a zero byte.
std::size_t NameLength(const std::uint8_t* p, std::size_t intAvailable) {
  std::size_t n = 0;
  while (n < kMaxNameLength && 1 + n < intAvailable && p[1 + n] != 0) ++n;
  return n;
}

// Bytes the tape block at p takes of intAvailable, or 0 when it is not a block or does
// not fit. With lAtChunkEnd a block of data length 0 that ends exactly where the
// available bytes end, without a data check value (n + 21 bytes), is whole too: real
// tapes carry no check value behind no data.
std::size_t BlockLength(const std::uint8_t* p, std::size_t intAvailable, bool lAtChunkEnd = false) {
  if (intAvailable == 0 || p[0] != kSyncByte) return 0;
  const std::size_t n = NameLength(p, intAvailable);
  if (intAvailable < n + kBlockOverhead - 2) return 0;  // the header alone does not fit
  const std::uint16_t intDataLength = Word(p + 12 + n);
  if (lAtChunkEnd && intDataLength == 0 && intAvailable == n + kBlockOverhead - 2) return intAvailable;
  const std::size_t intLength = n + intDataLength + kBlockOverhead;
  return intLength <= intAvailable ? intLength : 0;
}

std::string ChunkName(std::uint16_t intId) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string str = "0x";
  for (int intShift = 12; intShift >= 0; intShift -= 4) str += kDigits[(intId >> intShift) & 0x0F];
  return str;
}

// Chunk 0x0102 holds tape bits with their start and stop bits; its first byte says how
// many bits of the last byte are unused. Frames each byte as a 0x0100 chunk would hold
// it: idle 1 bits are passed over, a 0 start bit opens 8 data bits (least significant
// first) that a 1 stop bit must close. False when the bits do not form whole frames.
bool DecodeExplicitBits(const std::uint8_t* pBody, std::size_t intSize, std::vector<std::uint8_t>& aBytes) {
  if (intSize == 0) return true;
  const std::size_t intAvailable = (intSize - 1) * 8;
  const std::size_t intClaimed = intSize * 8 > pBody[0] ? intSize * 8 - pBody[0] : 0;
  const std::size_t intBits = std::min(intAvailable, intClaimed);
  auto Bit = [pBody](std::size_t i) { return (pBody[1 + i / 8] >> (i % 8)) & 1; };
  std::size_t i = 0;
  while (i < intBits) {
    if (Bit(i) == 1) {
      ++i;
      continue;
    }
    if (i + 9 >= intBits || Bit(i + 9) != 1) return false;
    std::uint8_t intByte = 0;
    for (std::size_t k = 0; k < 8; ++k) intByte = static_cast<std::uint8_t>(intByte | Bit(i + 1 + k) << k);
    aBytes.push_back(intByte);
    i += 10;
  }
  return true;
}

}  // namespace

std::size_t TapeBlockLength(const std::uint8_t* p, std::size_t intAvailable) { return BlockLength(p, intAvailable); }

std::uint8_t TapeBlockFlag(const std::uint8_t* p, std::size_t intLength) { return p[14 + NameLength(p, intLength)]; }

bool TUEF::FetchUEF(const std::uint8_t* pBuffer, std::size_t intTotalImgSize) {
  if (pBuffer == nullptr || intTotalImgSize == 0) return false;
  if (pBuffer[0] == kSyncByte) {
    FetchTapeBlocks(pBuffer, intTotalImgSize);
    return false;
  }
  return FetchUEFChunks(pBuffer, intTotalImgSize);
}

std::size_t TUEF::ReadTapeBlock(const std::uint8_t* p, std::size_t intAvailable, TTapeCatEntry& rEntry,
                                bool lAtChunkEnd) {
  const std::size_t intLength = BlockLength(p, intAvailable, lAtChunkEnd);
  if (intLength == 0) return 0;
  const std::size_t n = NameLength(p, intAvailable);
  const std::uint8_t intFlag = p[14 + n];
  if (Word(p + 10 + n) == 0) {
    rEntry.strFilename.assign(p + 1, p + 1 + n);
    rEntry.intAddressLoad = Long(p + 2 + n);
    rEntry.intAddressExec = Long(p + 6 + n);
    rEntry.bolLocked = (intFlag & 0x01) != 0;
  }
  rEntry.intFilelength += Word(p + 12 + n);
  rEntry.bolLastBlockRead = (intFlag & 0x80) != 0;
  if (!FlKeepBlockStream) return intLength;
  strmUseableData.insert(strmUseableData.end(), p, p + intLength);
  // On the card every block has its data check value, so every reader stays aligned.
  if (intLength < n + Word(p + 12 + n) + kBlockOverhead) strmUseableData.insert(strmUseableData.end(), 2, 0);
  return intLength;
}

void TUEF::FetchTapeBlocks(const std::uint8_t* pBuffer, std::size_t intSize) {
  TTapeCatEntry rEntry;
  std::size_t intPos = 0;
  while (intPos < intSize && pBuffer[intPos] == kSyncByte) {
    const std::size_t intLength = ReadTapeBlock(pBuffer + intPos, intSize - intPos, rEntry);
    if (intLength == 0) {
      FaNotes.push_back("The tape block at byte " + std::to_string(intPos) +
                        " runs past the end of the image; it is left out.");
      break;
    }
    if (rEntry.bolLastBlockRead) {
      FaCatalogue.push_back(std::move(rEntry));
      rEntry = TTapeCatEntry{};
    }
    intPos += intLength;
  }
}

bool TUEF::FetchUEFChunks(const std::uint8_t* pBuffer, std::size_t intSize) {
  FbolIsUEF =
      zelto::SameText(TextUpToZero(pBuffer, std::min<std::size_t>(intSize, sizeof kUEFSignature)), kUEFSignature);
  if (!FbolIsUEF) return false;
  if (intSize >= kUEFHeaderSize) FstrUEFVersion = std::to_string(pBuffer[11]) + "." + std::to_string(pBuffer[10]);
  FlEntryStarted = false;

  std::size_t intPos = kUEFHeaderSize;
  while (intPos < intSize) {
    if (intSize - intPos < kChunkHeaderSize) {
      FaNotes.push_back("The image ends inside the chunk header at byte " + std::to_string(intPos) + ".");
      break;
    }
    const std::uint16_t intId = Word(pBuffer + intPos);
    const std::uint32_t intLength = Long(pBuffer + intPos + 2);
    if (intId == 0 && intLength == 0) break;
    const std::uint8_t* pBody = pBuffer + intPos + kChunkHeaderSize;
    if (intLength > intSize - intPos - kChunkHeaderSize) {
      FaNotes.push_back("Chunk " + ChunkName(intId) + " at byte " + std::to_string(intPos) +
                        " runs past the end of the image; it and the rest are left out.");
      break;
    }
    switch (intId) {
      case kChunkOrigin:
        FstrUEFCreator = TextUpToZero(pBody, intLength);
        break;
      case kChunkTitle:
        FstrUEFTitle = TextUpToZero(pBody, intLength);
        break;
      case kUEFChunkImplicitData:
        FetchTapeData(pBody, intLength, intPos);
        break;
      case kChunkExplicitData: {
        std::vector<std::uint8_t> aBytes;
        if (DecodeExplicitBits(pBody, intLength, aBytes)) {
          FetchTapeData(aBytes.data(), aBytes.size(), intPos);
        } else {
          FaNotes.push_back("Chunk 0x0102 at byte " + std::to_string(intPos) +
                            " does not hold whole framed bytes; its data is left out.");
          LeaveOut(intLength);
        }
        break;
      }
      case kChunkDefinedData:
        // Only 8 data bits per byte give the bytes of ordinary tape blocks; parity and
        // stop bits do not change them.
        if (intLength >= 3 && pBody[0] == 8) {
          FetchTapeData(pBody + 3, intLength - 3, intPos);
        } else {
          FaNotes.push_back("Chunk 0x0104 at byte " + std::to_string(intPos) + " holds " +
                            (intLength >= 3 ? std::to_string(pBody[0]) + "-bit data" : "no data format") +
                            ", which cannot be turned into tape blocks; it is left out.");
          LeaveOut(intLength);
        }
        break;
      default:
        break;  // tones, gaps and everything else carry no file data
    }
    intPos += kChunkHeaderSize + intLength;
  }
  return true;
}

void TUEF::FetchTapeData(const std::uint8_t* pBody, std::size_t intSize, std::size_t intChunkOffset) {
  if (intSize == 0) return;
  if (pBody[0] != kSyncByte) {
    FaCatalogue.emplace_back();
    FlEntryStarted = true;
    // A lone byte (0xAA before a file, 0xDC behind a block in many recordings) only
    // marks a file's start; more is data of a loader's own, which the card's tape
    // blocks cannot hold.
    if (intSize > 1) LeaveOut(intSize);
    return;
  }
  // A body normally holds one block; any further blocks directly behind it are kept too.
  std::size_t intPos = 0;
  while (intPos < intSize && pBody[intPos] == kSyncByte) {
    const std::size_t intLength = BlockLength(pBody + intPos, intSize - intPos, true);
    if (intLength == 0) {
      FaNotes.push_back("A tape block in the chunk at byte " + std::to_string(intChunkOffset) +
                        " runs past the end of that chunk; it is left out.");
      LeaveOut(intSize - intPos);
      return;
    }
    // Blocks before any file start, or after a file's last block, begin a new entry.
    if (!FlEntryStarted || FaCatalogue.empty() || FaCatalogue.back().bolLastBlockRead) {
      FaCatalogue.emplace_back();
      FlEntryStarted = true;
    }
    ReadTapeBlock(pBody + intPos, intSize - intPos, FaCatalogue.back(), true);
    intPos += intLength;
  }
  if (intPos < intSize) LeaveOut(intSize - intPos);  // bytes behind the blocks that start no block
}

void TUEF::FeedTapeBlocks(const std::uint8_t* pPiece, std::size_t intSize) {
  FlKeepBlockStream = false;
  if (FlFedSequenceEnded || intSize == 0) return;
  FaFedBytes.insert(FaFedBytes.end(), pPiece, pPiece + intSize);
  std::size_t intPos = 0;
  while (intPos < FaFedBytes.size()) {
    // The sequence ends at the first byte that starts no block, as FetchTapeBlocks ends.
    if (FaFedBytes[intPos] != kSyncByte) {
      FlFedSequenceEnded = true;
      break;
    }
    const std::size_t intLength = ReadTapeBlock(FaFedBytes.data() + intPos, FaFedBytes.size() - intPos, FrFedEntry);
    if (intLength == 0) break;  // the block goes on in the next piece
    if (FrFedEntry.bolLastBlockRead) {
      FaCatalogue.push_back(std::move(FrFedEntry));
      FrFedEntry = TTapeCatEntry{};
    }
    intPos += intLength;
  }
  if (FlFedSequenceEnded) {
    FaFedBytes.clear();
    return;
  }
  FaFedBytes.erase(FaFedBytes.begin(), FaFedBytes.begin() + static_cast<std::ptrdiff_t>(intPos));
  FintFedOffset += intPos;
}

void TUEF::FinishTapeBlocks() {
  if (!FlFedSequenceEnded && !FaFedBytes.empty())
    FaNotes.push_back("The tape block at byte " + std::to_string(FintFedOffset) +
                      " runs past the end of the image; it is left out.");
  FlFedSequenceEnded = true;
  FaFedBytes.clear();
}

void TUEF::LeaveOut(std::size_t intBytes) {
  ++FintChunksLeftOut;
  FintBytesLeftOut += intBytes;
}

bool TUEF::FetchUseabledata(std::uint8_t* pBuffer) const {
  if (!strmUseableData.empty()) std::memcpy(pBuffer, strmUseableData.data(), strmUseableData.size());
  return true;
}

const TTapeCatEntry* TUEF::GetUEFCatEntry(std::size_t intIndx) const {
  return intIndx < FaCatalogue.size() ? &FaCatalogue[intIndx] : nullptr;
}

std::uint16_t TUEF::intNofFiles() const {
  return static_cast<std::uint16_t>(
      std::min<std::size_t>(FaCatalogue.size(), std::numeric_limits<std::uint16_t>::max()));
}

std::int32_t TUEF::intTapeimgSize() const {
  return static_cast<std::int32_t>(std::min<std::size_t>(
      strmUseableData.size(), static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())));
}
