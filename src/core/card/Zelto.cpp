#include "core/card/Zelto.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <utility>

#include "core/card/AddressOrder.h"
#include "core/card/CatalogueJournal.h"
#include "core/common/HexText.h"
#include "core/common/TextCompare.h"

using namespace zelto;

namespace {

std::int64_t RoundUp(std::int64_t intValue, std::int64_t intUnit) {
  return intValue <= 0 ? 0 : ((intValue - 1) / intUnit + 1) * intUnit;
}


}  // namespace

TZelto::TZelto(const TZeltoExplorerSettings& rSettings, TUserMessages& rMessages, TBlockDeviceFactory fnDeviceFactory)
    : FrSettings(rSettings), FrMessages(rMessages), FfnDeviceFactory(std::move(fnDeviceFactory)) {}

TZelto::~TZelto() {
  if (!FstrMMCDevicename.empty()) FlushMMCDevice(true);
  CloseDevice();
  ClearCatalogue();
}

void TZelto::ReleaseEntry(PRZelto_CatalogueEntry pCatEntry) {
  const bool lInBlock =
      FpLoadedEntries && pCatEntry >= FpLoadedEntries && pCatEntry < FpLoadedEntries + FintLoadedEntries;
  if (!lInBlock) {
    delete pCatEntry;
    --FintSinglyAllocated;
  }
}

void TZelto::ClearCatalogue() {
  if (FintSinglyAllocated > 0) {
    for (PRZelto_CatalogueEntry p : FaZeltoCatalogue) ReleaseEntry(p);
  }
  FaZeltoCatalogue.clear();
  FpLoadedBlock.reset();
  FpLoadedEntries = nullptr;
  FintLoadedEntries = 0;
  FlCatalogueSorted = true;
  FaZeltoFreespaceMap.clear();
  FlFreespaceMapStale = false;
  FaOccupied.clear();
  FlOccupiedBuilt = true;
}

namespace {
std::pair<std::int64_t, std::int64_t> Stretch(const TRZelto_CatalogueEntry& rEntry) {
  return {std::int64_t{rEntry.intMMCAddress} - kObjectHeaderSize,
          std::int64_t{rEntry.intMMCAddress} + rEntry.intSizeInBytes};
}
// The entry's address again, from the start of its stretch.
std::uint32_t EntryAddress(std::int64_t intStretchStart) {
  return static_cast<std::uint32_t>(intStretchStart + kObjectHeaderSize);
}
}  // namespace

void TZelto::Occupy(const TRZelto_CatalogueEntry& rEntry) {
  if (!FlOccupiedBuilt) return;  // built from the catalogue when first needed
  const auto rStretch = Stretch(rEntry);
  FaOccupied.insert(std::upper_bound(FaOccupied.begin(), FaOccupied.end(), rStretch), rStretch);
}

void TZelto::Vacate(const TRZelto_CatalogueEntry& rEntry) {
  if (!FlOccupiedBuilt) return;
  const auto it = std::lower_bound(FaOccupied.begin(), FaOccupied.end(), Stretch(rEntry));
  if (it != FaOccupied.end() && *it == Stretch(rEntry)) FaOccupied.erase(it);
}

// ---------------------------------------------------------------- device

bool TZelto::OpenDevice(bool& lAlreadyOpen) {
  lAlreadyOpen = false;
  if (FstrMMCDevicename.empty()) return false;
  if (FpDevice && FpDevice->IsOpen()) {
    lAlreadyOpen = true;
    return true;
  }
  std::string strReason;
  if (!FpDevice) FpDevice = FfnDeviceFactory(FstrMMCDevicename);
  if (!FpDevice || !FpDevice->Open(strReason)) {
    std::string strText = "Error - Could not open device '" + DriveDisplayName(FstrMMCDevicename) + "'";
    if (!strReason.empty()) strText += "\n" + strReason;
    FrMessages.Error(strText);
    FlMMCDeviceValid = false;
    return false;
  }
  FlMMCDeviceValid = true;
  return true;
}

void TZelto::CloseDevice() {
  if (FpDevice) FpDevice->Close();
}

void TZelto::ReportDeviceError(const std::string& strWhat, const std::string& strReason) {
  std::string strText = "Error - Could not " + strWhat + " device '" + DriveDisplayName(FstrMMCDevicename) + "'";
  if (!strReason.empty()) strText += "\n" + strReason;
  FrMessages.Error(strText);
}

bool TZelto::GetDeviceGeometry() {
  const TDeviceSession session(*this);
  if (!session) return false;
  std::uint64_t intLength = 0;
  const bool lLengthKnown = FpDevice->QueryLength(intLength);
  FlMMCDeviceValid = lLengthKnown;
  FintMMCDeviceTotalSizeReal = lLengthKnown ? static_cast<std::int64_t>(intLength) : 0;
  FintMMCDeviceTotalSizeUsable = std::min<std::int64_t>(FintMMCDeviceTotalSizeReal, kMaxUsableSize);
  FintMMCDeviceSectorsize = 0;
  bool lResult = false;
  std::uint32_t intSector = 0;
  if (lLengthKnown && FpDevice->QuerySectorSize(intSector) && intSector > 0 && intSector <= 0x8000 &&
      kSafetyZone % intSector == 0) {
    FintMMCDeviceSectorsize = static_cast<std::uint16_t>(intSector);
    FintMMCDeviceTotalSizeUsable = (FintMMCDeviceTotalSizeUsable / intSector) * intSector;
    lResult = true;
  }
  return lResult;
}

bool TZelto::Initialize(std::uint32_t intMaxCacheSize, const std::string& strDrivename, TCardAccess access) {
  FstrMMCDevicename = strDrivename;
  FAccess = access;
  FCardState = TCardState::NoDrive;
  {
    // The device is closed again before the damage warning below.
    const TDeviceSession session(*this);
    if (!session) return false;
    if (!ClaimCard()) return false;
    pCache.clear();
    pCache.shrink_to_fit();
    intCacheSize = 0;
    if (GetDeviceGeometry()) {
      const std::uint64_t intSector = FintMMCDeviceSectorsize;
      const std::uint64_t intWanted = std::max<std::uint64_t>(intMaxCacheSize, 1);
      const std::uint64_t intRounded = ((intWanted - 1) / intSector + 1) * intSector;
      try {
        pCache.assign(intRounded, 0);
        intCacheSize = static_cast<std::uint32_t>(intRounded);
      } catch (const std::bad_alloc&) {
        FrMessages.Error("Could not initialize buffer, out of memory (tried to allocate " + std::to_string(intRounded) +
                         " bytes)");
        intCacheSize = 0;
      }
    }
    intCacheZeltoStartaddress = 0;
    intCacheBytesCached = 0;
    intCacheDirtyStart = intCacheSize;
    intCacheDirtyEnd = 0;
    if (FlMMCDeviceValid && !RecoverCatalogue()) {
      // The device error has been shown; a catalogue read past an unfinished write could be a mix.
      FCardState = TCardState::Unreadable;
      FlZeltoValidZelto = false;
      std::memset(&FrGlobalHeader, 0, sizeof FrGlobalHeader);
    } else {
      FlZeltoValidZelto = ReadGlobalHeader();
      ReadCatalogue();
    }
  }
  if (lCardDamaged()) {
    FrMessages.Warning("Warning - The card in '" + DriveDisplayName(FstrMMCDevicename) +
                       "' is damaged: " + strDamageSummary() +
                       ".\nIntact objects can be read, saved and backed up, but nothing will be written to the card. "
                       "Back up the objects that can still be read.");
  }
  return true;
}

