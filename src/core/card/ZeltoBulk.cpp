// The store's bulk path: long reads straight into the caller's buffer, and the
// object data of a bulk transfer gathered into aligned pieces, each written to
// the card in one call without reading it first.

#include <algorithm>
#include <cstring>
#include <new>

#include "core/card/Zelto.h"

using namespace zelto;

// Reads intCount bytes past the cache window. Unwritten bytes reach the card first,
// so that it holds what the read must see; where the device has no bytes the
// caller gets zeros, as through the window.
bool TZelto::ReadStraight(std::uint8_t* pOut, std::int64_t intAddress, std::uint32_t intCount) {
  const TDeviceSession session(*this);
  if (!session || !FlushCache()) return false;
  std::uint32_t intDone = 0;
  while (intDone < intCount) {
    std::string strReason;
    const std::int64_t intRead =
        FpDevice->Read(static_cast<std::uint64_t>(intAddress + intDone), pOut + intDone, intCount - intDone, strReason);
    if (intRead < 0) {
      ReportDeviceError("read from", strReason);
      return false;
    }
    if (intRead == 0) break;
    intDone += static_cast<std::uint32_t>(intRead);
  }
  std::memset(pOut + intDone, 0, intCount - intDone);
  ApplyOverlay(pOut, intAddress, intDone);
  return true;
}

// Adds the bytes to the run held in the piece, or writes the run and starts one
// where they go. A full piece goes to the card at once.
bool TZelto::WriteBulk(const std::uint8_t* pIn, std::int64_t intAddress, std::uint32_t intCount) {
  while (intCount > 0) {
    const bool lContinues = lBulkRunHeld() && intAddress == FintBulkPieceAt + FintBulkTo && FintBulkTo < kBulkPieceSize;
    if (!lContinues && !StartBulkRun(intAddress)) return false;
    const std::uint32_t intChunk = std::min(intCount, kBulkPieceSize - FintBulkTo);
    std::memcpy(FaBulkPiece.data() + FintBulkTo, pIn, intChunk);
    FintBulkTo += intChunk;
    pIn += intChunk;
    intAddress += intChunk;
    intCount -= intChunk;
    if (FintBulkTo == kBulkPieceSize && !FlushBulkPiece()) return false;
  }
  return true;
}

// Writes the held run and starts an empty one at intAddress, in the piece that
// holds it. The cache window is emptied when it overlaps that piece, so that it
// never shows older bytes than the run.
bool TZelto::StartBulkRun(std::int64_t intAddress) {
  if (!FlushBulkPiece()) return false;
  if (FaBulkPiece.empty()) {
    try {
      FaBulkPiece.assign(kBulkPieceSize, 0);
    } catch (const std::bad_alloc&) {
      FrMessages.Error("Could not initialize buffer, out of memory (tried to allocate " +
                       std::to_string(kBulkPieceSize) + " bytes)");
      return false;
    }
  }
  const std::int64_t intPieceAt = intAddress / kBulkPieceSize * kBulkPieceSize;
  if (intCacheBytesCached != 0 && intCacheZeltoStartaddress < intPieceAt + kBulkPieceSize &&
      intPieceAt < intCacheZeltoStartaddress + intCacheBytesCached) {
    if (!FlushCache()) return false;
    intCacheBytesCached = 0;
    MarkCacheClean();
  }
  FintBulkPieceAt = intPieceAt;
  FintBulkFrom = FintBulkTo = static_cast<std::uint32_t>(intAddress - intPieceAt);
  return true;
}

// Writes the held run, widened to whole sectors, in one call. On failure the run
// stays held for a retry, as dirty bytes stay in the cache window.
bool TZelto::FlushBulkPiece() {
  if (!lBulkRunHeld()) return true;
  const TDeviceSession session(*this);
  if (!session) return false;
  const std::uint32_t intSector = FintMMCDeviceSectorsize;
  const std::uint32_t intFirst = FintBulkFrom / intSector * intSector;
  const std::uint32_t intLast = (FintBulkTo + intSector - 1) / intSector * intSector;
  if (!ReadAroundRun(intFirst, intLast)) return false;
  std::string strReason;
  if (!FpDevice->Write(static_cast<std::uint64_t>(FintBulkPieceAt + intFirst), FaBulkPiece.data() + intFirst,
                       intLast - intFirst, strReason)) {
    ReportDeviceError("write to", strReason);
    return false;
  }
  FlUnsyncedWrites = true;
  DropBulkPiece();
  return true;
}

// Sectors that the run covers only in part keep the card's other bytes in them.
bool TZelto::ReadAroundRun(std::uint32_t intFirst, std::uint32_t intLast) {
  const auto ReadPart = [&](std::uint32_t intFrom, std::uint32_t intTo) {
    if (intFrom >= intTo) return true;
    std::string strReason;
    const std::int64_t intRead = FpDevice->Read(static_cast<std::uint64_t>(FintBulkPieceAt + intFrom),
                                                FaBulkPiece.data() + intFrom, intTo - intFrom, strReason);
    if (intRead < 0) {
      ReportDeviceError("read from", strReason);
      return false;
    }
    std::memset(FaBulkPiece.data() + intFrom + intRead, 0, intTo - intFrom - static_cast<std::uint32_t>(intRead));
    return true;
  };
  return ReadPart(intFirst, FintBulkFrom) && ReadPart(FintBulkTo, intLast);
}
