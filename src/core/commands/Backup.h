#pragma once
// Backup of the whole card to the PC: the index file at a path the user chose, and one
// image file per object (deleted objects excepted) in the image folder beside it.

#include <cstddef>
#include <string>
#include <vector>

#include "core/card/Zelto.h"
#include "core/ui/Progress.h"
#include "core/ui/UserMessages.h"

enum class TBackupResult {
  Done,       // every listed object has its image; "Zelto successfully backed up." was shown
  Cancelled,  // Cancel ended it; the index is complete, images exist up to the cancel
              // (a backup that was to replace another leaves that one as it was)
  Failed,     // refused before writing, or the index, the folder or some image could not be
              // written (each reported)
};

struct TRBackupReport {
  TBackupResult result = TBackupResult::Failed;
  std::size_t intObjectLines = 0;    // objects listed in the index file
  std::size_t intImagesWritten = 0;  // image files written whole
  std::size_t intDamagedImages = 0;  // of those, images of damaged entries (each warned about)
};

namespace zelto {

// The information shown when a backup ends by Cancel.
std::string BackupCancelledText(std::size_t intImagesWritten, std::size_t intObjectLines);
// The line that the final message of a backup gains when it saved damaged objects.
std::string BackupDamageNote(std::size_t intDamagedImages);
// The error shown at the end of a backup that left images out.
std::string BackupIncompleteText(std::size_t intImagesMissing, std::size_t intObjectLines);
// The error for an image folder that holds files already.
std::string BackupFolderInUseText(const std::string& strFolder);
// The error for an image folder holding strEntry, which no backup wrote.
std::string BackupFolderForeignText(const std::string& strFolder, const std::string& strEntry);
// The error for an image folder that another index file beside this one names.
std::string BackupFolderOfOtherText(const std::string& strFolder, const std::string& strOtherIndex);
// The lines the final message gains for objects whose names the index gives coded.
std::string BackupCodedNamesNote(const std::vector<std::string>& aNames);

// Why a backup to strIndexPath cannot be written, checked before anything is: an index
// name without extension, an index that is the card, a link or a device, a missing
// folder, an image folder that holds anything a backup did not write or that belongs
// to another index file, and (unless lReplace) an index file or a non-empty image
// folder already there. Empty when nothing stands in the way.
std::string BackupTargetProblem(const std::string& strIndexPath, bool lReplace, const std::string& strCardDevice = {});

}  // namespace zelto

// Writes the backup with progress and Cancel and ends with a message that says how it
// went. strDateTime is the local date and time for the header line, in the user's
// format. Each image is written under a passing name, made durable and then named;
// the index comes last. Without lReplace an image folder that holds files refuses the
// backup; with it, the new backup is built beside the old one, which it replaces only
// once it is complete. Only reads the card.
TRBackupReport BackupZelto(TZelto& rZelto, const std::string& strIndexPath, const std::string& strDateTime,
                           bool lReplace, TProgress& rProgress, TUserMessages& rMessages);
