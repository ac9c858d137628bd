#pragma once
// What repair and recovery write: the header and catalogue sectors as one image
// from address 0, and how far the catalogue area reaches (nothing above it is
// ever written). Before writing, the card's first bytes go to a file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/card/ZeltoRecords.h"

class TZelto;
class TUserMessages;

namespace zelto {

// The end of the catalogue of intCount entries, rounded up to whole sectors.
std::int64_t CatalogueSectorsEnd(std::size_t intCount, std::int64_t intSector);

// The catalogue area: the format area or the catalogue, whichever is longer,
// but never reaching the lowest object's header block.
std::int64_t CatalogueAreaEnd(std::int64_t intCatalogueEnd, std::int64_t intLowestObject);

// How many bytes from address 0 the backup before a write holds: the format area
// and the catalogue the header announces, within the card's usable window.
std::int64_t BackupLength(TZelto& rZelto);

// The card's bytes from 0 to the end of the new catalogue's sectors, with the
// header's signature, count and free pointer and the entries replaced; the rest
// (reserved fields, slots behind the count) stays as the card holds it. Empty
// when the card could not be read (reported).
std::vector<std::uint8_t> CatalogueImage(TZelto& rZelto, const std::vector<TRZelto_CatalogueEntry>& aEntries,
                                         std::uint32_t intFreePointer);

// The free pointer of a catalogue: the lowest header block, or the window limit.
std::uint32_t FreePointerOf(const std::vector<TRZelto_CatalogueEntry>& aEntries, std::int64_t intWindowLimit);

// A file name in strFolder that does not exist yet: zelto-catalogue-backup.bin,
// then zelto-catalogue-backup-2.bin and so on.
std::filesystem::path FreeBackupPath(const std::filesystem::path& rFolder);

// Saves the card's first intLength bytes to a new file (never replacing one).
// False, with the reason shown, when the card could not be read or the file
// not written; the file is then removed.
bool SaveCatalogueBackup(TZelto& rZelto, std::int64_t intLength, const std::filesystem::path& rPath,
                         TUserMessages& rMessages);

}  // namespace zelto
