// The store's side of the catalogue journal (CatalogueJournal.h): staging a
// catalogue write, and finishing one that a kill or power cut interrupted.

#include <algorithm>
#include <cstring>

#include "core/card/CatalogueJournal.h"
#include "core/card/Zelto.h"
#include "core/common/HexText.h"

using namespace zelto;
using namespace zelto::journal;

// Direct device access, bypassing the cache window (which never reaches the mark sector).
bool TZelto::ReadDirect(std::int64_t intAddress, std::uint8_t* pBytes, std::size_t intCount) {
  std::string strReason;
  const std::int64_t intRead = FpDevice->Read(static_cast<std::uint64_t>(intAddress), pBytes, intCount, strReason);
  if (intRead < 0) {
    ReportDeviceError("read from", strReason);
    return false;
  }
  if (static_cast<std::size_t>(intRead) < intCount) {
    ReportDeviceError("read from", "The device returned no data at address " +
                                       HexText(static_cast<std::uint64_t>(intAddress + intRead), 10));
    return false;
  }
  return true;
}

// Writes to the device and keeps the cache window showing the card as it is.
// The cache holds nothing unwritten when this is called.
bool TZelto::WriteThrough(std::int64_t intAddress, const std::uint8_t* pBytes, std::size_t intCount) {
  std::string strReason;
  if (!FpDevice->Write(static_cast<std::uint64_t>(intAddress), pBytes, intCount, strReason)) {
    ReportDeviceError("write to", strReason);
    return false;
  }
  FlUnsyncedWrites = true;
  const std::int64_t intFrom = std::max<std::int64_t>(intAddress, intCacheZeltoStartaddress);
  const std::int64_t intTo = std::min<std::int64_t>(intAddress + static_cast<std::int64_t>(intCount),
                                                    intCacheZeltoStartaddress + std::int64_t{intCacheBytesCached});
  if (intFrom < intTo) {
    std::memcpy(pCache.data() + (intFrom - intCacheZeltoStartaddress), pBytes + (intFrom - intAddress),
                static_cast<std::size_t>(intTo - intFrom));
  }
  return true;
}

bool TZelto::WriteMarkSector(const std::vector<std::uint8_t>& aSector) {
  return WriteThrough(MarkAddress(), aSector.data(), aSector.size()) && SyncDevice();
}

// The lowest free stretch of intLength bytes that neither the catalogue in memory
// nor the one on the card uses, above the format area and both catalogues; -1
// when there is none.
std::int64_t TZelto::FindJournalPlace(std::size_t intLength, std::size_t intOldCount) {
  const std::int64_t intSector = FintMMCDeviceSectorsize;
  const std::int64_t intCatalogues =
      kHeaderSize +
      std::int64_t{kEntrySize} * static_cast<std::int64_t>(std::max(intOldCount, FaZeltoCatalogue.size()));
  const std::int64_t intBegin =
      std::max<std::int64_t>(kFormatAreaSize, (intCatalogues + intSector - 1) / intSector * intSector);
  std::vector<TRZelto_FreespaceBlock> aFree;
  FreeStretches(ClaimedStretches(), intBegin, aFree);
  for (const TRZelto_FreespaceBlock& r : aFree) {
    if (r.intLength >= intLength) return r.intStartAddress;
  }
  return -1;
}

