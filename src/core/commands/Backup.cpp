#include "core/commands/Backup.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "core/add/PCFile.h"
#include "core/card/ObjectName.h"
#include "core/card/ZeltoObjects.h"
#include "core/commands/BackupIndex.h"
#include "core/pcfiles/DurableBatch.h"
#include "core/pcfiles/NewPCFile.h"
#include "core/pcfiles/OutputFile.h"
#include "core/view/DamageText.h"

using namespace zelto;

namespace {

namespace fs = std::filesystem;

std::string WithReason(const std::string& strText, const std::string& strReason) {
  return strReason.empty() ? strText : strText + "\n" + strReason;
}
std::string CouldNotCreateText(const std::string& strPath) { return "Could not create file '" + strPath + "'."; }
std::string CouldNotWriteText(const std::string& strPath) { return "Could not write file '" + strPath + "'."; }

fs::file_type TypeAt(const std::string& strPath) {
  std::error_code ec;
  return fs::symlink_status(PathFromText(strPath), ec).type();
}

bool IsEmptyFolder(const std::string& strPath) {
  std::error_code ec;
  return TypeAt(strPath) == fs::file_type::directory && fs::is_empty(PathFromText(strPath), ec) && !ec;
}

// A name a backup gives a file in its image folder: an image, the ID file, or one of
// them under its passing name ("~" and a number) left by a backup that was stopped.
bool IsOwnFileName(const std::string& strName) {
  const std::size_t intTilde = strName.find('~');
  const std::string strBase = strName.substr(0, intTilde);
  if (intTilde != std::string::npos &&
      (intTilde + 1 == strName.size() || strName.find_first_not_of("0123456789", intTilde + 1) != std::string::npos))
    return false;
  return strBase == kBackupIdFileName || IsBackupImageFileName(strBase);
}

// The first thing in the folder that no backup wrote: any folder, link or other file
// than a backup's own regular files. Empty when there is none.
std::string ForeignEntry(const std::string& strFolder) {
  std::error_code ec;
  for (fs::directory_iterator it(PathFromText(strFolder), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string strName = TextFromPath(it->path().filename());
    if (!it->is_symlink(ec) && it->is_regular_file(ec) && IsOwnFileName(strName)) continue;
    return strName;
  }
  return ec ? std::string("?") : std::string();
}

// Another index file beside strIndexPath whose image folder is also strFolder (the
// same name with another extension): its images are not this backup's to replace.
std::string OtherIndexOf(const std::string& strFolder, const std::string& strIndexPath) {
  const fs::path folder = PathFromText(strFolder);
  const fs::path parent = folder.parent_path().empty() ? fs::path(".") : folder.parent_path();
  std::error_code ec;
  for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().stem() != folder.filename() || it->path().filename() == folder.filename()) continue;
    if (fs::equivalent(it->path(), PathFromText(strIndexPath), ec) || it->is_symlink(ec) || !it->is_regular_file(ec))
      continue;
    std::ifstream file(it->path(), std::ios::binary);
    char aHead[sizeof kBackupHeaderText - 1] = {};
    if (file.read(aHead, sizeof aHead) && std::string_view(aHead, sizeof aHead) == kBackupHeaderText)
      return TextFromPath(folder.parent_path() / it->path().filename());
  }
  return {};
}

enum class TImageCopy { Written, Pending, NotCreated, NotRead, NotWritten };

// A batch is named once it holds this many files or bytes: a crash loses at most
// that much work, and a Cancel never waits long for its sync.
constexpr std::size_t kBatchFiles = 1024;
constexpr std::uint64_t kBatchBytes = 256u << 20;

// Copies the object's bytes into a new file under a passing name and names it strPath
// once it is whole, or hands it to pBatch to be named with others (Pending); nothing
// remains of a copy that failed.
TImageCopy CopyObjectToFile(TZelto& rZelto, const TRZelto_CatalogueEntry& rEntry, const std::string& strPath,
                            TDurableBatch* pBatch, std::string& strReason, TUserMessages& rMessages) {
  TNewPCFile file;
  if (!file.CreateBeside(strPath, strReason)) return TImageCopy::NotCreated;
  // A damaged entry gives what the card holds of it. A Cancel is seen between objects only.
  TNoProgress rNoProgress;
  switch (ReadObject(
      rZelto, rEntry, [&](const std::uint8_t* p, std::uint32_t n) { return file.Write(p, n, strReason); }, rNoProgress,
      rMessages)) {
    case TObjectRead::Done:
      if (pBatch)
        return pBatch->Add(file, strPath, rEntry.intSizeInBytes, strReason) ? TImageCopy::Pending
                                                                            : TImageCopy::NotWritten;
      return file.Finish(strPath, strReason) ? TImageCopy::Written : TImageCopy::NotWritten;
    case TObjectRead::NotRead:
      return TImageCopy::NotRead;
    case TObjectRead::NotTaken:
    case TObjectRead::Cancelled:
      break;
  }
  return TImageCopy::NotWritten;
}

