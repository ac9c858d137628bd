/*
 * Holds the layout arithmetic and the backup that repair and recovery share. FreePointerOf finds
 * where the objects begin, CatalogueImage puts that value and the entries into whole sectors, and
 * CatalogueAreaEnd turns the image's size into the limit for the write. BackupLength and
 * SaveCatalogueBackup preserve the old bytes, which must happen before that write.
 */
#include "core/check/CatalogueArea.h"

#include <algorithm>
#include <cstring>

#include "core/add/PCFile.h"
#include "core/card/Zelto.h"
#include "core/pcfiles/OutputFile.h"
#include "core/ui/UserMessages.h"

namespace zelto {

// Rounds up to whole sectors: with 4096-byte sectors an end of 5120 gives 8192, and 8192 stays
// 8192. intSector must be above zero.
std::int64_t CatalogueSectorsEnd(std::size_t intCount, std::int64_t intSector) {
  const std::int64_t intEnd = kHeaderSize + std::int64_t{kEntrySize} * static_cast<std::int64_t>(intCount);
  return (intEnd + intSector - 1) / intSector * intSector;
}

// The lowest object wins over both other limits, so the result can be smaller than
// intCatalogueEnd. RecoverInPlace relies on that to notice a catalogue that doesn't fit.
std::int64_t CatalogueAreaEnd(std::int64_t intCatalogueEnd, std::int64_t intLowestObject) {
  return std::min(std::max<std::int64_t>(kFormatAreaSize, intCatalogueEnd), intLowestObject);
}

// An unreadable header or a wrong signature leaves the count at 0, so just the format area is
// saved, or the window if that is smaller. The cap on the count keeps a damaged header from asking
// for an enormous backup.
std::int64_t BackupLength(TZelto& rZelto) {
  TRZelto_GlobalHeader rRaw{};
  std::uint32_t intCount = 0;
  if (rZelto.ReadMMC(&rRaw, 0, sizeof rRaw) && std::memcmp(rRaw.strSignature, kCardSignature, 8) == 0)
    intCount = std::min(rRaw.intCatalogueEntries, kMaxCatalogueEntries);
  const std::int64_t intWindow = rZelto.intTotalMMCSizeUsable() - rZelto.intSafetyZone();
  const std::int64_t intWanted =
      std::max<std::int64_t>(kFormatAreaSize, CatalogueSectorsEnd(intCount, rZelto.intSectorSize()));
  return std::max<std::int64_t>(0, std::min(intWanted, intWindow));
}

// Entries may come in any order. Addresses 0x30200 and 0x20200 give 0x20000, the lower header
// block; with no entries the result is the window limit.
std::uint32_t FreePointerOf(const std::vector<TRZelto_CatalogueEntry>& aEntries, std::int64_t intWindowLimit) {
  std::int64_t intLowest = std::max<std::int64_t>(intWindowLimit, 0);
  for (const TRZelto_CatalogueEntry& r : aEntries)
    intLowest = std::min(intLowest, std::int64_t{r.intMMCAddress} - kObjectHeaderSize);
  return static_cast<std::uint32_t>(std::max<std::int64_t>(intLowest, 0));
}

// Starts from the card's present bytes, so header fields not set here and the rest of the last
// sector keep their contents. Entries are copied in the order given, so the caller sorts them. An
// empty result means the read failed.
std::vector<std::uint8_t> CatalogueImage(TZelto& rZelto, const std::vector<TRZelto_CatalogueEntry>& aEntries,
                                         std::uint32_t intFreePointer) {
  const std::int64_t intLength = CatalogueSectorsEnd(aEntries.size(), rZelto.intSectorSize());
  std::vector<std::uint8_t> aImage(static_cast<std::size_t>(intLength));
  if (!rZelto.ReadUncached(0, aImage.data(), aImage.size())) return {};
  TRZelto_GlobalHeader rHeader;
  std::memcpy(&rHeader, aImage.data(), sizeof rHeader);
  std::memcpy(rHeader.strSignature, kCardSignature, sizeof rHeader.strSignature);
  rHeader.intCatalogueEntries = static_cast<std::uint32_t>(aEntries.size());
  rHeader.intFreePointer = intFreePointer;
  std::memcpy(aImage.data(), &rHeader, sizeof rHeader);
  if (!aEntries.empty())
    std::memcpy(aImage.data() + kHeaderSize, aEntries.data(), aEntries.size() * sizeof(TRZelto_CatalogueEntry));
  return aImage;
}

std::filesystem::path FreeBackupPath(const std::filesystem::path& rFolder) {
  std::error_code ec;
  std::filesystem::path path = rFolder / "zelto-catalogue-backup.bin";
  // symlink_status doesn't follow links, so even a link to a missing file counts as a taken name.
  for (int k = 2; std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found; ++k)
    path = rFolder / ("zelto-catalogue-backup-" + std::to_string(k) + ".bin");
  return path;
}

bool SaveCatalogueBackup(TZelto& rZelto, std::int64_t intLength, const std::filesystem::path& rPath,
                         TUserMessages& rMessages) {
  std::vector<std::uint8_t> aBytes(static_cast<std::size_t>(std::max<std::int64_t>(intLength, 0)));
  if (aBytes.empty() || !rZelto.ReadUncached(0, aBytes.data(), aBytes.size())) {
    rMessages.Error("Error - The card's catalogue area could not be read, so nothing was written to the card.");
    return false;
  }
  // Never replaces a file, and the name stands for the whole backup or for nothing.
  TOutputFile rFile;
  const std::string strPath = TextFromPath(rPath);
  const bool lSaved = rFile.Create(strPath, false, rZelto.strDeviceName(), rMessages) &&
                      rFile.Write(aBytes.data(), aBytes.size(), rMessages) && rFile.Commit(rMessages);
  if (!lSaved)
    rMessages.Error("Error - The catalogue area could not be saved to '" + rPath.string() +
                    "', so nothing was written to the card.");
  return lSaved;
}

}  // namespace zelto
