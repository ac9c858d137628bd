#include "core/commands/Restore.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/add/AddMessages.h"
#include "core/add/PCFile.h"
#include "core/commands/BackupIndex.h"

using namespace zelto;

namespace {

// The length of an image file that exists and can be opened for reading; false otherwise.
bool ImageFileLength(const std::string& strPath, std::uint64_t& intLength) {
  const std::filesystem::path path = PathFromText(strPath);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  file.seekg(0, std::ios::end);
  const std::streamoff intEnd = file.tellg();
  if (intEnd < 0) return false;
  intLength = static_cast<std::uint64_t>(intEnd);
  return true;
}

TRZelto_RawCatalogueEntry RestoreEntry(const TRBackupIndexObject& rObject, const std::string& strPath,
                                       std::uint32_t intLength) {
  TRZelto_RawCatalogueEntry rEntry{};
  rEntry.strFilePath = strPath;
  rEntry.intUseableDataLength = intLength;
  rEntry.intFileLength = intLength;
  rEntry.lSquashed = intLength % kDFSSideSize != 0;
  rEntry.lProcessTransparent = true;
  rEntry.lAnalyzed = true;
  rEntry.rZeltoCatEntry.intObjectMaintype = rObject.intObjectMaintype;
  rEntry.rZeltoCatEntry.intObjectSubtype = rObject.intObjectSubtype;
  rEntry.rZeltoCatEntry.intSizeInBytes = intLength;
  SetEntryName(rEntry.rZeltoCatEntry, rObject.strName);
  return rEntry;
}

}  // namespace

std::string zelto::NotABackupIndexText(const std::string& strPath) {
  return "File '" + strPath + "' is not a ZeltoExplorer backup indexfile.";
}

std::string zelto::RestoreBadLineText(const std::string& strPath, std::size_t intLine, const std::string& strProblem) {
  return "Line " + std::to_string(intLine) + " of the backup indexfile '" + strPath +
         "' cannot be read: " + strProblem + ".\nNothing was imported.";
}

std::string zelto::NoImagesToImportText(const std::string& strPath) {
  return "No images to import found in '" + strPath + "'.";
}

std::string zelto::RestoreFormatQuestionText(std::size_t intObjects, const std::string& strPath) {
  return "Your Zelto-card will be formatted before importing " + std::to_string(intObjects) + " objects from '" +
         strPath +
         "'.\n\nPress YES to format the Zelto-card or\npress NO to skip formatting or\npress CANCEL to cancel the "
         "import.";
}

std::string zelto::RestoreMustFormatQuestionText(std::size_t intObjects, const std::string& strPath) {
  return "Your Zelto-card must be formatted before importing " + std::to_string(intObjects) + " objects from '" +
         strPath + "'.\n\nPress YES to format the Zelto-card or\nPress CANCEL to cancel the import.";
}

std::string zelto::RestoreImageSizeText(const std::string& strImagePath, std::uint64_t intLength, std::size_t intLine,
                                        std::uint32_t intIndexSize) {
  return "The image '" + strImagePath + "' holds " + std::to_string(intLength) + " bytes, but line " +
         std::to_string(intLine) + " of the backup indexfile gives " + std::to_string(intIndexSize) +
         ".\nNothing was imported.";
}

std::string zelto::RestoreEmptyImageText(const std::string& strImagePath) {
  return "The image '" + strImagePath + "' is empty.\nNothing was imported.";
}

std::string zelto::RestoreTooLargeText(const std::string& strPath, std::uint64_t intNeeded, std::int64_t intCapacity) {
  return "The objects of the backup '" + strPath + "' need " + std::to_string(intNeeded) +
         " bytes, more than the card can hold (" + std::to_string(intCapacity) + " bytes).\nNothing was imported.";
}

