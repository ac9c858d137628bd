/*
 * Reads objects out of the store and changes their place in the catalogue, keeping no state of its
 * own between calls. Reading is limited to what the store calls readable. Each catalogue change
 * goes through one store call, whose result is passed back unchanged.
 */
#include "core/card/ZeltoObjects.h"

#include <algorithm>


namespace zelto {

namespace {

// Large enough for the device to read at its pace, small enough to need no large buffer.
constexpr std::uint32_t kReadPiece = 1024 * 1024;

}  // namespace

TObjectRead ReadObject(TZelto& rZelto, const TRZelto_CatalogueEntry& rEntry, const TObjectSink& fnSink,
                       TProgress& rProgress, TUserMessages& rMessages) {
  // With zero readable bytes the loop is never entered, so the percentage never divides by zero
  // and the result is Done.
  const std::uint32_t intReadable = rZelto.intReadableBytes(rEntry);
  std::vector<std::uint8_t> aPiece(std::min(kReadPiece, intReadable));
  for (std::uint32_t intDone = 0; intDone < intReadable;) {
    // The product is formed in double because intDone * 100 would overflow 32 bits from about 43
    // MB on. A 4 MiB object reports 0, 25, 50 and 75.
    if (rProgress.UpdateProgress(static_cast<float>(static_cast<double>(intDone) * 100.0 / intReadable), {}))
      return TObjectRead::Cancelled;
    const std::uint32_t intCount = std::min(kReadPiece, intReadable - intDone);
    if (!rZelto.ReadMMC(aPiece.data(), std::int64_t{rEntry.intMMCAddress} + intDone, intCount)) {
      rMessages.Error(kCouldNotReadText);
      return TObjectRead::NotRead;
    }
    if (!fnSink(aPiece.data(), intCount)) return TObjectRead::NotTaken;
    intDone += intCount;
  }
  return TObjectRead::Done;
}

bool ReadObjectWhole(TZelto& rZelto, const TRZelto_CatalogueEntry& rEntry, std::uint32_t intMaxBytes,
                     std::vector<std::uint8_t>& aBytes, TUserMessages& rMessages) {
  aBytes.assign(std::min(intMaxBytes, rZelto.intReadableBytes(rEntry)), 0);
  if (aBytes.empty() ||
      rZelto.ReadMMC(aBytes.data(), rEntry.intMMCAddress, static_cast<std::uint32_t>(aBytes.size())))
    return true;
  aBytes = {};
  rMessages.Error(kCouldNotReadText);
  return false;
}

bool MoveObjectToDeleted(TZelto& rZelto, PRZelto_CatalogueEntry pEntry) {
  // The listed entry stays as it is; the store receives an altered copy, so a refusal leaves
  // nothing to undo here.
  TRZelto_CatalogueEntry rDeleted = *pEntry;
  rDeleted.intObjectMaintype = kTypeDeleted;
  return rZelto.UpdateCatEntry(pEntry, &rDeleted);
}

bool RemoveObject(TZelto& rZelto, PRZelto_CatalogueEntry pEntry) { return rZelto.DeleteCatEntry(pEntry); }

bool RemoveDeletedObjects(TZelto& rZelto) {
  // The pointers are gathered first because each removal changes the list that aCatalogue()
  // returns.
  std::vector<PRZelto_CatalogueEntry> aDeleted;
  for (const PRZelto_CatalogueEntry p : rZelto.aCatalogue())
    if (p->intObjectMaintype == kTypeDeleted) aDeleted.push_back(p);
  return std::all_of(aDeleted.begin(), aDeleted.end(),
                     [&](PRZelto_CatalogueEntry p) { return RemoveObject(rZelto, p); });
}

}  // namespace zelto
