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
  if (SyncLostRefuses() || !PutBackStaleMark()) return false;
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

// A mark that the load found stale gets the bytes its journal saved back (zeros
// when the journal is gone too) before the first catalogue write, never earlier:
// a store that is refused, or changes nothing, leaves the card as it found it.
bool TZelto::PutBackStaleMark() {
  if (!FlStaleMark) return true;
  FlStaleMark = false;
  if (WriteMarkSector(FaStaleMarkBefore)) return true;
  FlStaleMark = true;
  return false;
}

// After a failed sync the card may have dropped anything written since the last
// good one, though a later sync succeeds: no catalogue is written from then on.
bool TZelto::SyncLostRefuses() {
  if (!FlSyncFailed) return false;
  FrMessages.Error("Error - The card in '" + DriveDisplayName(FstrMMCDevicename) +
                   "' failed to store changes it had accepted, so its catalogue is not written again: it lists what "
                   "the card held at its last good flush. Reload the card to see what it holds.");
  return true;
}

// The lowest free stretch of intLength bytes that neither the catalogue in memory
// nor the one on the card uses, above the format area and both catalogues; -1
// when there is none.
std::int64_t TZelto::FindJournalPlace(std::size_t intLength, std::size_t intOldCount,
                                      std::pair<std::int64_t, std::int64_t> rPlacing) {
  const std::int64_t intSector = FintMMCDeviceSectorsize;
  const std::int64_t intCatalogues =
      kHeaderSize +
      std::int64_t{kEntrySize} * static_cast<std::int64_t>(std::max(intOldCount, FaZeltoCatalogue.size()));
  const std::int64_t intCatalogueEnd = (intCatalogues + intSector - 1) / intSector * intSector;
  std::vector<std::pair<std::int64_t, std::int64_t>> aClaimed = ClaimedStretches();
  if (rPlacing.first < rPlacing.second)
    aClaimed.insert(std::upper_bound(aClaimed.begin(), aClaimed.end(), rPlacing), rPlacing);
  // Above the format area first; on a nearly full card its fill behind the
  // catalogue serves too (WriteJournaled puts the fill back).
  for (const std::int64_t intBegin : {std::max<std::int64_t>(kFormatAreaSize, intCatalogueEnd), intCatalogueEnd}) {
    std::vector<TRZelto_FreespaceBlock> aFree;
    FreeStretches(aClaimed, intBegin, aFree);
    for (const TRZelto_FreespaceBlock& r : aFree) {
      if (r.intLength >= intLength) return r.intStartAddress;
    }
  }
  return -1;
}

// How long the journal of a write of the whole catalogue of intEntries entries
// (or of the card's, when that is longer) is; 0 when one sector holds it all.
std::size_t TZelto::WholeCatalogueJournal(std::size_t intEntries) const {
  const std::size_t intSector = FintMMCDeviceSectorsize;
  const std::size_t intMost = std::max({intEntries, CardEntries(), FaZeltoCatalogue.size()});
  const std::size_t intArea = (kHeaderSize + kEntrySize * intMost + intSector - 1) / intSector * intSector;
  return intArea <= intSector ? 0 : JournalLength(intArea, intSector);
}

// Whether the catalogue of intEntries entries could be written through a journal
// with rPlacing (an object about to be placed) claimed too. The gap below the
// lowest object answers at once on all but nearly full cards.
bool TZelto::lJournalFits(std::size_t intEntries, std::pair<std::int64_t, std::int64_t> rPlacing) {
  const std::size_t intJournal = WholeCatalogueJournal(intEntries);
  if (intJournal == 0) return true;
  const std::size_t intMost = std::max(intEntries, CardEntries());
  const std::int64_t intFloor =
      static_cast<std::int64_t>(kHeaderSize + kEntrySize * std::max(intMost, FaZeltoCatalogue.size()));
  std::int64_t intLowest = LowestClaimed();
  if (rPlacing.first < rPlacing.second) intLowest = std::min(intLowest, rPlacing.first);
  if (!FlJournalLive && intLowest - intFloor >= static_cast<std::int64_t>(intJournal) + FintMMCDeviceSectorsize)
    return true;
  return FindJournalPlace(intJournal, intMost, rPlacing) >= 0;
}

bool TZelto::CheckJournalRoom(std::size_t intEntries) {
  if (lJournalFits(intEntries)) return true;
  ReportNoJournalRoom(WholeCatalogueJournal(intEntries), false);
  return false;
}

// A card too full for the catalogue's journal keeps its catalogue as it is.
void TZelto::ReportNoJournalRoom(std::size_t intJournal, bool lAtFlush) {
  FrMessages.Error("Error - The card in '" + DriveDisplayName(FstrMMCDevicename) +
                   "' is too full to change its catalogue safely: that needs a free stretch of " +
                   std::to_string(intJournal) + " bytes for the catalogue's journal. " +
                   (lAtFlush ? "Its catalogue was not changed." : "Nothing was written to it.") +
                   " To make room, back up the card, format it and restore the objects it should hold.");
}

