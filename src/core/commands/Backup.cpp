#include "commands/Backup.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "add/PCFile.h"
#include "commands/BackupIndex.h"
#include "view/DamageText.h"

using namespace zelto;

namespace {

// Object data is copied in pieces of this size, so that large objects need no large buffer.
constexpr std::uint32_t kCopyChunk = 1024 * 1024;

std::string CouldNotCreateText(const std::string& strPath) { return "Could not create file '" + strPath + "'."; }
std::string CouldNotWriteText(const std::string& strPath) { return "Could not write file '" + strPath + "'."; }

// A file created (replacing one of the same name) for unbuffered writes of whole pieces.
class TOutputFile {
 public:
  explicit TOutputFile(const std::string& strPath) {
    FFile.rdbuf()->pubsetbuf(nullptr, 0);
    FFile.open(PathFromText(strPath), std::ios::binary | std::ios::trunc);
  }
  bool lOpen() const { return FFile.is_open(); }
  bool Write(const void* pData, std::size_t intCount) {
    FFile.write(static_cast<const char*>(pData), static_cast<std::streamsize>(intCount));
    return FFile.good();
  }
  bool Close() {
    FFile.close();
    return !FFile.fail();
  }

 private:
  std::ofstream FFile;
};

enum class TImageCopy { Written, NotCreated, NotRead, NotWritten };

// Copies the object's bytes into its image file; on a failed card read the file is left empty.
TImageCopy CopyObjectToFile(TZelto& rZelto, const TRZelto_CatalogueEntry& rEntry, const std::string& strPath,
                            std::vector<std::uint8_t>& aChunk) {
  TOutputFile file(strPath);
  if (!file.lOpen()) return TImageCopy::NotCreated;
  // A damaged entry gives what the card holds of it.
  const std::uint32_t intReadable = rZelto.intReadableBytes(rEntry);
  for (std::uint32_t intDone = 0; intDone < intReadable;) {
    const std::uint32_t intCount = std::min(kCopyChunk, intReadable - intDone);
    if (!rZelto.ReadMMC(aChunk.data(), std::int64_t{rEntry.intMMCAddress} + intDone, intCount)) {
      file.Close();
      std::error_code ec;
      std::filesystem::resize_file(PathFromText(strPath), 0, ec);
      return TImageCopy::NotRead;
    }
    if (!file.Write(aChunk.data(), intCount)) return TImageCopy::NotWritten;
    intDone += intCount;
  }
  return file.Close() ? TImageCopy::Written : TImageCopy::NotWritten;
}

bool WriteIndexFile(const std::string& strIndexPath, const std::string& strDateTime,
                    const std::vector<PRZelto_CatalogueEntry>& aByAddress, TUserMessages& rMessages,
                    std::size_t& intObjectLines) {
  TOutputFile file(strIndexPath);
  if (!file.lOpen()) {
    rMessages.Error(CouldNotCreateText(strIndexPath));
    return false;
  }
  std::string strText = BackupHeaderLine(strDateTime) + kBackupLineEnd;
  std::uint32_t intImageNumber = 0;
  for (const PRZelto_CatalogueEntry p : aByAddress) {
    if (p->intObjectMaintype == kTypeDeleted) continue;
    strText += BackupIndexLine(*p, intImageNumber++) + kBackupLineEnd;
  }
  intObjectLines = intImageNumber;
  if (!file.Write(strText.data(), strText.size()) || !file.Close()) {
    rMessages.Error(CouldNotWriteText(strIndexPath));
    return false;
  }
  return true;
}

// The image folder, created when missing (its parent must exist).
bool MakeImageFolder(const std::string& strFolder, TUserMessages& rMessages) {
  const std::filesystem::path path = PathFromText(strFolder);
  std::error_code ec;
  if (!std::filesystem::is_directory(path, ec)) std::filesystem::create_directory(path, ec);
  if (std::filesystem::is_directory(path, ec)) return true;
  // Every image would fail the same way; one message says it.
  rMessages.Error("Could not create folder '" + strFolder + "'.");
  return false;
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

TRBackupReport BackupZelto(TZelto& rZelto, const std::string& strIndexPath, const std::string& strDateTime,
                           TProgress& rProgress, TUserMessages& rMessages) {
  TRBackupReport rReport;
  std::vector<PRZelto_CatalogueEntry> aByAddress = rZelto.aCatalogue();
  rProgress.Start("Backing up Zelto (" + std::to_string(aByAddress.size()) + " objects)...", true, true);
  std::stable_sort(aByAddress.begin(), aByAddress.end(),
                   [](const auto* a, const auto* b) { return a->intMMCAddress < b->intMMCAddress; });

  const std::string strFolder = BackupImageFolder(strIndexPath);
  // A card that cannot be opened (the store has said so) would fail every object.
  if (!rZelto.StartBulktransfer() ||
      !WriteIndexFile(strIndexPath, strDateTime, aByAddress, rMessages, rReport.intObjectLines) ||
      !MakeImageFolder(strFolder, rMessages)) {
    rZelto.StopBulktransfer();
    rProgress.Finish();
    return rReport;
  }

  std::vector<std::uint8_t> aChunk(kCopyChunk);
  bool lCancelled = false;
  bool lWriteFailed = false;
  std::uint32_t intImageNumber = 0;
  for (std::size_t i = 1; i <= aByAddress.size() && !lCancelled && !lWriteFailed; ++i) {
    const TRZelto_CatalogueEntry& rEntry = *aByAddress[i - 1];
    // A Cancel seen here ends the run after this entry.
    lCancelled = rProgress.UpdateProgress(
        static_cast<float>(std::nearbyint(static_cast<double>(i) * 100.0 / static_cast<double>(aByAddress.size()))),
        "Object " + std::to_string(i) + " (" + EntryName(rEntry) + ") ");
    if (rEntry.intObjectMaintype == kTypeDeleted) continue;
    // The number is used up whatever happens to the file, so images keep the index's numbers.
    const std::string strPath = BackupImagePath(strFolder, BackupImageFileName(intImageNumber++));
    switch (CopyObjectToFile(rZelto, rEntry, strPath, aChunk)) {
      case TImageCopy::Written:
        ++rReport.intImagesWritten;
        if (WarnIfSavedDamaged(rZelto, rEntry, rMessages)) ++rReport.intDamagedImages;
        break;
      case TImageCopy::NotCreated:
        rMessages.Error(CouldNotCreateText(strPath));
        break;
      case TImageCopy::NotRead:
        rMessages.Error("Could not read from Zelto.");
        break;
      case TImageCopy::NotWritten:
        // Most likely a full disk: every further image would fail as well.
        rMessages.Error(CouldNotWriteText(strPath));
        lWriteFailed = true;
        break;
    }
  }
  rZelto.StopBulktransfer();
  rProgress.Finish();

  const std::string strDamage = rReport.intDamagedImages ? "\n" + BackupDamageNote(rReport.intDamagedImages) : "";
  if (rReport.intImagesWritten == rReport.intObjectLines) {
    rReport.result = TBackupResult::Done;
    rMessages.Information("Zelto successfully backed up." + strDamage);
  } else if (lCancelled && !lWriteFailed && rReport.intImagesWritten == intImageNumber) {
    rReport.result = TBackupResult::Cancelled;
    rMessages.Information(BackupCancelledText(rReport.intImagesWritten, rReport.intObjectLines) + strDamage);
  } else {
    rMessages.Error(BackupIncompleteText(rReport.intObjectLines - rReport.intImagesWritten, rReport.intObjectLines) +
                    strDamage);
  }
  return rReport;
}