// The index file, written last under a passing name and then named.
bool WriteIndexFile(const std::string& strIndexPath, const std::string& strText, const std::string& strCardDevice,
                    TUserMessages& rMessages) {
  TOutputFile file;
  return file.Create(strIndexPath, true, strCardDevice, rMessages) &&
         file.Write(strText.data(), strText.size(), rMessages) && file.Commit(rMessages);
}

// The ID file, the first file of a new image folder: the folder is a backup's from then on.
bool WriteIdFile(const std::string& strFolder, const std::string& strId, TUserMessages& rMessages) {
  TOutputFile file;
  const std::string strText = BackupIdFileText(strId);
  return file.Create(BackupImagePath(strFolder, kBackupIdFileName), false, {}, rMessages) &&
         file.Write(strText.data(), strText.size(), rMessages) && file.Commit(rMessages);
}

// Where the images are written: the image folder when it is new or empty, otherwise
// (replacing a backup) a new folder beside it. Empty after a reported failure.
std::string MakeBuildFolder(const std::string& strFolder, TUserMessages& rMessages) {
  if (IsEmptyFolder(strFolder)) return strFolder;
  std::string strReason;
  if (TypeAt(strFolder) == fs::file_type::not_found) {
    std::error_code ec;
    if (fs::create_directory(PathFromText(strFolder), ec)) return strFolder;
    strReason = ec.message();
  } else {
    const std::string strBeside = MakeFolderBeside(strFolder, strReason);
    if (!strBeside.empty()) return strBeside;
  }
  rMessages.Error(WithReason("Could not create folder '" + strFolder + "'.", strReason));
  return {};
}

// Puts the folder strBuild in the place of strFolder and removes what was there.
bool ReplaceFolder(const std::string& strBuild, const std::string& strFolder, TUserMessages& rMessages) {
  std::string strAside;
  for (int i = 0; strAside.empty() && i < 1000; ++i) {
    const std::string strName = strFolder + "~old" + std::to_string(i);
    if (TypeAt(strName) == fs::file_type::not_found) strAside = strName;
  }
  std::string strReason = std::generic_category().message(EEXIST);
  if (strAside.empty() || !RenamePCFile(strFolder, strAside, strReason)) {
    rMessages.Error(WithReason("Could not move the earlier image folder '" + strFolder + "' aside.", strReason));
    return false;
  }
  if (!RenamePCFile(strBuild, strFolder, strReason)) {
    RenamePCFile(strAside, strFolder, strReason);
    rMessages.Error(WithReason("Could not rename folder '" + strBuild + "' to '" + strFolder + "'.", strReason));
    return false;
  }
  std::error_code ec;
  fs::remove_all(PathFromText(strAside), ec);  // links in it are removed, never followed
  return true;
}

}  // namespace

std::string zelto::BackupCancelledText(std::size_t intImagesWritten, std::size_t intObjectLines) {
  return "Zelto backup cancelled: the images of " + std::to_string(intImagesWritten) + " of " +
         std::to_string(intObjectLines) + " objects were written.";
}

std::string zelto::BackupDamageNote(std::size_t intDamagedImages) {
  return intDamagedImages == 1
             ? "1 image comes from a damaged object: it may be incomplete or hold bytes of another object."
             : std::to_string(intDamagedImages) +
                   " images come from damaged objects: they may be incomplete or hold bytes of other objects.";
}

std::string zelto::BackupIncompleteText(std::size_t intImagesMissing, std::size_t intObjectLines) {
  return "Zelto backup incomplete: the images of " + std::to_string(intImagesMissing) + " of " +
         std::to_string(intObjectLines) + " objects could not be written.";
}

std::string zelto::BackupFolderInUseText(const std::string& strFolder) {
  return "The image folder '" + strFolder + "' exists already and is not empty. Nothing was written.";
}

std::string zelto::BackupFolderForeignText(const std::string& strFolder, const std::string& strEntry) {
  return "The image folder '" + strFolder + "' holds '" + PrintableText(strEntry) +
         "', which no backup wrote, so the folder is never replaced. Choose another name for the backup. Nothing "
         "was written.";
}

std::string zelto::BackupFolderOfOtherText(const std::string& strFolder, const std::string& strOtherIndex) {
  return "The image folder '" + strFolder + "' belongs to the backup '" + strOtherIndex +
         "', so it is not replaced. Choose another name for the backup. Nothing was written.";
}