std::uint64_t zelto::RestoreSpaceNeeded(const TAddList& aAddList) {
  constexpr std::uint64_t kBlock = 512;  // the header block in front of each object, and the least sector
  std::uint64_t intNeeded = kBlock + std::uint64_t{64} * aAddList.size();
  for (const TRZelto_RawCatalogueEntry& r : aAddList)
    intNeeded += kBlock + (std::uint64_t{r.intUseableDataLength} + kBlock - 1) / kBlock * kBlock;
  return intNeeded;
}

std::string zelto::RestoreIncompleteText(std::size_t intNotRestored, std::size_t intObjects) {
  return "Restore incomplete: " + std::to_string(intNotRestored) + " of " + std::to_string(intObjects) +
         " objects could not be restored.";
}

TRestoreIndexRead zelto::ReadRestoreIndex(const std::string& strIndexPath, TAddList& aAddList, TProgress& rProgress,
                                          TUserMessages& rMessages) {
  aAddList.clear();
  std::vector<std::uint8_t> aText;
  std::string strReason;
  const TPCFileRead read = ReadPCFile(strIndexPath, aText, strReason);
  if (read != TPCFileRead::Read) {
    if (read == TPCFileRead::Missing) strReason = std::generic_category().message(ENOENT);
    if (read == TPCFileRead::TooLarge) strReason = "The file is too large";
    rMessages.Error(CouldNotOpenText(strIndexPath) + (strReason.empty() ? "" : "\n" + strReason));
    return TRestoreIndexRead::Unreadable;
  }
  const TRBackupIndex rIndex =
      ParseBackupIndex(std::string_view(reinterpret_cast<const char*>(aText.data()), aText.size()));
  switch (rIndex.status) {
    case TBackupIndexStatus::Empty:
      return TRestoreIndexRead::Objects;
    case TBackupIndexStatus::NotAnIndex:
      rMessages.Error(NotABackupIndexText(strIndexPath));
      return TRestoreIndexRead::NotAnIndex;
    case TBackupIndexStatus::BadLine:
      rMessages.Error(RestoreBadLineText(strIndexPath, rIndex.intBadLine, rIndex.strProblem));
      return TRestoreIndexRead::BadLine;
    case TBackupIndexStatus::Objects:
      break;
  }

  rProgress.Start("Analyzing backupfile '" + strIndexPath + "'...", false, false);
  const std::string strFolder = BackupImageFolder(strIndexPath);
  for (const TRBackupIndexObject& rObject : rIndex.aObjects) {
    const std::string strPath = BackupImagePath(strFolder, rObject.strImageFileName);
    std::uint64_t intLength = 0;
    // A missing image is passed over: a cancelled backup leaves the later ones out.
    if (!ImageFileLength(strPath, intLength)) continue;
    // One image that is not whole (a backup that failed while writing it) stops the
    // restore before anything is done to the card.
    if (intLength != rObject.intSizeInBytes || intLength == 0) {
      rProgress.Finish();
      aAddList.clear();
      rMessages.Error(intLength == 0
                          ? RestoreEmptyImageText(strPath)
                          : RestoreImageSizeText(strPath, intLength, rObject.intLineNumber, rObject.intSizeInBytes));
      return TRestoreIndexRead::BadImage;
    }
    aAddList.push_back(RestoreEntry(rObject, strPath, static_cast<std::uint32_t>(intLength)));
  }
  rProgress.Finish();
  return TRestoreIndexRead::Objects;
}

TRRestoreChoice zelto::AskRestoreFormat(const TZelto& rZelto, const TZeltoExplorerSettings& rSettings,
                                        std::size_t intObjects, const std::string& strIndexPath, TRestoreFormat format,
                                        TUserMessages& rMessages) {
  TRRestoreChoice rChoice;
  if (format == TRestoreFormat::Always) {
    rChoice.lFormat = true;
  } else if (rZelto.lValidZelto()) {
    if (rSettings.lRestorePreFormat()) {
      // Enter neither formats nor starts writing: Cancel is the default.
      const TMsgAnswer answer = rMessages.AskCarefully(RestoreFormatQuestionText(intObjects, strIndexPath),
                                                       TMsgButtons::YesNoCancel, TMsgAnswer::Cancel);
      rChoice.lFormat = answer == TMsgAnswer::Yes;
      rChoice.lGoOn = answer == TMsgAnswer::Yes || answer == TMsgAnswer::No;
    }
  } else {
    const TMsgAnswer answer = rMessages.AskCarefully(RestoreMustFormatQuestionText(intObjects, strIndexPath),
                                                     TMsgButtons::YesCancel, TMsgAnswer::Cancel);
    rChoice.lFormat = answer == TMsgAnswer::Yes;
    rChoice.lGoOn = rChoice.lFormat;
  }
  return rChoice;
}