// Writes pImage's bytes intFirst to intLast over the card's catalogue through a
// journal at intJournalAt. FaCardCatalogue holds the card's bytes there.
bool TZelto::WriteJournaled(const std::uint8_t* pImage, std::size_t intFirst, std::size_t intLast,
                            std::int64_t intJournalAt) {
  const std::size_t intSector = FintMMCDeviceSectorsize;
  const std::size_t intLength = intLast - intFirst;
  if (SyncLostRefuses() || !PutBackStaleMark()) return false;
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
  // The mark stands for the whole catalogue area as the card holds it, so a
  // change by another program anywhere in it keeps the journal from replaying.
  const std::size_t intArea =
      std::min<std::size_t>(FaCardCatalogue.size(), static_cast<std::size_t>(intJournalAt)) / intSector * intSector;
  const std::vector<std::uint8_t> aMark = BuildMark(
      static_cast<std::uint32_t>(intJournalAt), aJournal, static_cast<std::uint32_t>(intFirst),
      static_cast<std::uint32_t>(intLength), FaCardCatalogue.data(), static_cast<std::uint32_t>(intArea), intSector);
  // A journal in the format area keeps the fill it lies on, to put it back after.
  std::vector<std::uint8_t> aFill;
  if (intJournalAt < static_cast<std::int64_t>(kFormatAreaSize)) {
    aFill.resize(aJournal.size());
    if (!ReadDirect(intJournalAt, aFill.data(), aFill.size())) return false;
  }
  if (!WriteThrough(intJournalAt, aJournal.data(), aJournal.size()) || !SyncDevice()) return false;
  // From the mark on, the card may name this journal until the mark is cleared.
  FlJournalLive = true;
  FaJournalClaim = {intJournalAt, intJournalAt + static_cast<std::int64_t>(aJournal.size())};
  FlFreespaceMapStale = true;
  if (!WriteMarkSector(aMark)) return false;
  if (!WriteThrough(static_cast<std::int64_t>(intFirst), pImage + intFirst, intLength) || !SyncDevice()) return false;
  if (!WriteMarkSector(FaMarkBefore)) return false;
  FlJournalLive = false;
  return aFill.empty() || (WriteThrough(intJournalAt, aFill.data(), aFill.size()) && SyncDevice());
}

// Finishes a catalogue write that the card's mark says was under way, before the
// catalogue is loaded. False (with the device error shown) when the card could
// not be read or written. A mark that doesn't fit the card is not replayed; a
// store that may write puts back the mark sector's earlier bytes at its first
// catalogue write (PutBackStaleMark).
bool TZelto::RecoverCatalogue() {
  FaOverlay.clear();
  FlStaleMark = false;
  FlFinishedAtOpen = false;
  const std::size_t intSector = FintMMCDeviceSectorsize;
  if (intCacheSize == 0 || intSector == 0 || MarkAddress() < static_cast<std::int64_t>(kHeaderSize) ||
      MarkAddress() + static_cast<std::int64_t>(intSector) > FintMMCDeviceTotalSizeUsable) {
    return true;
  }
  std::vector<std::uint8_t> aMark(intSector);
  if (!ReadDirect(MarkAddress(), aMark.data(), intSector)) return false;
  TRMark rMark;
  if (!ReadMark(aMark.data(), intSector, MarkAddress(), rMark)) return true;
  std::vector<std::uint8_t> aJournal(rMark.intJournalLength), aArea(rMark.intAreaLength);
  if (!ReadDirect(rMark.intJournalAt, aJournal.data(), aJournal.size()) ||
      !ReadDirect(0, aArea.data(), aArea.size())) {
    return false;
  }
  const bool lApplies = JournalApplies(rMark, aJournal, aArea.data(), intSector);
  const std::uint8_t* pNew = NewBytes(rMark, aJournal);
  if (FAccess == TCardAccess::Read) {
    if (lApplies) {
      FintOverlayAt = rMark.intRegionStart;
      FaOverlay.assign(pNew, pNew + rMark.intRegionLength);
    }
    return true;
  }
  if (!lApplies) {
    FlStaleMark = true;
    FaStaleMarkBefore = JournalIntact(rMark, aJournal) ? MarkSectorBefore(aJournal, intSector)
                                                       : std::vector<std::uint8_t>(intSector, 0);
    return true;
  }
  FlFinishedAtOpen = true;
  return WriteThrough(rMark.intRegionStart, pNew, rMark.intRegionLength) && SyncDevice() &&
         WriteMarkSector(MarkSectorBefore(aJournal, intSector));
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