bool TZelto::ClaimCard() {
  std::string strReason;
  const TBlockDevice::TLockResult result = FpDevice->Lock(FAccess == TCardAccess::Write, strReason);
  if (result == TBlockDevice::TLockResult::Locked) return true;
  std::string strText = result == TBlockDevice::TLockResult::InUse
                            ? "Error - The card in '" + DriveDisplayName(FstrMMCDevicename) +
                                  "' is in use by another program, so it was not opened."
                            : "Error - Could not claim the card in '" + DriveDisplayName(FstrMMCDevicename) + "'.";
  if (!strReason.empty()) strText += "\n" + strReason;
  FrMessages.Error(strText);
  // Dropping the device object gives up whatever part of the claim it holds.
  FpDevice.reset();
  FlMMCDeviceValid = false;
  FCardState = TCardState::InUse;
  return false;
}

std::int64_t TZelto::WindowLimit() const {
  return FintMMCDeviceTotalSizeUsable - static_cast<std::int64_t>(FintMMCDeviceSafetyZone);
}

// ---------------------------------------------------------------- catalogue load

bool TZelto::ReadGlobalHeader() {
  bool lRecognised = false;
  FCardState = FlMMCDeviceValid && intCacheSize != 0 ? TCardState::NotFormatted : TCardState::NoMedium;
  if (const TDeviceSession session(*this); session) {
    if (intCacheSize != 0) {
      if (ReadMMC(&FrGlobalHeader, 0, sizeof FrGlobalHeader)) {
        const std::size_t n = strnlen(FrGlobalHeader.strSignature, sizeof FrGlobalHeader.strSignature);
        lRecognised = SameText(std::string_view(FrGlobalHeader.strSignature, n), kCardSignature);
      } else {
        FCardState = TCardState::Unreadable;  // the device error has been shown
      }
    }
  }
  if (lRecognised) FCardState = TCardState::Zelto;
  if (!lRecognised) std::memset(&FrGlobalHeader, 0, sizeof FrGlobalHeader);
  return lRecognised;
}

// Marks every damaged entry (the marks start empty) and yields the lowest header
// address. An entry is damaged when its space reaches into the catalogue area,
// runs past the usable area, or overlaps another entry's space. Where no two entries
// start at one address, the occupied list comes out of the same pass.
std::int64_t TZelto::FindDamage() {
  const std::int64_t intCatalogueEnd = kHeaderSize + std::int64_t{kEntrySize} * FintLoadedEntries;
  const std::int64_t intLimit = WindowLimit();
  std::int64_t intLowest = std::max<std::int64_t>(intLimit, 0);
  std::size_t intFirst = FintLoadedEntries;
  auto Mark = [&](std::size_t k, const std::string& strWhat) {
    auto [it, lNew] = FaDamage.emplace(&FpLoadedEntries[k], strWhat);
    if (lNew && k < intFirst) {
      intFirst = k;
      FstrFirstDamage = "entry " + std::to_string(k) + " (\"" + EntryName(FpLoadedEntries[k]) + "\") " + strWhat;
    }
  };
  // Each entry as its address (high half) and size (low half): sorting and walking
  // these touches 8 bytes an entry, where reading the entries themselves in address
  // order would miss the cache at every step.
  std::vector<std::uint64_t> aOrder(FintLoadedEntries);
  for (std::size_t k = 0; k < FintLoadedEntries; ++k) {
    const TRZelto_CatalogueEntry& rEntry = FpLoadedEntries[k];
    const auto [intFrom, intTo] = Stretch(rEntry);
    intLowest = std::min(intLowest, intFrom);
    if (intFrom < intCatalogueEnd) {
      Mark(k, "lies inside the catalogue area");
    } else if (intTo > intLimit) {
      Mark(k, "ends beyond the usable size of the card");
    }
    aOrder[k] = std::uint64_t{rEntry.intMMCAddress} << 32 | rEntry.intSizeInBytes;
  }
  // Sorted by start, a stretch overlaps another exactly when it starts before the
  // furthest end seen so far; in that order the stretches are also the occupied
  // list. An intact card is done so.
  if (SortByDistinctKey(aOrder, [](std::uint64_t intItem) { return static_cast<std::uint32_t>(intItem >> 32); })) {
    FaOccupied.clear();
    FaOccupied.reserve(aOrder.size());
    std::int64_t intFurthestTo = std::numeric_limits<std::int64_t>::min();
    bool lOverlap = false;
    for (const std::uint64_t intItem : aOrder) {
      const auto intAddress = static_cast<std::int64_t>(intItem >> 32);
      const std::int64_t intFrom = intAddress - kObjectHeaderSize;
      const std::int64_t intTo = intAddress + static_cast<std::uint32_t>(intItem);
      if (intFrom < intFurthestTo) {
        lOverlap = true;
        break;
      }
      intFurthestTo = std::max(intFurthestTo, intTo);
      FaOccupied.emplace_back(intFrom, intTo);
    }
    if (!lOverlap) {
      FlOccupiedBuilt = true;
      return intLowest;
    }
    FaOccupied.clear();
  }
  // Overlapping entries, or two at one address: a damaged card. Each overlap is marked
  // on both entries, in the order of a comparison sort of the entries by start, as it
  // always has been, so that the damage texts stay the same.
  const TRZelto_CatalogueEntry* const pEntries = FpLoadedEntries;
  std::vector<std::uint32_t> aIndex(FintLoadedEntries);
  for (std::size_t k = 0; k < aIndex.size(); ++k) aIndex[k] = static_cast<std::uint32_t>(k);
  std::sort(aIndex.begin(), aIndex.end(), [pEntries](std::uint32_t a, std::uint32_t b) {
    return Stretch(pEntries[a]).first < Stretch(pEntries[b]).first;
  });
  std::size_t intFurthest = FintLoadedEntries;  // none yet
  std::int64_t intFurthestTo = 0;
  for (const std::uint32_t k : aIndex) {
    const auto [intFrom, intTo] = Stretch(pEntries[k]);
    if (intTo <= intFrom) continue;  // an entry without space overlaps nothing
    if (intFurthest != FintLoadedEntries && intFrom < intFurthestTo) {
      Mark(k, "overlaps \"" + EntryName(pEntries[intFurthest]) + "\"");
      Mark(intFurthest, "overlaps \"" + EntryName(pEntries[k]) + "\"");
    }
    if (intFurthest == FintLoadedEntries || intTo > intFurthestTo) {
      intFurthest = k;
      intFurthestTo = intTo;
    }
  }
  return intLowest;
}

std::string TZelto::strEntryDamage(const TRZelto_CatalogueEntry* pCatEntry) const {
  const auto it = FaDamage.find(pCatEntry);
  return it == FaDamage.end() ? std::string() : it->second;
}

