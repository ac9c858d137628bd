#pragma once
// Restore of a backup: the index file's object lines become pending objects of the add
// list (written byte for byte), the card is formatted first when the user wants or
// needs it, and the import writes them. Where each object goes, and whether an object
// of the same kind and name is replaced, is the import's business.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/add/ImportObjects.h"
#include "core/add/RawCatalogueEntry.h"
#include "core/card/Zelto.h"
#include "core/settings/Settings.h"
#include "core/ui/Progress.h"
#include "core/ui/UserMessages.h"

enum class TRestoreIndexRead {
  Objects,      // aAddList holds an entry for every object line whose image file exists
  NotAnIndex,   // reported
  Unreadable,   // the index file could not be read; reported
  BadLine,      // a line could not be read; reported with its number, aAddList is empty
  OtherBackup,  // the image folder belongs to another backup than the index; reported, aAddList is empty
};

// Whether a backup is whole: its index closed by its end line and listing every object
// its ID line counts, and every image present, not empty and of the size its line gives.
// A backup without an ID (older versions) is whole when every image is.
struct TRBackupWholeness {
  std::size_t intObjects = 0;               // the objects the backup holds
  std::vector<std::string> aNotRestorable;  // one line for each that cannot be restored, and why
  bool lWhole() const { return aNotRestorable.empty(); }
};

enum class TRestoreFormat {
  AsSettings,  // ask as the card and the setting lRestorePreFormat say
  Always,      // format without asking
};

struct TRRestoreChoice {
  bool lGoOn = true;
  bool lFormat = false;
};

// Writes the list: the add dialog, or the import at once. No result when the user
// closed the dialog without importing.
using TRestoreImporter = std::function<std::optional<zelto::TImportResult>(TAddList& aAddList)>;

enum class TRestoreResult {
  Done,             // "Restore done."
  Cancelled,        // at the format question, or during the import ("Restore cancelled.")
  NothingToImport,  // "No images to import found in '...'."
  Incomplete,       // some objects were not restored; said at the end
  Failed,           // the index could not be read, or the format failed; nothing imported
};

struct TRRestoreReport {
  TRestoreResult result = TRestoreResult::Failed;
  std::size_t intObjects = 0;   // objects found with their images
  std::size_t intRestored = 0;  // objects of the backup on the card afterwards
  bool lFormatted = false;      // the card was formatted first
  std::vector<TRZelto_CatalogueEntry> aRestored;  // those objects, as the card holds them
};

namespace zelto {

std::string NotABackupIndexText(const std::string& strPath);
std::string RestoreBadLineText(const std::string& strPath, std::size_t intLine, const std::string& strProblem);
std::string NoImagesToImportText(const std::string& strPath);
std::string RestoreFormatQuestionText(std::size_t intObjects, const std::string& strPath);
std::string RestoreMustFormatQuestionText(std::size_t intObjects, const std::string& strPath);
// "Restore incomplete: N of M objects restored." and a line for each object left out.
std::string RestoreIncompleteText(std::size_t intRestored, std::size_t intObjects,
                                  const std::vector<std::string>& aLeftOut);
std::string RestoreNotWholeText(const std::string& strPath, std::size_t intUsable, const TRBackupWholeness& rWhole);
std::string RestoreFormatNotWholeText(std::size_t intUsable, std::size_t intObjects);
std::string RestoreOtherBackupText(const std::string& strPath, const std::string& strFolder);
std::string RestoreTooLargeText(const std::string& strPath, std::uint64_t intNeeded, std::int64_t intCapacity);

// The card space that the objects of the list take on an empty card, catalogue included.
std::uint64_t RestoreSpaceNeeded(const TAddList& aAddList);

// Empties aAddList and fills it from the index file, showing progress while it reads.
// Every image is checked against the size its line gives: an image that is missing,
// empty or of another size is passed over and listed in pWhole.
TRestoreIndexRead ReadRestoreIndex(const std::string& strIndexPath, TAddList& aAddList, TProgress& rProgress,
                                   TUserMessages& rMessages, TRBackupWholeness* pWhole = nullptr);

// Whether to go on, and whether to format first, for intObjects objects.
TRRestoreChoice AskRestoreFormat(const TZelto& rZelto, const TZeltoExplorerSettings& rSettings, std::size_t intObjects,
                                 const std::string& strIndexPath, TRestoreFormat format, TUserMessages& rMessages);

}  // namespace zelto

// The whole restore, ending with a message that says how it went. aAddList is empty
// afterwards.
TRRestoreReport RestoreZelto(TZelto& rZelto, const TZeltoExplorerSettings& rSettings, const std::string& strIndexPath,
                             TRestoreFormat format, TAddList& aAddList, TUserMessages& rMessages, TProgress& rProgress,
                             const TRestoreImporter& fnImport);
// The same with the import run at once, with the settings' overwrite rules.
TRRestoreReport RestoreZelto(TZelto& rZelto, const TZeltoExplorerSettings& rSettings, const std::string& strIndexPath,
                             TRestoreFormat format, TAddList& aAddList, TUserMessages& rMessages, TProgress& rProgress);
