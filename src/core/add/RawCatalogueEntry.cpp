#include "core/add/RawCatalogueEntry.h"

namespace zelto {

TRZelto_RawCatalogueEntry NewRawEntry(const std::string& strFilePath) {
  TRZelto_RawCatalogueEntry rEntry;
  rEntry.strFilePath = strFilePath;
  return rEntry;
}

std::uint32_t SizeOnZelto(const TRZelto_RawCatalogueEntry& rEntry) {
  if (IsDFSImage(rEntry.rZeltoCatEntry) && !rEntry.lSquashed) {
    if (!rEntry.lMoreThanOneSide) return kDFSSideSize;
    if (rEntry.intDiscSides >= 2) return kDFSSideSize * rEntry.intDiscSides;
  }
  return rEntry.intUseableDataLength;
}

bool SetSquashed(TRZelto_RawCatalogueEntry& rEntry, bool lSquash) {
  if (!IsDFSImage(rEntry.rZeltoCatEntry)) return false;
  rEntry.lSquashed = lSquash;
  rEntry.rZeltoCatEntry.intSizeInBytes = SizeOnZelto(rEntry);
  return true;
}

}  // namespace zelto