std::string TZelto::strDamageSummary() const {
  if (FaDamage.empty()) return {};
  std::string strText = FstrFirstDamage;
  if (FaDamage.size() > 1) {
    const std::size_t intMore = FaDamage.size() - 1;
    strText += " (and " + std::to_string(intMore) + " more damaged " + (intMore == 1 ? "entry" : "entries") + ")";
  }
  return strText;
}

std::uint32_t TZelto::intReadableBytes(const TRZelto_CatalogueEntry& rEntry) const {
  const std::int64_t intAvailable = WindowLimit() - std::int64_t{rEntry.intMMCAddress};
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(intAvailable, 0, rEntry.intSizeInBytes));
}

bool TZelto::CheckWritable() {
  if (SyncLostRefuses()) return false;
  const std::string strDrive = DriveDisplayName(FstrMMCDevicename);
  std::string strText;
  if (FAccess == TCardAccess::Read) {
    strText = "Error - The card in '" + strDrive + "' was opened for reading only, so nothing was written to it.";
  } else if (FCardState == TCardState::Unreadable) {
    strText = "Error - The card in '" + strDrive + "' could not be read, so nothing was written to it.";
  } else if (lCardDamaged()) {
    // Finishing an interrupted catalogue write at the load is the one write then.
    strText = "Error - The card in '" + strDrive + "' is damaged: " + strDamageSummary() + ".\n" +
              (FlFinishedAtOpen ? "Only a catalogue write that had been interrupted was finished on it. "
                                : "Nothing was written to it. ") +
              "Back up the objects that can still be read.";
  } else if (!FaLostObjects.empty()) {
    const std::size_t n = FaLostObjects.size();
    strText = "Error - " + std::to_string(n) + (n == 1 ? " object found by its header block" : " objects found by their header blocks") +
              " on the card in '" + strDrive + "' " + (n == 1 ? "is" : "are") +
              " not in its catalogue, so nothing was written to it.\nRecover them with the card check ('zelto "
              "recover'), or let them go ('zelto recover --forget').";
  } else {
    return true;
  }
  FrMessages.Error(strText);
  return false;
}

bool TZelto::lFormatAllowed() const {
  return FAccess == TCardAccess::Write && intCacheSize != 0 && FlMMCDeviceValid &&
         (FCardState == TCardState::NotFormatted || FCardState == TCardState::DamagedCatalogue ||
          (FCardState == TCardState::Zelto && !lCardDamaged() && FaLostObjects.empty()));
}

void TZelto::ReadCatalogue() {
  ClearCatalogue();
  ForgetCardCatalogue();
  FaDamage.clear();
  FstrFirstDamage.clear();
  FaLostObjects.clear();
  if (!FlZeltoValidZelto) return;
  const std::uint32_t intCardFreePointer = FrGlobalHeader.intFreePointer;
  const TDeviceSession session(*this);
  if (!session) return;

  const std::uint32_t intCount = FrGlobalHeader.intCatalogueEntries;
  const std::int64_t intCatalogueEnd = kHeaderSize + std::int64_t{kEntrySize} * intCount;
  std::string strProblem;
  bool lLoaded = false;
  if (intCount > kMaxCatalogueEntries) {
    strProblem =
        "it announces " + std::to_string(intCount) + " entries, more than 65535, so none of its entries can be trusted";
  } else if (intCatalogueEnd > WindowLimit()) {
    strProblem = "it announces " + std::to_string(intCount) + " entries, more than the card can hold";
  } else if (ReadCatalogueEntries(intCount)) {
    FaZeltoCatalogue.reserve(intCount);
    for (std::uint32_t k = 0; k < intCount; ++k) FaZeltoCatalogue.push_back(&FpLoadedEntries[k]);
    FlCatalogueSorted = false;
    lLoaded = true;
  } else {
    FCardState = TCardState::Unreadable;  // the device error has been shown
  }
  if (!lLoaded) {
    // Never present part of a catalogue as the card's.
    ClearCatalogue();
    FlZeltoValidZelto = false;
    std::memset(&FrGlobalHeader, 0, sizeof FrGlobalHeader);
    if (!strProblem.empty()) {
      FCardState = TCardState::DamagedCatalogue;
      FrMessages.Error("Error - The catalogue of the card in '" + DriveDisplayName(FstrMMCDevicename) +
                       "' is damaged: " + strProblem + ".\nThe card was not loaded.");
    }
  } else {
    // The free pointer from the pass above; the map waits for first use, and so does
    // the occupied list unless the damage check's address order gave it.
    FlOccupiedBuilt = false;
    const std::int64_t intLowest = FindDamage();
    FrGlobalHeader.intCatalogueEntries = intCount;
    FrGlobalHeader.intFreePointer = static_cast<std::uint32_t>(std::max<std::int64_t>(intLowest, 0));
    FlFreespaceMapStale = true;
    FindLostObjects(intCardFreePointer, intLowest);
  }
  FlCatalogueDirty = false;
  FlOnlyAppended = true;
}

// Reads the catalogue area into one block. With nothing unwritten in the cache it
// goes straight from the device in whole sectors (one read instead of a copy per
// window); otherwise through the cache, which holds the newer bytes.
bool TZelto::ReadCatalogueEntries(std::uint32_t intCount) {
  const std::size_t intSector = FintMMCDeviceSectorsize;
  const std::size_t intBytes = kHeaderSize + std::size_t{kEntrySize} * intCount;
  const std::size_t intWhole = (intBytes + intSector - 1) / intSector * intSector;
  FpLoadedBlock = zelto::NewLargeBlock(intWhole);
  // Entries are plain 64-byte records, so the bytes behind the header are the entries.
  FpLoadedEntries = reinterpret_cast<TRZelto_CatalogueEntry*>(FpLoadedBlock.get() + kHeaderSize);
  FintLoadedEntries = intCount;
  const bool lCacheClean = intCacheDirtyStart >= intCacheDirtyEnd || intCacheBytesCached == 0;
  if (lCacheClean && static_cast<std::int64_t>(intWhole) <= WindowLimit() && FpDevice && FpDevice->IsOpen()) {
    std::string strReason;
    const std::int64_t intRead = FpDevice->Read(0, FpLoadedBlock.get(), intWhole, strReason);
    if (intRead < 0) {
      ReportDeviceError("read from", strReason);
      return false;
    }
    ApplyOverlay(FpLoadedBlock.get(), 0, static_cast<std::size_t>(intRead));
    if (static_cast<std::size_t>(intRead) >= intBytes) return true;
  }
  return ReadMMC(FpLoadedEntries, kHeaderSize, static_cast<std::uint32_t>(intBytes - kHeaderSize));
}

// ---------------------------------------------------------------- read path

void TZelto::MarkCacheClean() {
  intCacheDirtyStart = intCacheBytesCached;
  intCacheDirtyEnd = 0;
}

