#include "add/ImportObjects.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "add/AddMessages.h"
#include "add/PCFile.h"
#include "card/DebugLog.h"
#include "card/HexText.h"
#include "formats/AcornDFS.h"
#include "formats/DSDImage.h"
#include "formats/GzipInflate.h"
#include "formats/UEF.h"

namespace zelto {
namespace {

void SetLengthsFromBuffer(TRZelto_RawCatalogueEntry& rEntry, const std::vector<std::uint8_t>& aBuffer) {
  rEntry.intUseableDataLength = static_cast<std::uint32_t>(aBuffer.size());
  rEntry.rZeltoCatEntry.intSizeInBytes = rEntry.intUseableDataLength;
}

// Reads the entry's file again. Only a file that still has the length the analysis saw
// is taken: anything else would write an object from bytes that were never checked.
bool ReadEntryData(const TRZelto_RawCatalogueEntry& rEntry, std::vector<std::uint8_t>& aBuffer,
                   TUserMessages& rMessages) {
  const std::string strName = EntryName(rEntry.rZeltoCatEntry);
  std::string strReason;
  switch (ReadPCFile(rEntry.strFilePath, aBuffer, strReason)) {
    case TPCFileRead::Missing:
      rMessages.Error(FileUnreadableText(rEntry.strFilePath, std::generic_category().message(ENOENT), strName));
      return false;
    case TPCFileRead::CannotOpen:
    case TPCFileRead::ReadFailed:
      rMessages.Error(FileUnreadableText(rEntry.strFilePath, strReason, strName));
      return false;
    case TPCFileRead::TooLarge:
      rMessages.Error(FileChangedText(rEntry.strFilePath, strName));
      return false;
    case TPCFileRead::Read:
      break;
  }
  if (aBuffer.size() != rEntry.intFileLength) {
    aBuffer.clear();
    rMessages.Error(FileChangedText(rEntry.strFilePath, strName));
    return false;
  }
  if (aBuffer.empty()) {
    rMessages.Error(EmptyFileText(rEntry.strFilePath));
    return false;
  }
  return true;
}

// The overwrite question, when the settings ask for it and the object exists.
TMsgAnswer AskBeforeOverwrite(const TZelto& objZelto, const TRZelto_RawCatalogueEntry& rEntry,
                              const TZeltoExplorerSettings& rSettings, TUserMessages& rMessages) {
  if (!rSettings.lImportOverwrite() || !rSettings.lImportAskBeforeOverwrite() ||
      !objZelto.ObjectExists(&rEntry.rZeltoCatEntry)) {
    return TMsgAnswer::Yes;
  }
  return rMessages.Show(TMsgKind::Confirmation, TMsgButtons::YesNoCancel,
                        OverwriteQuestionText(EntryName(rEntry.rZeltoCatEntry)));
}

}  // namespace

void ConvertDiscObject(TRZelto_RawCatalogueEntry& rEntry, std::vector<std::uint8_t>& aBuffer) {
  if (HasDSDExtension(rEntry.strFilePath)) aBuffer = DeinterleaveDSD(aBuffer, true);
  TAcornDFSDiscObject objDisc;
  if (objDisc.AddDiscSide(aBuffer)) {
    if (rEntry.lSquashed) {
      TAcornDFSDiscObject::SquashDisc(aBuffer);
    } else {
      TAcornDFSDiscObject::ExpandDisc(aBuffer);
    }
  }
  SetLengthsFromBuffer(rEntry, aBuffer);
}

bool ConvertTapeObject(TRZelto_RawCatalogueEntry& rEntry, std::vector<std::uint8_t>& aBuffer,
                       TUserMessages& rMessages) {
  // Bytes that are no UEF, unpacked or not, go to the card as they were read.
  std::vector<std::uint8_t> aTape = aBuffer;
  std::string strError;
  if (!UnpackIfGzip(aTape, strError)) {
    rMessages.Error(UnpackFailedText(rEntry.strFilePath, strError) + "\n" +
                    SkippedObjectText(EntryName(rEntry.rZeltoCatEntry)));
    return false;
  }
  TUEF objTape;
  if (objTape.FetchUEF(aTape)) {
    if (objTape.intTapeimgSize() <= 0) {
      rMessages.Error(NoTapeDataText(rEntry.strFilePath));
      return false;
    }
    aBuffer = objTape.aUseableData();
  }
  SetLengthsFromBuffer(rEntry, aBuffer);
  return true;
}

bool PrepareObjectData(TRZelto_RawCatalogueEntry& rEntry, std::vector<std::uint8_t>& aBuffer,
                       TUserMessages& rMessages) {
  switch (rEntry.rZeltoCatEntry.intObjectSubtype) {
    case kImageDFS:
      ConvertDiscObject(rEntry, aBuffer);
      return true;
    case kImageTape:
      return ConvertTapeObject(rEntry, aBuffer, rMessages);
    default:
      return true;
  }
}

TImportResult ImportObjects(TZelto& objZelto, TAddList& aAddList, const TZeltoExplorerSettings& rSettings,
                            TUserMessages& rMessages, TProgress& rProgress) {
  TImportResult rResult;
  rResult.aStatus.assign(aAddList.size(), TImportStatus::NotReached);
  if (aAddList.empty()) return rResult;
  if (!objZelto.lValidZelto()) {
    rMessages.Error(NoZeltoCardText());
    rResult.lStoppedEarly = true;
    return rResult;
  }

  rProgress.Start("Adding files to Zelto...", true, true);
  // The store has already said why the card cannot be opened.
  if (!objZelto.StartBulktransfer()) {
    objZelto.StopBulktransfer();
    rProgress.Finish();
    rResult.lStoppedEarly = true;
    return rResult;
  }

  const std::size_t intCount = aAddList.size();
  bool lStop = false;
  for (std::size_t i = 0; i < intCount && !lStop; ++i) {
    TRZelto_RawCatalogueEntry& rEntry = aAddList[i];
    TImportStatus& rStatus = rResult.aStatus[i];
    const std::string strName = EntryName(rEntry.rZeltoCatEntry);
    // Cancel pressed meanwhile ends the import after this entry.
    const double fltPercent = 100.0 * static_cast<double>(i) / static_cast<double>(intCount);
    lStop = rProgress.UpdateProgress(static_cast<float>(fltPercent), "Adding " + strName);

    rStatus = TImportStatus::Failed;
    std::vector<std::uint8_t> aBuffer;
    if (!ReadEntryData(rEntry, aBuffer, rMessages)) continue;
    WriteDebugLog("GetMem: " + HexText(rEntry.intFileLength, 10) + " bytes.");
    SetLengthsFromBuffer(rEntry, aBuffer);
    if (!rEntry.lProcessTransparent && rEntry.rZeltoCatEntry.intObjectMaintype == kTypeImage &&
        !PrepareObjectData(rEntry, aBuffer, rMessages)) {
      continue;
    }

    const TMsgAnswer answer = AskBeforeOverwrite(objZelto, rEntry, rSettings, rMessages);
    if (answer != TMsgAnswer::Yes) {
      rStatus = TImportStatus::Declined;
      lStop = lStop || answer != TMsgAnswer::No;
      continue;
    }
    if (!objZelto.AddObjectToZelto(&rEntry.rZeltoCatEntry, aBuffer.data(), rSettings.lImportOverwrite())) {
      // Only a card without room is "full"; a failed write has been reported by the store.
      rMessages.Error(objZelto.lLastPlaceFoundNoRoom() ? ZeltoFullText(strName) : NotAddedText(strName));
      lStop = true;
      continue;
    }
    rStatus = TImportStatus::Added;
    ++rResult.intAdded;
    WriteDebugLog("FreeMem: " + HexText(rEntry.intUseableDataLength, 10) + " bytes.");
  }

  objZelto.StopBulktransfer();
  rProgress.Finish();
  for (const TImportStatus status : rResult.aStatus) rResult.lStoppedEarly |= status == TImportStatus::NotReached;
  return rResult;
}

}  // namespace zelto