std::string zelto::BackupCodedNamesNote(const std::vector<std::string>& aNames) {
  std::string strNote = aNames.size() == 1 ? "1 object has a name that an index line cannot hold as it is:"
                                           : std::to_string(aNames.size()) +
                                                 " objects have names that an index line cannot hold as "
                                                 "they are:";
  for (const std::string& strName : aNames) strNote += "\n  '" + PrintableText(strName, true) + "'";
  return strNote + "\nThe index gives them in a coded form that a restore turns back into the same names.";
}

std::string zelto::BackupTargetProblem(const std::string& strIndexPath, bool lReplace,
                                       const std::string& strCardDevice) {
  const std::string strFolder = BackupImageFolder(strIndexPath);
  if (strFolder == strIndexPath)
    return "The index file name '" + strIndexPath + "' has no extension, so its image folder would have the same name.";
  const fs::file_type index = TypeAt(strIndexPath);
  if (index == fs::file_type::directory)
    return WithReason(CouldNotCreateText(strIndexPath), std::generic_category().message(EISDIR));
  if (const TROutputCheck rCheck = CheckOutputPath(strIndexPath, true, strCardDevice);
      rCheck.problem != TOutputProblem::None)
    return rCheck.strText;
  std::error_code ec;
  const fs::path parent = PathFromText(strIndexPath).parent_path();
  if (!fs::is_directory(parent.empty() ? fs::path(".") : parent, ec)) return CouldNotCreateText(strIndexPath);
  // Only a folder of a backup's own files is ever replaced, and only this backup's.
  const fs::file_type folder = TypeAt(strFolder);
  if (folder != fs::file_type::not_found && folder != fs::file_type::directory)
    return BackupFolderForeignText(strFolder, TextFromPath(PathFromText(strFolder).filename()));
  if (folder == fs::file_type::directory && !IsEmptyFolder(strFolder)) {
    if (const std::string strEntry = ForeignEntry(strFolder); !strEntry.empty())
      return BackupFolderForeignText(strFolder, strEntry);
    if (const std::string strOther = OtherIndexOf(strFolder, strIndexPath); !strOther.empty())
      return BackupFolderOfOtherText(strFolder, strOther);
    if (!lReplace) return BackupFolderInUseText(strFolder);
  }
  if (!lReplace && index != fs::file_type::not_found) return "The file '" + strIndexPath + "' exists already.";
  return {};
}

