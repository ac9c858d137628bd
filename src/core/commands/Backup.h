#pragma once
// Backup of the whole card to the PC: the index file at a path the user chose, and one
// image file per object (deleted objects excepted) in the image folder beside it.

#include <cstddef>
#include <string>

#include "card/Zelto.h"
#include "ui/Progress.h"
#include "ui/UserMessages.h"

enum class TBackupResult {
  Done,       // every listed object has its image; "Zelto successfully backed up." was shown
  Cancelled,  // Cancel ended it; the index is complete, images exist up to the cancel
  Failed,     // the index, the folder or some image could not be written (each reported)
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

}  // namespace zelto

// Writes the backup with progress and Cancel and ends with a message that says how it
// went. strDateTime is the local date and time for the header line, in the user's
// format. Only reads the card.
TRBackupReport BackupZelto(TZelto& rZelto, const std::string& strIndexPath, const std::string& strDateTime,
                           TProgress& rProgress, TUserMessages& rMessages);
