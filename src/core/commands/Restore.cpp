/*
 * Restores the objects of a backup index onto a card and reports what really arrived there.
 * RestoreZelto drives the steps: ReadRestoreIndex turns the index and its image folder into an add
 * list, RestoreSpaceNeeded is held against the card's capacity, AskRestoreFormat settles
 * formatting, and only then is the card formatted and the importer called. Afterwards the card's
 * catalogue is compared with the offered list to name each object left out. TRBackupWholeness
 * carries the gaps found while reading through to the final verdict. The add list belongs to the
 * caller and is empty again when RestoreZelto returns.
 */
#include "core/commands/Restore.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>
#include <unordered_map>

#include "core/add/AddMessages.h"
#include "core/add/PCFile.h"
#include "core/card/ObjectName.h"
#include "core/commands/BackupIndex.h"

using namespace zelto;

namespace {

// The length of an image file that exists and can be opened for reading; false otherwise.
bool ImageFileLength(const std::string& strPath, std::uint64_t& intLength) {
  // intLength is set only when the result is true. Folders and other things that are not regular
  // files are refused, and opening the file shows that it can be read, which a length taken from
  // the folder entry would not.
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

// Builds the entry as if the image had already been analyzed: kind and name come from the index,
// the length from the image file. The caller has checked that this length equals the size in the
// index.
TRZelto_RawCatalogueEntry RestoreEntry(const TRBackupIndexObject& rObject, const std::string& strPath,
                                       std::uint32_t intLength) {
  TRZelto_RawCatalogueEntry rEntry{};
  rEntry.strFilePath = strPath;
  rEntry.intUseableDataLength = intLength;
  rEntry.intFileLength = intLength;
  // A length that is no whole number of sides counts as squashed. Exactly two sides are therefore
  // not squashed but do set lMoreThanOneSide.
  rEntry.lSquashed = intLength % kDFSSideSize != 0;
  // Two sides or more are written as they are, so they take their own length.
  rEntry.lMoreThanOneSide = intLength > kDFSSideSize;
  rEntry.lProcessTransparent = true;
  rEntry.lAnalyzed = true;
  rEntry.rZeltoCatEntry.intObjectMaintype = rObject.intObjectMaintype;
  rEntry.rZeltoCatEntry.intObjectSubtype = rObject.intObjectSubtype;
  rEntry.rZeltoCatEntry.intSizeInBytes = intLength;
  SetEntryName(rEntry.rZeltoCatEntry, rObject.strName);
  return rEntry;
}

// The ID the image folder's ID file gives; empty when there is none.
std::string FolderBackupId(const std::string& strFolder) {
  std::vector<std::uint8_t> aText;
  std::string strReason;
  const std::string strPath = BackupImagePath(strFolder, kBackupIdFileName);
  // Only a missing ID file gives the empty ID, which then matches an index that has no ID either.
  // Any other outcome goes on to BackupIdOfFile.
  if (ReadPCFile(strPath, aText, strReason) == TPCFileRead::Missing) return {};
  const std::string strId = BackupIdOfFile(std::string_view(reinterpret_cast<const char*>(aText.data()), aText.size()));
  // A file that is there but names no backup pairs with nothing.
  return strId.empty() ? std::string("?") : strId;
}

// The card's entries by address, to find what the import added.
using TByAddress = std::unordered_map<std::uint32_t, const TRZelto_CatalogueEntry*>;

// The map points into the card's own catalogue, so build it after the last change to the card and
// drop it before the next one. Should two entries share an address, the first is kept.
TByAddress EntriesByAddress(const TZelto& rZelto) {
  TByAddress aByAddress;
  aByAddress.reserve(rZelto.aCatalogue().size());
  for (const PRZelto_CatalogueEntry p : rZelto.aCatalogue()) aByAddress.emplace(p->intMMCAddress, p);
  return aByAddress;
}

// The entry the card holds for an object the import added, if it still holds it: a
// later object of the same kind and name may have replaced it.
const TRZelto_CatalogueEntry* OnCard(const TByAddress& aByAddress, const TRZelto_CatalogueEntry& rAdded) {
  // The address alone proves nothing, since the space may have been given to another object
  // meanwhile; main type, size and name must agree as well. The subtype is not compared.
  const auto it = aByAddress.find(rAdded.intMMCAddress);
  if (it == aByAddress.end()) return nullptr;
  const TRZelto_CatalogueEntry* p = it->second;
  return p->intObjectMaintype == rAdded.intObjectMaintype && p->intSizeInBytes == rAdded.intSizeInBytes &&
                 EntryName(*p) == EntryName(rAdded)
             ? p
             : nullptr;
}

// Gives lines such as "IMG00003.bin 'GAMES.MAZE': the import ended before it". The name goes
// through PrintableText because a restored name may hold control characters.
std::string LeftOutLine(const TRZelto_RawCatalogueEntry& rEntry, const std::string& strWhy) {
  return FileNameOf(rEntry.strFilePath) + " '" + PrintableText(EntryName(rEntry.rZeltoCatEntry)) + "': " + strWhy;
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

// intUsable counts the images that can be offered and is 0 when none is left; the total is the one
// in rWhole, which may exceed the lines the index lists. Each gap follows on an indented line of
// its own.
std::string zelto::RestoreNotWholeText(const std::string& strPath, std::size_t intUsable,
                                       const TRBackupWholeness& rWhole) {
  std::string strText = "The backup '" + strPath + "' is not whole: " + std::to_string(intUsable) + " of its " +
                        std::to_string(rWhole.intObjects) + " objects can be restored.";
  for (const std::string& str : rWhole.aNotRestorable) strText += "\n  " + str;
  return strText;
}

std::string zelto::RestoreFormatNotWholeText(std::size_t intUsable, std::size_t intObjects) {
  return "The backup is not whole. Format the card all the same, and restore only " + std::to_string(intUsable) +
         " of its " + std::to_string(intObjects) + " objects onto it?";
}

std::string zelto::RestoreOtherBackupText(const std::string& strPath, const std::string& strFolder) {
  return "The image folder '" + strFolder + "' does not belong to the backup indexfile '" + strPath +
         "' (a backup stopped while it replaced another leaves them so).\nNothing was imported.";
}

std::string zelto::RestoreTooLargeText(const std::string& strPath, std::uint64_t intNeeded, std::int64_t intCapacity) {
  return "The objects of the backup '" + strPath + "' need " + std::to_string(intNeeded) +
         " bytes, more than the card can hold (" + std::to_string(intCapacity) + " bytes).\nNothing was imported.";
}

// An estimate for an empty card: one block, 64 bytes per object, and for each object a header
// block plus its data rounded up to 512. Objects of 1000 and 512 bytes need 512 + 128 + 1536 +
// 1024 = 3200 bytes.
std::uint64_t zelto::RestoreSpaceNeeded(const TAddList& aAddList) {
  constexpr std::uint64_t kBlock = 512;  // the header block in front of each object, and the least sector
  // The 64-bit operands matter: rounding up a 32-bit length near its maximum would otherwise wrap
  // to a small number and pass the capacity check.
  std::uint64_t intNeeded = kBlock + std::uint64_t{64} * aAddList.size();
  for (const TRZelto_RawCatalogueEntry& r : aAddList)
    intNeeded += kBlock + (std::uint64_t{r.intUseableDataLength} + kBlock - 1) / kBlock * kBlock;
  return intNeeded;
}

std::string zelto::RestoreIncompleteText(std::size_t intRestored, std::size_t intObjects,
                                         const std::vector<std::string>& aLeftOut) {
  std::string strText =
      "Restore incomplete: " + std::to_string(intRestored) + " of " + std::to_string(intObjects) + " objects restored.";
  for (const std::string& str : aLeftOut) strText += "\n  " + str;
  return strText;
}

// Fills aAddList with the entries whose images are whole and notes the others in pWhole, which may
// be null. Both are reset first, so nothing of an earlier call survives. The result Objects says
// that the index could be used, not that the list has entries.
TRestoreIndexRead zelto::ReadRestoreIndex(const std::string& strIndexPath, TAddList& aAddList, TProgress& rProgress,
                                          TUserMessages& rMessages, TRBackupWholeness* pWhole) {
  aAddList.clear();
  TRBackupWholeness rWhole;
  // A caller that passes no pWhole gets the local record, so the code below writes to rOut without
  // testing for null.
  TRBackupWholeness& rOut = pWhole ? *pWhole : rWhole;
  rOut = {};
  std::vector<std::uint8_t> aText;
  std::string strReason;
  const TPCFileRead read = ReadPCFile(strIndexPath, aText, strReason);
  if (read != TPCFileRead::Read) {
    // These two outcomes get their reason here; for the others the text left by ReadPCFile is
    // shown, if there is any.
    if (read == TPCFileRead::Missing) strReason = std::generic_category().message(ENOENT);
    if (read == TPCFileRead::TooLarge) strReason = "The file is too large";
    rMessages.Error(CouldNotOpenText(strIndexPath) + (strReason.empty() ? "" : "\n" + strReason));
    return TRestoreIndexRead::Unreadable;
  }
  const TRBackupIndex rIndex =
      ParseBackupIndex(std::string_view(reinterpret_cast<const char*>(aText.data()), aText.size()));
  switch (rIndex.status) {
    case TBackupIndexStatus::Empty:
      // An empty index is no error here: the list stays empty, and RestoreZelto reports that there
      // is nothing to import.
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

  const std::string strFolder = BackupImageFolder(strIndexPath);
  // The index and the folder name the same backup, or neither names one (older
  // versions); any other pair would give objects the bytes of another backup.
  if (FolderBackupId(strFolder) != rIndex.strId) {
    rMessages.Error(RestoreOtherBackupText(strIndexPath, strFolder));
    return TRestoreIndexRead::OtherBackup;
  }
  // The larger count is the expected total. If the ID line gives 12 and only 9 lines are listed,
  // 12 is kept, so restoring all 9 can never pass as complete.
  rOut.intObjects = std::max(rIndex.aObjects.size(), rIndex.intCountGiven);
  // The two notes exclude each other: an index that lists too few objects is not also reported for
  // its missing end line. An index without an ID has neither a count nor an end mark to hold it
  // to, so both tests are skipped.
  if (!rIndex.strId.empty() && rIndex.intCountGiven > rIndex.aObjects.size())
    rOut.aNotRestorable.push_back("the index file lists only " + std::to_string(rIndex.aObjects.size()) + " of the " +
                                  std::to_string(rIndex.intCountGiven) + " objects");
  else if (!rIndex.strId.empty() && !rIndex.lEndMark)
    rOut.aNotRestorable.push_back("the index file ends early: its last line is missing");

  rProgress.Start("Analyzing backupfile '" + strIndexPath + "'...", false, false);
  for (const TRBackupIndexObject& rObject : rIndex.aObjects) {
    const std::string strPath = BackupImagePath(strFolder, rObject.strImageFileName);
    const std::string strWhich = rObject.strImageFileName + " '" + PrintableText(rObject.strName) + "': ";
    // The tests run from missing to empty to wrong length, so each image gets one reason. An entry
    // is made only when the length equals the 32-bit size in the index, which is why the cast to
    // 32 bits loses nothing.
    std::uint64_t intLength = 0;
    // An image that is not whole (a backup that failed or was stopped) is passed over.
    if (!ImageFileLength(strPath, intLength))
      rOut.aNotRestorable.push_back(strWhich + "the image is missing");
    else if (intLength == 0)
      rOut.aNotRestorable.push_back(strWhich + "the image is empty");
    else if (intLength != rObject.intSizeInBytes)
      rOut.aNotRestorable.push_back(strWhich + "the image holds " + std::to_string(intLength) +
                                    " bytes, the index gives " + std::to_string(rObject.intSizeInBytes));
    else
      aAddList.push_back(RestoreEntry(rObject, strPath, static_cast<std::uint32_t>(intLength)));
  }
  rProgress.Finish();
  return TRestoreIndexRead::Objects;
}

// Decides without touching the card. A format is chosen without a question for
// TRestoreFormat::Always; a valid card is asked about only if the setting wants it, and otherwise
// keeps the defaults of TRRestoreChoice.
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
      // "No" means going on without a format; any answer other than Yes or No ends the restore.
      rChoice.lGoOn = answer == TMsgAnswer::Yes || answer == TMsgAnswer::No;
    }
  } else {
    // A card that is not valid cannot be written as it is, so there is no "No" here and going on
    // depends on agreeing to the format.
    const TMsgAnswer answer = rMessages.AskCarefully(RestoreMustFormatQuestionText(intObjects, strIndexPath),
                                                     TMsgButtons::YesCancel, TMsgAnswer::Cancel);
    rChoice.lFormat = answer == TMsgAnswer::Yes;
    rChoice.lGoOn = rChoice.lFormat;
  }
  return rChoice;
}

// The importer is a parameter, so a caller can put its own step, such as a dialog, in place of
// ImportObjects. It may change aAddList, but must return one status per remaining entry in the
// same order, or nothing when the import was cancelled.
TRRestoreReport RestoreZelto(TZelto& rZelto, const TZeltoExplorerSettings& rSettings, const std::string& strIndexPath,
                             TRestoreFormat format, TAddList& aAddList, TUserMessages& rMessages, TProgress& rProgress,
                             const TRestoreImporter& fnImport) {
  TRRestoreReport rReport;
  TRBackupWholeness rWhole;
  const TRestoreIndexRead read = ReadRestoreIndex(strIndexPath, aAddList, rProgress, rMessages, &rWhole);
  // Counts the objects that can be offered, not those the index promises; rWhole.intObjects holds
  // the latter.
  rReport.intObjects = aAddList.size();
  // Nothing is imported after a failure or from an empty list; the dialog would only show nothing.
  if (read != TRestoreIndexRead::Objects) {
    aAddList.clear();
    return rReport;
  }
  if (aAddList.empty()) {
    rMessages.Information(rWhole.lWhole() ? NoImagesToImportText(strIndexPath)
                                          : NoImagesToImportText(strIndexPath) + "\n" +
                                                RestoreNotWholeText(strIndexPath, 0, rWhole));
    rReport.result = TRestoreResult::NothingToImport;
    return rReport;
  }

  // Objects that even an empty card cannot hold are refused before the card is touched.
  const std::uint64_t intNeeded = RestoreSpaceNeeded(aAddList);
  // Measured against the whole card less its safety zone, not against the space now free. An
  // import without a format can thus pass this check and still run out of room, which then shows
  // in the statuses.
  const std::int64_t intCapacity = rZelto.intTotalMMCSizeUsable() - std::int64_t{rZelto.intSafetyZone()};
  // The comparison is signed because the capacity turns negative when the safety zone is larger
  // than the card; the message shows 0 in that case.
  if (static_cast<std::int64_t>(intNeeded) > intCapacity) {
    rMessages.Error(RestoreTooLargeText(strIndexPath, intNeeded, std::max<std::int64_t>(intCapacity, 0)));
    aAddList.clear();
    return rReport;
  }

  // What cannot be restored is said before anything happens to the card.
  if (!rWhole.lWhole()) rMessages.Warning(RestoreNotWholeText(strIndexPath, aAddList.size(), rWhole));
  TRRestoreChoice rChoice = AskRestoreFormat(rZelto, rSettings, aAddList.size(), strIndexPath, format, rMessages);
  // A format would leave the card with less than the backup holds: the user says so twice.
  if (rChoice.lGoOn && rChoice.lFormat && !rWhole.lWhole())
    rChoice.lGoOn =
        rMessages.AskCarefully(RestoreFormatNotWholeText(aAddList.size(), rWhole.intObjects)) == TMsgAnswer::Yes;
  if (!rChoice.lGoOn) {
    rReport.result = TRestoreResult::Cancelled;
    if (!rWhole.lWhole()) rMessages.Information("Restore cancelled.");
    aAddList.clear();
    return rReport;
  }
  // FormatMMC runs only if a format was chosen. This is the first step that changes the card, so
  // every check and question has to stay above it.
  if (rChoice.lFormat && !rZelto.FormatMMC()) {
    rReport.result = TRestoreResult::Failed;  // the store said why
    aAddList.clear();
    return rReport;
  }
  rReport.lFormatted = rChoice.lFormat;
  // Copied before the import, since the importer may remove or alter entries; the copy is what the
  // closing report is measured against.
  const TAddList aOffered = aAddList;
  const std::optional<TImportResult> rImport = fnImport(aAddList);

  // What counts is what the card holds afterwards, whatever the import attempted.
  std::vector<std::string> aLeftOut = rWhole.aNotRestorable;
  // Three states: no key means the import gave no status for the image, an empty text means it is
  // on the card, and any other text is the reason it is not.
  std::map<std::string, std::string> aWhy;  // image path -> why it is not on the card
  // Has to be built after the import, as it must show the catalogue in its final state.
  const TByAddress aByAddress = EntriesByAddress(rZelto);
  // Status i belongs to entry i. The tests stop the loop at the shorter of the two lists and skip
  // it when the import returned nothing.
  for (std::size_t i = 0; rImport && i < aAddList.size() && i < rImport->aStatus.size(); ++i) {
    const TRZelto_RawCatalogueEntry& rEntry = aAddList[i];
    switch (rImport->aStatus[i]) {
      case TImportStatus::Added:
        if (const TRZelto_CatalogueEntry* p = OnCard(aByAddress, rEntry.rZeltoCatEntry)) {
          rReport.aRestored.push_back(*p);
          // Naming the key is enough: operator[] creates it with an empty text, which marks the
          // image as restored.
          aWhy[rEntry.strFilePath];
        } else {
          aWhy[rEntry.strFilePath] = "replaced by a later object of the same kind and name";
        }
        break;
      case TImportStatus::Declined:
        aWhy[rEntry.strFilePath] = "not overwritten, as answered";
        break;
      case TImportStatus::Failed:
        aWhy[rEntry.strFilePath] = "it could not be written";
        break;
      case TImportStatus::NotReached:
        aWhy[rEntry.strFilePath] = "the import ended before it";
        break;
    }
  }
  // Goes through the offered list, not the imported one, so that entries the importer dropped are
  // named too.
  for (const TRZelto_RawCatalogueEntry& rEntry : aOffered) {
    const auto it = aWhy.find(rEntry.strFilePath);
    if (it == aWhy.end())
      aLeftOut.push_back(LeftOutLine(rEntry, rImport ? "left out of the import" : "not imported"));
    else if (!it->second.empty())
      aLeftOut.push_back(LeftOutLine(rEntry, it->second));
  }
  rReport.intRestored = rReport.aRestored.size();
  // Looked up separately because a failure outweighs an early stop: an import that stopped early
  // after a failed write ends as Incomplete with its list of reasons, not as Cancelled.
  const bool lFailures =
      rImport && std::count(rImport->aStatus.begin(), rImport->aStatus.end(), TImportStatus::Failed) != 0;
  // Done needs both the full expected number and an empty list of gaps. With 5 objects in the
  // index and one image missing, 4 restored objects end as "4 of 5" even though every write
  // succeeded.
  if (!rImport || (rImport->lStoppedEarly && !lFailures)) {
    rReport.result = TRestoreResult::Cancelled;
    rMessages.Information("Restore cancelled.");
  } else if (rReport.intRestored == rWhole.intObjects && aLeftOut.empty()) {
    rReport.result = TRestoreResult::Done;
    rMessages.Information("Restore done.");
  } else {
    // Each failure was reported; the end must not sound like success.
    rReport.result = TRestoreResult::Incomplete;
    rMessages.Error(RestoreIncompleteText(rReport.intRestored, rWhole.intObjects, aLeftOut));
  }
  aAddList.clear();
  return rReport;
}

TRRestoreReport RestoreZelto(TZelto& rZelto, const TZeltoExplorerSettings& rSettings, const std::string& strIndexPath,
                             TRestoreFormat format, TAddList& aAddList, TUserMessages& rMessages,
                             TProgress& rProgress) {
  // The lambda refers to this call's arguments, which works because the importer is called before
  // the inner function returns and is not kept.
  return RestoreZelto(rZelto, rSettings, strIndexPath, format, aAddList, rMessages, rProgress,
                      [&](TAddList& aList) -> std::optional<TImportResult> {
                        return ImportObjects(rZelto, aList, rSettings, rMessages, rProgress);
                      });
}
