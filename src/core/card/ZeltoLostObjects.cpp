// The store's marks in header blocks, and the test at load for objects that a
// damaged header or count has hidden from the catalogue (see Zelto.h).
//
// The test is cheap on a sound card: it compares the free pointer the card holds
// with the lowest listed object and reads the slot behind the count, and reads
// header blocks only where one of them points past the catalogue. From such a
// block it follows the objects upward (each one's data end is where the next
// one's block lies when they are stacked), so a catalogue of objects that lost
// its count is found whole, not one object at a time.

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "core/card/Zelto.h"

using namespace zelto;

namespace {

// Most header blocks the test reads on one load, so a card of stale slots can't make it slow.
constexpr std::size_t kMostProbes = 65536;

}  // namespace

bool TZelto::MarkHeaderBlock(const TRZelto_CatalogueEntry& rEntry, bool lRewriteCopy,
                             const TRZelto_CatalogueEntry& rCopy, TObjectHeaderState state) {
  const std::int64_t intAt = std::int64_t{rEntry.intMMCAddress} - kObjectHeaderSize;
  if (intAt < kHeaderSize || intAt + kObjectHeaderSize > WindowLimit()) return true;  // no block of its own
  // One opening of the device for the read and the write.
  const TDeviceSession session(*this);
  if (!session) return false;
  TRZelto_ObjectHeader rHeader{};
  if (!ReadMMC(&rHeader, intAt, sizeof rHeader)) return false;
  TRZelto_ObjectHeader rNew = rHeader;
  if (lRewriteCopy) rNew.rCatEntry = rCopy;
  // Only the object's own block gets the mark; other bytes there are not the store's.
  if (IsHeaderBlockAt(rHeader, intAt)) SetHeaderState(rNew, state);
  if (std::memcmp(&rNew, &rHeader, sizeof rNew) == 0) return true;
  return WriteRawBytes(&rNew, intAt, sizeof rNew);
}