bool TZelto::FillCache(std::int64_t intAddress) {
  const TDeviceSession session(*this);
  if (!session) return false;
  bool lResult = FlushCache();
  if (lResult) {
    const std::int64_t intSector = FintMMCDeviceSectorsize;
    const std::int64_t intLimit = WindowLimit();
    std::int64_t intStart = (intAddress / intSector) * intSector;
    std::int64_t intLength = intCacheSize;
    if (intStart + intLength > intLimit) {
      intStart = std::max<std::int64_t>(0, ((intLimit - intLength) / intSector) * intSector);
      intLength = std::min<std::int64_t>(intLength, intLimit - intStart);
    }
    // From here on the old window is gone, so a failed read must leave it empty.
    intCacheZeltoStartaddress = intStart;
    intCacheBytesCached = 0;
    std::string strReason;
    const std::int64_t intRead = intLength > 0 ? FpDevice->Read(static_cast<std::uint64_t>(intStart), pCache.data(),
                                                                static_cast<std::size_t>(intLength), strReason)
                                               : 0;
    if (intRead < 0) {
      ReportDeviceError("read from", strReason);
      lResult = false;
    } else {
      intCacheBytesCached = static_cast<std::uint32_t>(intRead);
      ApplyOverlay(pCache.data(), intStart, intCacheBytesCached);
    }
    MarkCacheClean();
  }
  return lResult;
}

bool TZelto::InCacheWindow(std::int64_t intAddress) const {
  return intAddress >= intCacheZeltoStartaddress && intAddress < intCacheZeltoStartaddress + intCacheBytesCached;
}

// Objects and the cache never reach the safety zone; such a request is a fault.
// (The journal's mark sector is written there directly: CatalogueJournal.h.)
bool TZelto::InUsableArea(const char* pWhat, std::int64_t intAddress, std::uint32_t intCount) {
  if (intAddress >= 0 && intAddress + intCount <= WindowLimit()) return true;
  FrMessages.Error(std::string("Error - ") + pWhat + " outside the usable area of the card (address " +
                   HexText(static_cast<std::uint64_t>(intAddress), 10) + ", " + std::to_string(intCount) + " bytes)");
  return false;
}

bool TZelto::ReadMMC(void* pBuffer, std::int64_t intZeltoAddress, std::uint32_t intTotalBytesToTransfer) {
  if (intCacheSize == 0) return true;
  if (!InUsableArea("Read", intZeltoAddress, intTotalBytesToTransfer)) return false;
  auto* pOut = static_cast<std::uint8_t*>(pBuffer);
  std::int64_t intAddress = intZeltoAddress;
  std::uint32_t intCount = intTotalBytesToTransfer;
  while (intCount > 0) {
    // A window's worth or more goes straight to the caller: the window would add a copy.
    if (!InCacheWindow(intAddress) && intCount >= intCacheSize) return ReadStraight(pOut, intAddress, intCount);
    if (!InCacheWindow(intAddress)) {
      if (!FillCache(intAddress)) return false;
      if (!InCacheWindow(intAddress)) {
        // The device has no bytes here: the caller gets zeros, never stale buffer contents.
        std::memset(pOut, 0, intCount);
        return true;
      }
    }
    const std::int64_t intOffset = intAddress - intCacheZeltoStartaddress;
    const std::uint32_t intChunk =
        std::min<std::uint32_t>(intCount, static_cast<std::uint32_t>(intCacheBytesCached - intOffset));
    std::memcpy(pOut, pCache.data() + intOffset, intChunk);
    pOut += intChunk;
    intAddress += intChunk;
    intCount -= intChunk;
  }
  return true;
}

// ---------------------------------------------------------------- write path

bool TZelto::WriteRawBytes(const void* pBuffer, std::int64_t intZeltoAddress, std::uint32_t intTotalBytesToTransfer) {
  if (intCacheSize == 0) return false;
  if (!InUsableArea("Write", intZeltoAddress, intTotalBytesToTransfer)) return false;
  const TDeviceSession session(*this);
  if (!session) return false;
  const auto* pIn = static_cast<const std::uint8_t*>(pBuffer);
  if (FintBulkDepth > 0) return WriteBulk(pIn, intZeltoAddress, intTotalBytesToTransfer);
  bool lResult = true;
  std::int64_t intAddress = intZeltoAddress;
  std::uint32_t intCount = intTotalBytesToTransfer;
  while (intCount > 0) {
    if (!InCacheWindow(intAddress)) {
      if (!FillCache(intAddress)) {
        lResult = false;
        break;
      }
      if (!InCacheWindow(intAddress)) {
        ReportDeviceError("write to", "The device returned no data at address " +
                                          HexText(static_cast<std::uint64_t>(intAddress), 10));
        lResult = false;
        break;
      }
    }
    const auto intOffset = static_cast<std::uint32_t>(intAddress - intCacheZeltoStartaddress);
    const std::uint32_t intChunk = std::min<std::uint32_t>(intCount, intCacheBytesCached - intOffset);
    if (FrDebugLog.lEnabled()) {
      FrDebugLog.WriteDebugLog(
          "WriteRawBytes: *ZeltoAbs* Addr=" + HexText(static_cast<std::uint64_t>(intAddress), 10) +
          " Size=" + HexText(intChunk, 10) +
          " | *MMCCache* Start=" + HexText(static_cast<std::uint64_t>(intCacheZeltoStartaddress), 10) + " Size=" +
          HexText(intCacheBytesCached, 10) + " | *MEM* Buffer=" + HexText(reinterpret_cast<std::uintptr_t>(pIn), 10) +
          " CacheStart=" + HexText(reinterpret_cast<std::uintptr_t>(pCache.data()), 10) +
          " CacheTarget=" + HexText(reinterpret_cast<std::uintptr_t>(pCache.data() + intOffset), 10));
    }
    std::memcpy(pCache.data() + intOffset, pIn, intChunk);
    intCacheDirtyStart = std::min(intCacheDirtyStart, intOffset);
    intCacheDirtyEnd = std::max(intCacheDirtyEnd, intOffset + intChunk);
    pIn += intChunk;
    intAddress += intChunk;
    intCount -= intChunk;
  }
  return lResult;
}

bool TZelto::FlushCache() {
  if (!FlushBulkPiece()) return false;
  if (intCacheDirtyStart >= intCacheDirtyEnd || intCacheBytesCached == 0) return true;
  const TDeviceSession session(*this);
  if (!session) return false;
  const std::uint32_t intSector = FintMMCDeviceSectorsize;
  const std::uint32_t intFirst = (intCacheDirtyStart / intSector) * intSector;
  const std::uint32_t intLast = std::min(intCacheBytesCached, ((intCacheDirtyEnd - 1) / intSector + 1) * intSector);
  std::string strReason;
  const bool lResult = FpDevice->Write(static_cast<std::uint64_t>(intCacheZeltoStartaddress) + intFirst,
                                       pCache.data() + intFirst, intLast - intFirst, strReason);
  if (lResult) {
    MarkCacheClean();
    FlUnsyncedWrites = true;
  } else {
    ReportDeviceError("write to", strReason);
  }
  return lResult;
}

bool TZelto::SyncDevice() {
  if (!FlUnsyncedWrites) return true;
  const TDeviceSession session(*this);
  if (!session) return false;
  std::string strReason;
  const bool lResult = FpDevice->Sync(strReason);
  if (lResult) {
    FlUnsyncedWrites = false;
  } else {
    FlSyncFailed = true;
    ReportDeviceError("flush", strReason);
  }
  return lResult;
}