TRRestoreReport RestoreZelto(TZelto& rZelto, const TZeltoExplorerSettings& rSettings, const std::string& strIndexPath,
                             TRestoreFormat format, TAddList& aAddList, TUserMessages& rMessages, TProgress& rProgress,
                             const TRestoreImporter& fnImport) {
  TRRestoreReport rReport;
  const TRestoreIndexRead read = ReadRestoreIndex(strIndexPath, aAddList, rProgress, rMessages);
  rReport.intObjects = aAddList.size();
  // Nothing is imported after a failure or from an empty list; the dialog would only show nothing.
  if (read != TRestoreIndexRead::Objects) {
    aAddList.clear();
    return rReport;
  }
  if (aAddList.empty()) {
    rMessages.Information(NoImagesToImportText(strIndexPath));
    rReport.result = TRestoreResult::NothingToImport;
    return rReport;
  }

  // Objects that even an empty card cannot hold are refused before the card is touched.
  const std::uint64_t intNeeded = RestoreSpaceNeeded(aAddList);
  const std::int64_t intCapacity = rZelto.intTotalMMCSizeUsable() - std::int64_t{rZelto.intSafetyZone()};
  if (static_cast<std::int64_t>(intNeeded) > intCapacity) {
    rMessages.Error(RestoreTooLargeText(strIndexPath, intNeeded, std::max<std::int64_t>(intCapacity, 0)));
    aAddList.clear();
    return rReport;
  }

  const TRRestoreChoice rChoice = AskRestoreFormat(rZelto, rSettings, aAddList.size(), strIndexPath, format, rMessages);
  if (!rChoice.lGoOn) {
    rReport.result = TRestoreResult::Cancelled;
  } else if (rChoice.lFormat && !rZelto.FormatMMC()) {
    rReport.result = TRestoreResult::Failed;  // the store said why
  } else {
    rReport.lFormatted = rChoice.lFormat;
    const std::optional<TImportResult> rImport = fnImport(aAddList);
    rReport.intRestored = rImport ? rImport->intAdded : 0;
    const auto Count = [&](TImportStatus status) {
      return static_cast<std::size_t>(std::count(rImport->aStatus.begin(), rImport->aStatus.end(), status));
    };
    if (rImport && Count(TImportStatus::Failed) != 0) {
      // Each failure was reported; the end must not sound like success.
      rReport.result = TRestoreResult::Incomplete;
      rMessages.Error(
          RestoreIncompleteText(Count(TImportStatus::Failed) + Count(TImportStatus::NotReached), aAddList.size()));
    } else if (!rImport || rImport->lStoppedEarly) {
      rReport.result = TRestoreResult::Cancelled;
      rMessages.Information("Restore cancelled.");
    } else {
      rReport.result = TRestoreResult::Done;
      rMessages.Information("Restore done.");
    }
  }
  aAddList.clear();
  return rReport;
}

TRRestoreReport RestoreZelto(TZelto& rZelto, const TZeltoExplorerSettings& rSettings, const std::string& strIndexPath,
                             TRestoreFormat format, TAddList& aAddList, TUserMessages& rMessages,
                             TProgress& rProgress) {
  return RestoreZelto(rZelto, rSettings, strIndexPath, format, aAddList, rMessages, rProgress,
                      [&](TAddList& aList) -> std::optional<TImportResult> {
                        return ImportObjects(rZelto, aList, rSettings, rMessages, rProgress);
                      });
}