TRBackupReport BackupZelto(TZelto& rZelto, const std::string& strIndexPath, const std::string& strDateTime,
                           bool lReplace, TProgress& rProgress, TUserMessages& rMessages) {
  TRBackupReport rReport;
  std::vector<PRZelto_CatalogueEntry> aByAddress = rZelto.aCatalogue();
  rProgress.Start("Backing up Zelto (" + std::to_string(aByAddress.size()) + " objects)...", true, true);
  std::stable_sort(aByAddress.begin(), aByAddress.end(),
                   [](const auto* a, const auto* b) { return a->intMMCAddress < b->intMMCAddress; });

  const std::string strFolder = BackupImageFolder(strIndexPath);
  const std::string strProblem = BackupTargetProblem(strIndexPath, lReplace, rZelto.strDeviceName());
  if (!strProblem.empty()) rMessages.Error(strProblem);
  // A card that cannot be opened (the store has said so) would fail every object.
  const bool lStart = strProblem.empty() && rZelto.StartBulktransfer();
  std::string strBuild = lStart ? MakeBuildFolder(strFolder, rMessages) : std::string();
  const std::string strId = NewBackupId();
  if (!strBuild.empty() && !WriteIdFile(strBuild, strId, rMessages)) {
    if (strBuild != strFolder) {
      std::error_code ec;
      fs::remove_all(PathFromText(strBuild), ec);
    }
    strBuild.clear();
  }
  if (strBuild.empty()) {
    rZelto.StopBulktransfer();
    rProgress.Finish();
    return rReport;
  }
  const bool lBeside = strBuild != strFolder;

  std::string strIndex;
  std::vector<std::string> aCodedNames;
  bool lCancelled = false;
  bool lWriteFailed = false;
  std::uint32_t intImageNumber = 0;
  TDurableBatch rBatch;
  TDurableBatch* pBatch = TDurableBatch::lAvailable() ? &rBatch : nullptr;
  const auto fnNameBatch = [&] {
    std::string strFailed, strReason;
    rReport.intImagesWritten += rBatch.Commit(strFailed, strReason);
    if (strFailed.empty()) return;
    rMessages.Error(WithReason(
        CouldNotWriteText(BackupImagePath(strFolder, TextFromPath(PathFromText(strFailed).filename()))), strReason));
    lWriteFailed = true;
  };
  for (std::size_t i = 1; i <= aByAddress.size() && !lCancelled && !lWriteFailed; ++i) {
    const TRZelto_CatalogueEntry& rEntry = *aByAddress[i - 1];
    TRZelto_CatalogueEntry rLine = rEntry;
    // A Cancel seen here ends the run after this entry.
    lCancelled = rProgress.UpdateProgress(
        static_cast<float>(std::nearbyint(static_cast<double>(i) * 100.0 / static_cast<double>(aByAddress.size()))),
        "Object " + std::to_string(i) + " (" + EntryName(rEntry) + ") ");
    if (rEntry.intObjectMaintype == kTypeDeleted) continue;
    if (!BackupNameFitsLine(EntryName(rEntry))) aCodedNames.push_back(EntryName(rEntry));
    // The number is used up whatever happens to the file, so images keep the index's numbers.
    const std::string strImage = BackupImageFileName(intImageNumber++);
    const std::string strPath = BackupImagePath(strBuild, strImage);
    const std::string strShownPath = BackupImagePath(strFolder, strImage);
    std::string strReason;
    const TImageCopy copy = CopyObjectToFile(rZelto, rEntry, strPath, pBatch, strReason, rMessages);
    switch (copy) {
      case TImageCopy::Written:
      case TImageCopy::Pending:
        if (copy == TImageCopy::Written) ++rReport.intImagesWritten;
        if (WarnIfSavedDamaged(rZelto, rEntry, rMessages)) ++rReport.intDamagedImages;
        // The line gives the image's size, so that restore can tell it is whole.
        rLine.intSizeInBytes = rZelto.intReadableBytes(rEntry);
        break;
      case TImageCopy::NotCreated:
        rMessages.Error(WithReason(CouldNotCreateText(strShownPath), strReason));
        break;
      case TImageCopy::NotRead:  // the read said so
        break;
      case TImageCopy::NotWritten:
        // Most likely a full disk: every further image would fail as well.
        rMessages.Error(WithReason(CouldNotWriteText(strShownPath), strReason));
        lWriteFailed = true;
        break;
    }
    strIndex += BackupIndexLine(rLine, intImageNumber - 1) + kBackupLineEnd;
    if (rBatch.intPending() >= kBatchFiles || rBatch.intPendingBytes() >= kBatchBytes) fnNameBatch();
  }
  fnNameBatch();  // the images written whole before a stop or a failure are kept
  rZelto.StopBulktransfer();
  // Objects after a stop still get their lines: a restore passes over their missing images.
  for (const PRZelto_CatalogueEntry p : aByAddress) {
    if (p->intObjectMaintype == kTypeDeleted) continue;
    if (rReport.intObjectLines++ < intImageNumber) continue;
    if (!BackupNameFitsLine(EntryName(*p))) aCodedNames.push_back(EntryName(*p));
    strIndex += BackupIndexLine(*p, static_cast<std::uint32_t>(rReport.intObjectLines - 1)) + kBackupLineEnd;
  }
  strIndex = BackupHeaderLine(strDateTime) + kBackupLineEnd + BackupIdLine(strId, rReport.intObjectLines) +
             kBackupLineEnd + strIndex + BackupEndLine(strId) + kBackupLineEnd;
  const bool lComplete = rReport.intImagesWritten == rReport.intObjectLines;

  bool lIndexWritten = false;
  if (lBeside) {
    // The earlier backup stays until the new one is complete.
    lIndexWritten = lComplete && ReplaceFolder(strBuild, strFolder, rMessages) &&
                    WriteIndexFile(strIndexPath, strIndex, rZelto.strDeviceName(), rMessages);
    if (!lComplete) {
      std::error_code ec;
      fs::remove_all(PathFromText(strBuild), ec);
    }
  } else {
    lIndexWritten = WriteIndexFile(strIndexPath, strIndex, rZelto.strDeviceName(), rMessages);
  }
  rProgress.Finish();

  std::string strDamage = rReport.intDamagedImages ? "\n" + BackupDamageNote(rReport.intDamagedImages) : "";
  if (!aCodedNames.empty()) strDamage += "\n" + BackupCodedNamesNote(aCodedNames);
  const std::string strKept = lBeside && !lComplete ? "\nThe earlier backup '" + strIndexPath + "' was kept." : "";
  if (lComplete && lIndexWritten) {
    rReport.result = TBackupResult::Done;
    rMessages.Information("Zelto successfully backed up." + strDamage);
  } else if (lCancelled && !lWriteFailed && rReport.intImagesWritten == intImageNumber && (lIndexWritten || lBeside)) {
    rReport.result = TBackupResult::Cancelled;
    rMessages.Information(lBeside ? "Zelto backup cancelled." + strKept
                                  : BackupCancelledText(rReport.intImagesWritten, rReport.intObjectLines) + strDamage);
  } else if (!lComplete) {
    rMessages.Error(BackupIncompleteText(rReport.intObjectLines - rReport.intImagesWritten, rReport.intObjectLines) +
                    strKept + strDamage);
  }
  return rReport;
}