namespace {
bool CatalogueLess(const TRZelto_CatalogueEntry* a, const TRZelto_CatalogueEntry* b) {
  return CompareCatalogueOrder(*a, *b) < 0;
}
}  // namespace

void TZelto::EnsureSorted() {
  if (FlCatalogueSorted) return;
  if (!std::is_sorted(FaZeltoCatalogue.begin(), FaZeltoCatalogue.end(), CatalogueLess)) {
    std::stable_sort(FaZeltoCatalogue.begin(), FaZeltoCatalogue.end(), CatalogueLess);
    FlOnlyAppended = false;  // the card holds another order
  }
  FlCatalogueSorted = true;
}

// Keeps the catalogue in order with a binary search instead of a sort per change.
void TZelto::InsertInOrder(PRZelto_CatalogueEntry pCatEntry) {
  EnsureSorted();
  FaZeltoCatalogue.insert(std::upper_bound(FaZeltoCatalogue.begin(), FaZeltoCatalogue.end(), pCatEntry, CatalogueLess),
                          pCatEntry);
}

// Makes sure FaCardCatalogue holds the card's first intLength bytes.
bool TZelto::KnowCardCatalogue(std::size_t intLength) {
  const std::size_t intKnown = FaCardCatalogue.size();
  if (intKnown >= intLength) return true;
  FaCardCatalogue.resize(intLength);
  if (ReadMMC(FaCardCatalogue.data() + intKnown, static_cast<std::int64_t>(intKnown),
              static_cast<std::uint32_t>(intLength - intKnown))) {
    return true;
  }
  FaCardCatalogue.clear();
  return false;
}

void TZelto::ForgetCardCatalogue() {
  FaCardCatalogue.clear();
  FaDurable.clear();
  FlDurableKept = false;
}

// The header and catalogue go to the card as the sectors that changed, from a full
// image in memory: one sector in one write, more through the journal, so a cut
// leaves the card's catalogue as it was or as it is in memory.
bool TZelto::WriteCatalogue() {
  if (!FlCatalogueDirty) return true;
  EnsureSorted();
  const TDeviceSession session(*this);
  if (!session) return false;
  const std::size_t intCount = FaZeltoCatalogue.size();
  FrGlobalHeader.intCatalogueEntries = static_cast<std::uint32_t>(intCount);
  const std::size_t intSector = FintMMCDeviceSectorsize;
  const std::size_t intRegion = static_cast<std::size_t>(RoundUp(kHeaderSize + kEntrySize * intCount, intSector));
  if (SyncLostRefuses()) return false;
  bool lResult = static_cast<std::int64_t>(intRegion) <= WindowLimit() && KnowCardCatalogue(intRegion);
  if (lResult) {
    // The journal's mark stands for the card's whole catalogue area, old entries included.
    TRZelto_GlobalHeader rOnCard;
    std::memcpy(&rOnCard, FaCardCatalogue.data(), sizeof rOnCard);
    const std::int64_t intOldArea = RoundUp(
        kHeaderSize + std::int64_t{kEntrySize} * std::min<std::uint32_t>(rOnCard.intCatalogueEntries, kMaxCatalogueEntries),
        static_cast<std::int64_t>(intSector));
    if (intOldArea > static_cast<std::int64_t>(intRegion) && intOldArea <= WindowLimit())
      lResult = KnowCardCatalogue(static_cast<std::size_t>(intOldArea));
  }
  if (lResult) {
    std::vector<std::uint8_t> aImage(FaCardCatalogue.begin(),
                                     FaCardCatalogue.begin() + static_cast<std::ptrdiff_t>(intRegion));
    std::memcpy(aImage.data(), &FrGlobalHeader, kHeaderSize);
    for (std::size_t k = 0; k < intCount; ++k) {
      std::memcpy(aImage.data() + kHeaderSize + kEntrySize * k, FaZeltoCatalogue[k], kEntrySize);
    }
    // Slots behind the last entry keep what the card holds there.
    std::size_t intFirst = intRegion, intLast = 0;
    for (std::size_t at = 0; at < intRegion; at += intSector) {
      if (std::memcmp(aImage.data() + at, FaCardCatalogue.data() + at, intSector) != 0) {
        intFirst = std::min(intFirst, at);
        intLast = at + intSector;
      }
    }
    if (intFirst < intLast) {
      TRZelto_GlobalHeader rOnCard;
      std::memcpy(&rOnCard, FaCardCatalogue.data(), sizeof rOnCard);
      const std::size_t intOldCount = std::min<std::size_t>(rOnCard.intCatalogueEntries, kMaxCatalogueEntries);
      lResult = WriteCatalogueSectors(aImage.data(), intFirst, intLast, intOldCount);
      if (lResult) {
        std::memcpy(FaCardCatalogue.data() + intFirst, aImage.data() + intFirst, intLast - intFirst);
      } else {
        FaCardCatalogue.clear();  // what reached the card is not known now
      }
    } else if (FlJournalLive) {
      // The catalogue is on the card, but the mark that named its journal may still be.
      lResult = WriteMarkSector(FaMarkBefore);
      FlJournalLive = !lResult;
    }
  }
  if (lResult) {
    FlCatalogueDirty = false;
    FlOnlyAppended = true;
    // Objects may go behind the catalogue now, so what lies there is no longer known.
    if (FaCardCatalogue.size() > intRegion) FaCardCatalogue.resize(intRegion);
  }
  return lResult;
}

// Writes the changed sectors intFirst to intLast of pImage over FaCardCatalogue's
// (the card's) so that a cut anywhere leaves the old catalogue or the new one:
// one sector as it is; entries only added behind the old catalogue's end before
// the header that counts them; anything else through the journal.
bool TZelto::WriteCatalogueSectors(const std::uint8_t* pImage, std::size_t intFirst, std::size_t intLast,
                                   std::size_t intOldCount) {
  const std::size_t intSector = FintMMCDeviceSectorsize;
  if (intLast - intFirst == intSector)
    return WriteThrough(static_cast<std::int64_t>(intFirst), pImage + intFirst, intSector);
  // Bytes behind the old end mean nothing to the old catalogue until its header counts them.
  const std::size_t intOldEnd = kHeaderSize + kEntrySize * intOldCount;
  std::size_t intTailFirst = std::max(intFirst, intSector);
  while (intTailFirst < intLast &&
         std::memcmp(pImage + intTailFirst, FaCardCatalogue.data() + intTailFirst, intSector) == 0) {
    intTailFirst += intSector;
  }
  const bool lOnlyAppended =
      intFirst == 0 && intTailFirst < intLast &&
      (intTailFirst >= intOldEnd || std::memcmp(pImage + intTailFirst, FaCardCatalogue.data() + intTailFirst,
                                                std::min(intOldEnd, intLast) - intTailFirst) == 0);
  if (lOnlyAppended) {
    return WriteThrough(static_cast<std::int64_t>(intTailFirst), pImage + intTailFirst, intLast - intTailFirst) &&
           SyncDevice() && WriteThrough(0, pImage, intSector);
  }
  const std::int64_t intJournalAt =
      FindJournalPlace(journal::JournalLength(intLast - intFirst, intSector), intOldCount);
  if (intJournalAt >= 0) return WriteJournaled(pImage, intFirst, intLast, intJournalAt);
  // Written in place, a cut could leave a mix of old and new entries.
  ReportNoJournalRoom(journal::JournalLength(intLast - intFirst, intSector), true);
  return false;
}