void TZelto::FindLostObjects(std::uint32_t intCardFreePointer, std::int64_t intLowestAny) {
  const std::int64_t intLimit = WindowLimit();
  const std::int64_t intCatalogueEnd = kHeaderSize + std::int64_t{kEntrySize} * FintLoadedEntries;
  std::int64_t intLowest = intLowestAny;  // of the intact entries
  if (!FaDamage.empty()) {
    intLowest = std::max<std::int64_t>(intLimit, 0);
    for (std::size_t k = 0; k < FintLoadedEntries; ++k) {
      const std::int64_t intFrom = std::int64_t{FpLoadedEntries[k].intMMCAddress} - kObjectHeaderSize;
      if (!FaDamage.count(&FpLoadedEntries[k])) intLowest = std::min(intLowest, intFrom);
    }
  }
  const std::int64_t intSlotsEnd = std::min(intLowestAny, intLimit);
  TRZelto_CatalogueEntry rBehind{};
  const bool lSlotBehind = intCatalogueEnd + kEntrySize <= intSlotsEnd &&
                           ReadMMC(&rBehind, intCatalogueEnd, sizeof rBehind) &&
                           std::int64_t{rBehind.intMMCAddress} - kObjectHeaderSize >= intCatalogueEnd &&
                           std::int64_t{rBehind.intMMCAddress} + rBehind.intSizeInBytes <= intLimit;
  const bool lPointerBelow = std::int64_t{intCardFreePointer} < intLowest && intCardFreePointer >= intCatalogueEnd;
  if (!lSlotBehind && !lPointerBelow) return;

  // What the catalogue lists, by address and by the space it takes.
  std::vector<std::uint32_t> aListed;
  std::vector<std::pair<std::int64_t, std::int64_t>> aTaken;
  aListed.reserve(FintLoadedEntries);
  aTaken.reserve(FintLoadedEntries);
  for (std::size_t k = 0; k < FintLoadedEntries; ++k) {
    const TRZelto_CatalogueEntry& e = FpLoadedEntries[k];
    aListed.push_back(e.intMMCAddress);
    aTaken.emplace_back(std::int64_t{e.intMMCAddress} - kObjectHeaderSize,
                        std::int64_t{e.intMMCAddress} + e.intSizeInBytes);
  }
  std::sort(aListed.begin(), aListed.end());
  std::sort(aTaken.begin(), aTaken.end());
  std::int64_t intFurthest = 0;  // running maximum of the ends, so a search finds any overlap
  for (auto& r : aTaken) {
    intFurthest = std::max(intFurthest, r.second);
    r.second = intFurthest;
  }
  const auto Listed = [&](std::uint32_t intAddress) {
    return std::binary_search(aListed.begin(), aListed.end(), intAddress);
  };
  // A later, listed object written over part of it has taken its place.
  const auto Overwritten = [&](std::int64_t intFrom, std::int64_t intTo) {
    const auto it = std::lower_bound(aTaken.begin(), aTaken.end(), std::make_pair(intTo, std::int64_t{0}));
    return intFrom < intCatalogueEnd || (it != aTaken.begin() && std::prev(it)->second > intFrom);
  };
  std::size_t intProbes = 0;
  std::vector<std::uint32_t> aSeen;
  // The object whose header block lies at intAt, if it is one; null otherwise.
  const auto BlockAt = [&](std::int64_t intAt, TRZelto_ObjectHeader& rHeader) {
    ++intProbes;
    return intAt >= intCatalogueEnd && intAt + kObjectHeaderSize <= intLimit &&
           ReadMMC(&rHeader, intAt, sizeof rHeader) && IsHeaderBlockAt(rHeader, intAt) &&
           IsValidKind(rHeader.rCatEntry.intObjectMaintype, rHeader.rCatEntry.intObjectSubtype) &&
           std::int64_t{rHeader.rCatEntry.intMMCAddress} + rHeader.rCatEntry.intSizeInBytes <= intLimit;
  };
  const auto Consider = [&](const TRZelto_ObjectHeader& rHeader) {
    const TRZelto_CatalogueEntry& e = rHeader.rCatEntry;
    if (Listed(e.intMMCAddress) || HeaderState(rHeader) == TObjectHeaderState::Removed) return;
    if (Overwritten(std::int64_t{e.intMMCAddress} - kObjectHeaderSize, std::int64_t{e.intMMCAddress} + e.intSizeInBytes))
      return;
    if (std::find(aSeen.begin(), aSeen.end(), e.intMMCAddress) != aSeen.end()) return;
    aSeen.push_back(e.intMMCAddress);
    FaLostObjects.push_back(e);
  };
  // Upward from the block the card's free pointer names.
  if (lPointerBelow) {
    std::int64_t intAt = intCardFreePointer;
    TRZelto_ObjectHeader rHeader{};
    while (intProbes < kMostProbes && BlockAt(intAt, rHeader)) {
      Consider(rHeader);
      const std::int64_t intNext = std::int64_t{rHeader.rCatEntry.intMMCAddress} + rHeader.rCatEntry.intSizeInBytes;
      if (intNext <= intAt) break;
      intAt = intNext;
    }
  }
  // The slots behind the count, while they hold entries that their blocks confirm.
  for (std::int64_t intSlot = intCatalogueEnd; lSlotBehind && intProbes < kMostProbes &&
                                               intSlot + kEntrySize <= intSlotsEnd;
       intSlot += kEntrySize) {
    TRZelto_CatalogueEntry rEntry{};
    if (!ReadMMC(&rEntry, intSlot, sizeof rEntry)) break;
    if (Listed(rEntry.intMMCAddress)) continue;  // a stale copy of a listed entry
    TRZelto_ObjectHeader rHeader{};
    if (!BlockAt(std::int64_t{rEntry.intMMCAddress} - kObjectHeaderSize, rHeader) || !HeaderConfirms(rHeader, rEntry))
      break;
    Consider(rHeader);
  }
}

bool TZelto::ForgetObjects(const std::vector<TRZelto_CatalogueEntry>& aGone) {
  // A damaged, unreadable or read-only card says why it is not written.
  if (lCardDamaged() || FAccess != TCardAccess::Write || FCardState != TCardState::Zelto || intCacheSize == 0) {
    const std::vector<TRZelto_CatalogueEntry> aLost = std::exchange(FaLostObjects, {});
    CheckWritable();
    FaLostObjects = aLost;
    return false;
  }
  const TDeviceSession session(*this);
  if (!session) return false;
  for (const TRZelto_CatalogueEntry& e : aGone) {
    // Never over a listed object's block: only those the catalogue does not list.
    const bool lListed = std::any_of(FaZeltoCatalogue.begin(), FaZeltoCatalogue.end(), [&](const auto* p) {
      return p->intMMCAddress == e.intMMCAddress;
    });
    if (!lListed && !MarkHeaderBlock(e, false, e, TObjectHeaderState::Removed)) return false;
  }
  FaLostObjects.clear();
  UpdateFreePointer();
  FlCatalogueDirty = true;
  FlOnlyAppended = false;
  return true;
}
