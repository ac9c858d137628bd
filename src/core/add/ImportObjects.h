#pragma once
// Writing the pending objects of the add list to the card: each file is read again,
// converted (DFS squash or expand, .dsd de-interleave, UEF to tape blocks) unless it is
// to be written unchanged, checked against an object of the same kind and name, and
// added, all in one bulk transfer with progress and Cancel.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/add/RawCatalogueEntry.h"
#include "core/card/Zelto.h"
#include "core/settings/Settings.h"
#include "core/ui/Progress.h"
#include "core/ui/UserMessages.h"

namespace zelto {

// DFS disc: a .dsd file of two interleaved sides de-interleaved into side 0 then
// side 1; every side squashed when lSquashed, else expanded (a .dsd whose second side
// holds no DFS catalogue is kept whole). A first side whose catalogue says 0 sectors
// gets a real count (intMendedSectorCount). Anything without a plausible DFS catalogue
// stays as it is. Sets the entry's lengths, DiscForm and intDiscSides.
void ConvertDiscObject(TRZelto_RawCatalogueEntry& rEntry, std::vector<std::uint8_t>& aBuffer);

// Tape: a UEF container (gzip-compressed or not) is replaced by its tape blocks; other
// bytes stay as they are. Sets the entry's lengths and what was left out of the tape. False, with the reason shown, when
// the data must not be written: gzip data that cannot be unpacked, or a UEF without
// tape blocks.
bool ConvertTapeObject(TRZelto_RawCatalogueEntry& rEntry, std::vector<std::uint8_t>& aBuffer, TUserMessages& rMessages);

// Converts by the entry's subtype (1 DFS, 3 tape; others unchanged). False when the
// object must be skipped (reason shown).
bool PrepareObjectData(TRZelto_RawCatalogueEntry& rEntry, std::vector<std::uint8_t>& aBuffer, TUserMessages& rMessages);

enum class TImportStatus {
  NotReached,  // the import ended before this entry
  Added,       // written; rZeltoCatEntry holds the entry as placed on the card
  Declined,    // the user chose not to overwrite the object of the same name
  Failed,      // its file could not be read or converted, or the card took no more (reported)
};

struct TImportResult {
  static constexpr std::size_t kNoneAdded = static_cast<std::size_t>(-1);
  std::vector<TImportStatus> aStatus;  // one per entry of the list, in list order
  std::size_t intAdded = 0;
  bool lStoppedEarly = false;  // entries were left out: Cancel, the overwrite question's Cancel, a full card
  bool lCancelled = false;     // entries were left out because the user asked to stop (nothing said yet)
  std::size_t intLastAdded = kNoneAdded;  // the list index of the last object written
};

// What a cancelled import wrote: how many of the list's objects, and the last one.
std::string ImportCancelledText(const TImportResult& rResult, const TAddList& aAddList,
                                const std::string& strThousandsSeparator);

// Writes every entry of the list (all of them analysed) to the card. A file that is
// converted is read whole (it is never longer than kMaxConvertedFileLength); any other
// goes to the card in pieces as it is read, once the card has found room. Objects written
// before a stop stay on the card; the catalogue reaches the card at the next flush.
// Settings used: lImportOverwrite, lImportAskBeforeOverwrite (and the store's own).
TImportResult ImportObjects(TZelto& objZelto, TAddList& aAddList, const TZeltoExplorerSettings& rSettings,
                            TUserMessages& rMessages, TProgress& rProgress);

}  // namespace zelto