bool TZelto::FlushMMCDevice(bool lWriteBytes) {
  if (!lWriteBytes) {
    // Drops the unwritten changes: nothing is left to write or to sync.
    FlCatalogueDirty = false;
    FlUnsyncedWrites = false;
    intCacheBytesCached = 0;
    MarkCacheClean();
    DropBulkPiece();
    return true;
  }
  if (!lAnyBytesUnwritten()) return true;
  if (SyncLostRefuses()) return false;
  const TDeviceSession session(*this);
  if (!session) return false;
  // Object data is made durable before a catalogue that points at it, and the
  // catalogue before the space it frees is offered again.
  const bool lResult = FlushCache() && SyncDevice() && WriteCatalogue() && SyncDevice();
  if (lResult && FlDurableKept) {
    FaDurable.clear();
    FlDurableKept = false;
  }
  return lResult;
}

bool TZelto::StartBulktransfer() {
  ++FintBulkDepth;
  // Stays open until StopBulktransfer, so no session here.
  bool lAlreadyOpen = false;
  OpenDevice(lAlreadyOpen);
  return lDeviceOpen();
}

bool TZelto::StopBulktransfer() {
  // A run still held is written by the next flush, like dirty bytes in the window.
  FintBulkDepth = std::max(FintBulkDepth - 1, 0);
  CloseDevice();
  return true;
}

bool TZelto::lAnyBytesUnwritten() const {
  return FlCatalogueDirty || (intCacheDirtyStart < intCacheDirtyEnd && intCacheBytesCached != 0) || FlUnsyncedWrites ||
         lBulkRunHeld();
}

// ---------------------------------------------------------------- free space

void TZelto::UpdateFreePointer() {
  if (!FlMMCDeviceValid) return;
  FrGlobalHeader.intCatalogueEntries = static_cast<std::uint32_t>(FaZeltoCatalogue.size());
  std::int64_t intFree = std::max<std::int64_t>(WindowLimit(), 0);
  if (FlOccupiedBuilt) {
    if (!FaOccupied.empty()) intFree = std::clamp<std::int64_t>(FaOccupied.front().first, 0, intFree);
  } else {
    for (const PRZelto_CatalogueEntry p : FaZeltoCatalogue) {
      intFree = std::clamp<std::int64_t>(std::int64_t{p->intMMCAddress} - kObjectHeaderSize, 0, intFree);
    }
  }
  FrGlobalHeader.intFreePointer = static_cast<std::uint32_t>(intFree);
  FlFreespaceMapStale = true;
}

void TZelto::EnsureOccupied() const {
  if (FlOccupiedBuilt) return;
  FaOccupied.clear();
  FaOccupied.reserve(FaZeltoCatalogue.size());
  for (const PRZelto_CatalogueEntry p : FaZeltoCatalogue) FaOccupied.push_back(Stretch(*p));
  // Stretches that start at one address (damage) are put in order by their ends too.
  if (!SortByDistinctKey(FaOccupied, [](const auto& rStretch) { return EntryAddress(rStretch.first); }))
    std::sort(FaOccupied.begin(), FaOccupied.end());
  FlOccupiedBuilt = true;
}

const std::vector<TRZelto_FreespaceBlock>& TZelto::aFreespaceMap() const {
  if (FlFreespaceMapStale) BuildFreespaceMap();
  return FaZeltoFreespaceMap;
}

void TZelto::BuildFreespaceMap() const {
  EnsureOccupied();
  FlFreespaceMapStale = false;
  FreeStretches(FaOccupied, FaZeltoFreespaceMap);
}

// Free space is the area minus the union of the claimed stretches (sorted by
// start), so space that any entry claims is never offered, even where damaged
// entries overlap.
void TZelto::FreeStretches(const std::vector<std::pair<std::int64_t, std::int64_t>>& aClaimed,
                           std::vector<TRZelto_FreespaceBlock>& aFree) const {
  FreeStretches(aClaimed,
                RoundUp(kHeaderSize + std::int64_t{kEntrySize} * FaZeltoCatalogue.size(),
                        FintMMCDeviceSectorsize ? FintMMCDeviceSectorsize : 512),
                aFree);
}

void TZelto::FreeStretches(const std::vector<std::pair<std::int64_t, std::int64_t>>& aClaimed, std::int64_t intBegin,
                           std::vector<TRZelto_FreespaceBlock>& aFree) const {
  aFree.clear();
  const std::int64_t intEnd = WindowLimit();
  if (intBegin >= intEnd) return;
  std::int64_t intCursor = intBegin;
  for (const auto& [intFrom, intTo] : aClaimed) {
    if (intTo <= intCursor) continue;
    if (intFrom >= intEnd) break;
    if (intFrom > intCursor) {
      aFree.push_back({static_cast<std::uint32_t>(intCursor), static_cast<std::uint32_t>(intFrom - intCursor)});
    }
    intCursor = std::max(intCursor, intTo);
  }
  if (intCursor < intEnd) {
    aFree.push_back({static_cast<std::uint32_t>(intCursor), static_cast<std::uint32_t>(intEnd - intCursor)});
  }
}

// What the catalogue in memory claims, plus what the card's durable catalogue still
// lists and a journal that the card may still name; sorted by start.
std::vector<std::pair<std::int64_t, std::int64_t>> TZelto::ClaimedStretches() const {
  EnsureOccupied();
  std::vector<std::pair<std::int64_t, std::int64_t>> aClaimed;
  aClaimed.reserve(FaOccupied.size() + (FlDurableKept ? FaDurable.size() : 0) + 1);
  if (FlDurableKept) {
    std::merge(FaOccupied.begin(), FaOccupied.end(), FaDurable.begin(), FaDurable.end(), std::back_inserter(aClaimed));
  } else {
    aClaimed = FaOccupied;
  }
  if (FlJournalLive)
    aClaimed.insert(std::upper_bound(aClaimed.begin(), aClaimed.end(), FaJournalClaim), FaJournalClaim);
  return aClaimed;
}

// The free space a new object may take.
const std::vector<TRZelto_FreespaceBlock>& TZelto::PlacementMap() {
  if (!FlDurableKept && !FlJournalLive) return aFreespaceMap();
  FreeStretches(ClaimedStretches(),
                RoundUp(kHeaderSize + std::int64_t{kEntrySize} *
                                          static_cast<std::int64_t>(std::max(FaZeltoCatalogue.size(), CardEntries())),
                        FintMMCDeviceSectorsize),
                FaPlacementMap);
  return FaPlacementMap;
}

std::int64_t TZelto::intTotalUsed() const {
  if (!FlZeltoValidZelto) return 0;
  std::int64_t intUsed = RoundUp(kHeaderSize + std::int64_t{kEntrySize} * FaZeltoCatalogue.size(),
                                 FintMMCDeviceSectorsize ? FintMMCDeviceSectorsize : 512);
  // The occupied list holds each entry's stretch (header and bytes) side by side,
  // where the entries themselves lie a cache line apart.
  EnsureOccupied();
  for (const auto& [intFrom, intTo] : FaOccupied) intUsed += intTo - intFrom;
  return intUsed;
}