// Writes pImage's bytes intFirst to intLast over the card's catalogue through a
// journal at intJournalAt. FaCardCatalogue holds the card's bytes there.
bool TZelto::WriteJournaled(const std::uint8_t* pImage, std::size_t intFirst, std::size_t intLast,
                            std::int64_t intJournalAt) {
  const std::size_t intSector = FintMMCDeviceSectorsize;
  const std::size_t intLength = intLast - intFirst;
  if (!FlJournalLive) {
    FaMarkBefore.assign(intSector, 0);
    if (!ReadDirect(MarkAddress(), FaMarkBefore.data(), intSector)) return false;
    TRMark rStale;
    // A mark that a load found stale holds nothing worth keeping.
    if (ReadMark(FaMarkBefore.data(), intSector, MarkAddress(), rStale))
      std::fill(FaMarkBefore.begin(), FaMarkBefore.end(), 0);
  }
  const std::vector<std::uint8_t> aJournal =
      BuildJournal(FaCardCatalogue.data() + intFirst, pImage + intFirst, intLength, FaMarkBefore, intSector);
  const std::vector<std::uint8_t> aMark =
      BuildMark(static_cast<std::uint32_t>(intJournalAt), aJournal, static_cast<std::uint32_t>(intFirst),
                static_cast<std::uint32_t>(intLength), intSector);
  if (!WriteThrough(intJournalAt, aJournal.data(), aJournal.size()) || !SyncDevice()) return false;
  // From the mark on, the card may name this journal until the mark is cleared.
  FlJournalLive = true;
  FaJournalClaim = {intJournalAt, intJournalAt + static_cast<std::int64_t>(aJournal.size())};
  FlFreespaceMapStale = true;
  if (!WriteMarkSector(aMark)) return false;
  if (!WriteThrough(static_cast<std::int64_t>(intFirst), pImage + intFirst, intLength) || !SyncDevice()) return false;
  if (!WriteMarkSector(FaMarkBefore)) return false;
  FlJournalLive = false;
  return true;
}

// Finishes a catalogue write that the card's mark says was under way, before the
// catalogue is loaded. False (with the device error shown) when the card could
// not be read or written; a mark that doesn't fit the card is left alone.
bool TZelto::RecoverCatalogue() {
  FaOverlay.clear();
  const std::size_t intSector = FintMMCDeviceSectorsize;
  if (intCacheSize == 0 || intSector == 0 || MarkAddress() < static_cast<std::int64_t>(kHeaderSize) ||
      MarkAddress() + static_cast<std::int64_t>(intSector) > FintMMCDeviceTotalSizeUsable) {
    return true;
  }
  std::vector<std::uint8_t> aMark(intSector);
  if (!ReadDirect(MarkAddress(), aMark.data(), intSector)) return false;
  TRMark rMark;
  if (!ReadMark(aMark.data(), intSector, MarkAddress(), rMark)) return true;
  std::vector<std::uint8_t> aJournal(rMark.intJournalLength), aRegion(rMark.intRegionLength);
  if (!ReadDirect(rMark.intJournalAt, aJournal.data(), aJournal.size()) ||
      !ReadDirect(rMark.intRegionStart, aRegion.data(), aRegion.size())) {
    return false;
  }
  const bool lApplies = JournalApplies(rMark, aJournal, aRegion.data(), intSector);
  const std::uint8_t* pNew = NewBytes(rMark, aJournal);
  if (FAccess == TCardAccess::Read) {
    if (lApplies) {
      FintOverlayAt = rMark.intRegionStart;
      FaOverlay.assign(pNew, pNew + rMark.intRegionLength);
    }
    return true;
  }
  // A stale mark goes too, so later writes don't keep it alive as the sector's earlier bytes.
  const std::vector<std::uint8_t> aBefore =
      lApplies ? MarkSectorBefore(aJournal, intSector) : std::vector<std::uint8_t>(intSector, 0);
  if (lApplies && !(WriteThrough(rMark.intRegionStart, pNew, rMark.intRegionLength) && SyncDevice())) return false;
  return WriteMarkSector(aBefore);
}

void TZelto::ApplyOverlay(std::uint8_t* pBytes, std::int64_t intAddress, std::size_t intCount) const {
  if (FaOverlay.empty()) return;
  const std::int64_t intFrom = std::max(intAddress, FintOverlayAt);
  const std::int64_t intTo = std::min(intAddress + static_cast<std::int64_t>(intCount),
                                      FintOverlayAt + static_cast<std::int64_t>(FaOverlay.size()));
  if (intFrom < intTo) {
    std::memcpy(pBytes + (intFrom - intAddress), FaOverlay.data() + (intFrom - FintOverlayAt),
                static_cast<std::size_t>(intTo - intFrom));
  }
}