// ---------------------------------------------------------------- catalogue edits

bool TZelto::OwnsEntry(const TRZelto_CatalogueEntry* pCatEntry) const {
  return pCatEntry && std::find(FaZeltoCatalogue.begin(), FaZeltoCatalogue.end(), pCatEntry) != FaZeltoCatalogue.end();
}

bool TZelto::ObjectExists(const TRZelto_CatalogueEntry* pCatEntry) const {
  if (!pCatEntry) return false;
  const std::string_view strName = EntryNameView(*pCatEntry);
  return std::any_of(FaZeltoCatalogue.begin(), FaZeltoCatalogue.end(), [&](const PRZelto_CatalogueEntry p) {
    return p->intObjectMaintype == pCatEntry->intObjectMaintype && SameText(EntryNameView(*p), strName);
  });
}

namespace {

// A source over bytes held in memory.
TObjectSource BufferSource(const void* pBuffer) {
  if (!pBuffer) return nullptr;
  return [p = static_cast<const std::uint8_t*>(pBuffer)](std::uint32_t intCount) mutable {
    const std::uint8_t* pPiece = p;
    p += intCount;
    return pPiece;
  };
}

// How much of an object is asked of its source at a time.
constexpr std::uint32_t kSourcePiece = 1024 * 1024;

}  // namespace

bool TZelto::AddObjectToZelto(PRZelto_CatalogueEntry pCatEntry, const void* pBuffer, bool lOverwriteExisting) {
  return AddObjectToZelto(pCatEntry, BufferSource(pBuffer), lOverwriteExisting);
}

bool TZelto::AddObjectToZelto(PRZelto_CatalogueEntry pCatEntry, const TObjectSource& fnSource,
                              bool lOverwriteExisting) {
  PRZelto_CatalogueEntry pTarget = nullptr;
  if (lOverwriteExisting && pCatEntry) {
    const std::string_view strName = EntryNameView(*pCatEntry);
    for (const PRZelto_CatalogueEntry p : FaZeltoCatalogue) {
      if (p->intObjectMaintype == pCatEntry->intObjectMaintype && SameText(EntryNameView(*p), strName)) {
        pTarget = p;
        break;
      }
    }
  }
  return PlaceObject(pCatEntry, fnSource, pTarget);
}

bool TZelto::ReplaceObject(PRZelto_CatalogueEntry pExisting, PRZelto_CatalogueEntry pCatEntry, const void* pBuffer) {
  return OwnsEntry(pExisting) && PlaceObject(pCatEntry, BufferSource(pBuffer), pExisting);
}

// The lowest address that an object in memory or in the card's durable catalogue claims.
std::int64_t TZelto::LowestClaimed() const {
  EnsureOccupied();
  std::int64_t intLowest = std::max<std::int64_t>(WindowLimit(), 0);
  if (!FaOccupied.empty()) intLowest = std::min(intLowest, FaOccupied.front().first);
  if (FlDurableKept && !FaDurable.empty()) intLowest = std::min(intLowest, FaDurable.front().first);
  return intLowest;
}

// Where a header block and its data of intNeeded bytes go, or -1 when they don't
// fit. The catalogue with one more entry must still end at or below the lowest
// object, as well as below the new header block.
std::int64_t TZelto::FindPlace(std::int64_t intNeeded) {
  // Neither may reach into the card's own catalogue, which may be longer until the next flush.
  const std::int64_t intCatalogueEnd =
      kHeaderSize + std::int64_t{kEntrySize} * static_cast<std::int64_t>(std::max(FaZeltoCatalogue.size() + 1,
                                                                                    CardEntries()));
  const std::int64_t intLowest = LowestClaimed();
  if (intCatalogueEnd > intLowest) return -1;
  std::int64_t intHeaderAt = -1;
  if (FrSettings.lReuseDeletedSpace()) {
    const TRZelto_FreespaceBlock* pBest = nullptr;
    for (const auto& rBlock : PlacementMap()) {
      if (rBlock.intLength >= intNeeded && (!pBest || rBlock.intLength < pBest->intLength)) pBest = &rBlock;
    }
    if (pBest) intHeaderAt = std::int64_t{pBest->intStartAddress} + pBest->intLength - intNeeded;
  } else if (intNeeded <= intLowest) {
    intHeaderAt = intLowest - intNeeded;
  }
  return intHeaderAt < intCatalogueEnd ? -1 : intHeaderAt;
}

// Before the first change after a load or flush: what the card's catalogue lists stays claimed.
void TZelto::KeepDurableSpace() {
  if (FlDurableKept) return;
  EnsureOccupied();
  FaDurable = FaOccupied;
  FlDurableKept = true;
}

// Space freed since the last flush becomes free once the catalogue that frees it
// is durable: flushes when that could make room. True when something was freed.
bool TZelto::ReleaseFreedSpace() {
  if (!FlDurableKept || FaDurable == FaOccupied) return false;
  return FlushMMCDevice(true) && !FlDurableKept;
}

bool TZelto::PlaceObject(PRZelto_CatalogueEntry pCatEntry, const TObjectSource& fnSource,
                         PRZelto_CatalogueEntry pTarget) {
  FlNoRoom = false;
  if (!pCatEntry || !FlZeltoValidZelto || intCacheSize == 0) return false;
  if (!CheckWritable()) return false;
  const TRZelto_CatalogueEntry rRequest = *pCatEntry;
  const std::string strName = EntryName(rRequest);
  const std::uint32_t intLength = rRequest.intSizeInBytes;
  if (intLength == 0 || !fnSource) {
    FrMessages.Error("Error - The object '" + strName + "' is empty (0 bytes) and was not added.");
    return false;
  }
  if (!pTarget && FaZeltoCatalogue.size() >= kMaxCatalogueEntries) {
    FlNoRoom = true;
    return false;
  }

  const std::int64_t intRounded = RoundUp(intLength, FintMMCDeviceSectorsize);
  const std::int64_t intNeeded = intRounded + kObjectHeaderSize;
  // An entry that sorts last is written behind the others and needs no journal;
  // any other counts as no room unless the journal of its catalogue fits too.
  const std::size_t intEntriesAfter = FaZeltoCatalogue.size() + (pTarget ? 0 : 1);
  EnsureSorted();
  const bool lSortsLast = FlOnlyAppended && !pTarget &&
                          (FaZeltoCatalogue.empty() || !CatalogueLess(&rRequest, FaZeltoCatalogue.back()));
  const auto Place = [&] {
    const std::int64_t intAt = FindPlace(intNeeded);
    return intAt >= 0 && (lSortsLast || lJournalFits(intEntriesAfter, {intAt, intAt + intNeeded})) ? intAt : -1;
  };
  std::int64_t intHeaderAt = Place();
  if (intHeaderAt < 0 && ReleaseFreedSpace()) intHeaderAt = Place();
  if (intHeaderAt < 0) {
    FlNoRoom = true;
    return false;
  }

  TRZelto_CatalogueEntry rFinal = rRequest;
  rFinal.intSizeInBytes = static_cast<std::uint32_t>(intRounded);
  rFinal.intMMCAddress = static_cast<std::uint32_t>(intHeaderAt + kObjectHeaderSize);
  TRZelto_ObjectHeader rHeader{};
  std::memcpy(rHeader.strSignature, kObjectSignature, sizeof rHeader.strSignature);
  rHeader.rCatEntry = rFinal;

  const TDeviceSession session(*this);
  if (!session) return false;
  bool lWritten = WriteRawBytes(&rHeader, intHeaderAt, sizeof rHeader);
  for (std::uint32_t intDone = 0; lWritten && intDone < intLength;) {
    const std::uint32_t intCount = std::min(kSourcePiece, intLength - intDone);
    const std::uint8_t* pPiece = fnSource(intCount);
    lWritten = pPiece != nullptr && WriteRawBytes(pPiece, std::int64_t{rFinal.intMMCAddress} + intDone, intCount);
    intDone += intCount;
  }
  if (lWritten && intLength < intRounded) {
    const std::vector<std::uint8_t> aZero(static_cast<std::size_t>(intRounded - intLength), 0);
    lWritten = WriteRawBytes(aZero.data(), std::int64_t{rFinal.intMMCAddress} + intLength,
                             static_cast<std::uint32_t>(aZero.size()));
  }
  // The replaced object's block says it is gone, so it is not taken for a lost one.
  if (lWritten && pTarget) lWritten = MarkHeaderBlock(*pTarget, false, *pTarget, TObjectHeaderState::Removed);
  if (lWritten) {
    KeepDurableSpace();
    if (pTarget) {
      FaZeltoCatalogue.erase(std::find(FaZeltoCatalogue.begin(), FaZeltoCatalogue.end(), pTarget));
      Vacate(*pTarget);
      *pTarget = rFinal;
    } else {
      pTarget = new TRZelto_CatalogueEntry(rFinal);
      ++FintSinglyAllocated;
    }
    InsertInOrder(pTarget);
    Occupy(rFinal);
    *pCatEntry = rFinal;
    UpdateFreePointer();
    FlCatalogueDirty = true;
    FlOnlyAppended = lSortsLast;
  }
  return lWritten;
}

bool TZelto::UpdateCatEntry(PRZelto_CatalogueEntry pCatEntry, const TRZelto_CatalogueEntry* pNewCatEntry) {
  if (!OwnsEntry(pCatEntry) || !pNewCatEntry) return true;
  if (!CheckWritable() || !CheckJournalRoom(FaZeltoCatalogue.size())) return false;
  const TRZelto_CatalogueEntry rNew = *pNewCatEntry;
  // The header block is patched first, so a failed write changes nothing.
  const bool lDeletedNow = rNew.intObjectMaintype == kTypeDeleted;
  const bool lMark = lDeletedNow != (pCatEntry->intObjectMaintype == kTypeDeleted);
  if ((FrSettings.lRewriteObjectHeader() || lMark) &&
      !MarkHeaderBlock(rNew, FrSettings.lRewriteObjectHeader(), rNew,
                       lDeletedNow ? TObjectHeaderState::Deleted : TObjectHeaderState::Live))
    return false;
  KeepDurableSpace();
  FaZeltoCatalogue.erase(std::find(FaZeltoCatalogue.begin(), FaZeltoCatalogue.end(), pCatEntry));
  Vacate(*pCatEntry);
  *pCatEntry = rNew;
  InsertInOrder(pCatEntry);
  Occupy(rNew);
  UpdateFreePointer();
  FlCatalogueDirty = true;
  FlOnlyAppended = false;
  return true;
}

bool TZelto::DeleteCatEntry(PRZelto_CatalogueEntry pCatEntry) {
  if (!OwnsEntry(pCatEntry)) return false;
  if (!CheckWritable()) return false;
  // Removing the last entry changes only the header: the slot behind keeps its bytes.
  EnsureSorted();
  if (pCatEntry != FaZeltoCatalogue.back() && !CheckJournalRoom(FaZeltoCatalogue.size() - 1)) return false;
  if (!MarkHeaderBlock(*pCatEntry, false, *pCatEntry, TObjectHeaderState::Removed)) return false;
  KeepDurableSpace();
  FaZeltoCatalogue.erase(std::find(FaZeltoCatalogue.begin(), FaZeltoCatalogue.end(), pCatEntry));
  Vacate(*pCatEntry);
  ReleaseEntry(pCatEntry);
  UpdateFreePointer();
  FlCatalogueDirty = true;
  FlOnlyAppended = false;
  return true;
}

std::string TZelto::SanitizeFilename(const std::string& strFilename) {
  std::string strResult;
  strResult.reserve(strFilename.size());
  for (const char c : strFilename) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 33 && u <= 126) strResult.push_back(c);
  }
  if (strResult.size() > kMaxNameLength) strResult.resize(kMaxNameLength);
  return strResult;
}

bool TZelto::FormatMMC() {
  if (!FlMMCDeviceValid || intCacheSize == 0) {
    FrMessages.Error("Error - There is no card in '" + DriveDisplayName(FstrMMCDevicename) + "' to format.");
    return false;
  }
  if (!CheckWritable()) return false;
  if (WindowLimit() < static_cast<std::int64_t>(kFormatAreaSize)) {
    FrMessages.Error("Error - The card in '" + DriveDisplayName(FstrMMCDevicename) + "' is too small to format (" +
                     std::to_string(FintMMCDeviceTotalSizeUsable) + " bytes).");
    return false;
  }
  TRZelto_GlobalHeader rHeader{};
  std::memcpy(rHeader.strSignature, kCardSignature, sizeof rHeader.strSignature);
  rHeader.intCatalogueEntries = 0;
  rHeader.intFreePointer = static_cast<std::uint32_t>(WindowLimit());
  const TDeviceSession session(*this);
  if (!session) return false;
  if (!PutBackStaleMark()) return false;
  // Whatever is unwritten belongs to the catalogue that the format replaces.
  intCacheBytesCached = 0;
  MarkCacheClean();
  DropBulkPiece();
  FlCatalogueDirty = false;
  // The empty header is durable before the fill overwrites the old catalogue, so
  // a format cut short leaves an empty card, never a half-overwritten catalogue.
  std::vector<std::uint8_t> aFill(kFormatAreaSize, kFormatFill);
  std::memcpy(aFill.data(), &rHeader, sizeof rHeader);
  const std::size_t intSector = FintMMCDeviceSectorsize;
  auto WritePart = [&](std::size_t intFrom, std::size_t intTo) {
    std::string strReason;
    if (!FpDevice->Write(intFrom, aFill.data() + intFrom, intTo - intFrom, strReason)) {
      ReportDeviceError("write to", strReason);
      return false;
    }
    FlUnsyncedWrites = true;
    return SyncDevice();
  };
  const bool lResult = WritePart(0, intSector) && WritePart(intSector, kFormatAreaSize);
  // The store now describes what the card holds, formatted or not.
  FlZeltoValidZelto = ReadGlobalHeader();
  ReadCatalogue();
  return lResult;
}
