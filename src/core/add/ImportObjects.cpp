/*
 * Takes the analysed add list to the card one entry at a time: the PC file is opened again,
 * converted where its type calls for that, checked for an overwrite and handed to the card store.
 * Images to be converted sit whole in a buffer that is changed in place; other files are pulled
 * from the open file by a callback while the store writes. Trouble with a file costs just its own
 * entry, whereas a refusal by the store ends the run. The status list starts as NotReached, and
 * what is left of that at the end tells whether the run stopped early.
 */
#include "core/add/ImportObjects.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "core/add/AddMessages.h"
#include "core/add/PCFile.h"
#include "core/card/DebugLog.h"
#include "core/common/HexText.h"
#include "core/formats/AcornDFS.h"
#include "core/formats/DFSSides.h"
#include "core/formats/DSDImage.h"
#include "core/formats/GzipInflate.h"
#include "core/formats/UEF.h"
#include "core/view/CardInfoText.h"

namespace zelto {
namespace {

// Has to run again after a step that resizes the buffer: for a whole-file object the store is
// handed a bare pointer, so the entry is what carries the length.
void SetLengthsFromBuffer(TRZelto_RawCatalogueEntry& rEntry, const std::vector<std::uint8_t>& aBuffer) {
  rEntry.intUseableDataLength = static_cast<std::uint32_t>(aBuffer.size());
  rEntry.rZeltoCatEntry.intSizeInBytes = rEntry.intUseableDataLength;
}

// The overwrite question, when the settings ask for it and the object exists.
TMsgAnswer AskBeforeOverwrite(const TZelto& objZelto, const TRZelto_RawCatalogueEntry& rEntry,
                              const TZeltoExplorerSettings& rSettings, TUserMessages& rMessages) {
  // Yes also stands for "no question needed". With overwriting switched off an existing object is
  // not asked about here; the same setting goes to AddObjectToZelto, which decides.
  if (!rSettings.lImportOverwrite() || !rSettings.lImportAskBeforeOverwrite() ||
      !objZelto.ObjectExists(&rEntry.rZeltoCatEntry)) {
    return TMsgAnswer::Yes;
  }
  // Enter keeps the object on the card and goes on with the next.
  return rMessages.AskCarefully(OverwriteQuestionText(EntryName(rEntry.rZeltoCatEntry)), TMsgButtons::YesNoCancel,
                                TMsgAnswer::No);
}

// Conversions need the whole file in memory; everything else goes to the card in
// pieces as it is read.
bool NeedsWholeFile(const TRZelto_RawCatalogueEntry& rEntry) {
  // A disc or tape image longer than kMaxConvertedFileLength gives false too, so it is written
  // unconverted and its DiscForm stays NotConverted.
  const TRZelto_CatalogueEntry& rCat = rEntry.rZeltoCatEntry;
  return !rEntry.lProcessTransparent && rCat.intObjectMaintype == kTypeImage &&
         (rCat.intObjectSubtype == kImageDFS || rCat.intObjectSubtype == kImageTape) &&
         rEntry.intFileLength <= kMaxConvertedFileLength;
}

// The entry's file, open again. Only a file that still has the length the analysis saw
// is taken: anything else would write an object from bytes that were never checked.
bool OpenEntryFile(const TRZelto_RawCatalogueEntry& rEntry, TPCFile& objFile, TUserMessages& rMessages) {
  const std::string strName = EntryName(rEntry.rZeltoCatEntry);
  std::string strReason;
  switch (objFile.Open(rEntry.strFilePath, strReason)) {
    case TPCFileRead::Missing:
      // Open leaves strReason empty for a missing file, so the system's text for ENOENT is
      // supplied here.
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
  if (objFile.intLength() != rEntry.intFileLength) {
    rMessages.Error(FileChangedText(rEntry.strFilePath, strName));
    return false;
  }
  // Reached only when the recorded length is 0 as well; any other difference has already been
  // reported as a changed file.
  if (objFile.intLength() == 0) {
    rMessages.Error(EmptyFileText(rEntry.strFilePath));
    return false;
  }
  return true;
}

// The entry's whole file, for a conversion.
bool ReadEntryData(const TRZelto_RawCatalogueEntry& rEntry, std::vector<std::uint8_t>& aBuffer,
                   TUserMessages& rMessages) {
  // The file is local to this function, so it is closed again before the conversion and the write
  // begin.
  TPCFile objFile;
  if (!OpenEntryFile(rEntry, objFile, rMessages)) return false;
  aBuffer.resize(static_cast<std::size_t>(objFile.intLength()));
  std::string strReason;
  if (objFile.Read(aBuffer.data(), aBuffer.size(), strReason)) return true;
  aBuffer.clear();
  rMessages.Error(FileUnreadableText(rEntry.strFilePath, strReason, EntryName(rEntry.rZeltoCatEntry)));
  return false;
}

// Reads the file piece by piece for the card store; remembers why a piece could not be had.
class TFileSource {
 public:
  // Keeps a reference, so the file must outlive the source; ImportObjects declares objFile first
  // for each entry.
  explicit TFileSource(TPCFile& objFile) : FobjFile(objFile) {}
  const std::uint8_t* Next(std::uint32_t intCount) {
    // One vector serves every piece, so a returned pointer holds good only until the next call.
    // The pieces follow each other through the file: asking for 256 and then 256 again yields
    // bytes 0 to 255, then 256 to 511.
    FaPiece.resize(intCount);
    // After one failure no further read is tried, which keeps the first reason for the message and
    // makes each later call return null too.
    if (!FlFailed && FobjFile.Read(FaPiece.data(), intCount, FstrReason)) return FaPiece.data();
    FlFailed = true;
    return nullptr;
  }
  bool lFailed() const { return FlFailed; }
  const std::string& strReason() const { return FstrReason; }

 private:
  TPCFile& FobjFile;
  std::vector<std::uint8_t> FaPiece;
  bool FlFailed = false;
  std::string FstrReason;
};

}  // namespace

void ConvertDiscObject(TRZelto_RawCatalogueEntry& rEntry, std::vector<std::uint8_t>& aBuffer) {
  rEntry.intMendedSectorCount = 0;
  // Comes before the side checks and the conversion, so that they see the catalogue with its
  // mended count.
  const bool lMended = TAcornDFSDiscObject::MendZeroSectorCount(aBuffer) != 0;
  // The extension alone is not enough: the bytes must look interleaved as well, or the buffer
  // keeps its order.
  const bool lTwoSides = HasDSDExtension(rEntry.strFilePath) && IsInterleavedDSD(aBuffer);
  if (lTwoSides) aBuffer = DeinterleaveDSD(aBuffer, true);
  // Counted after the de-interleave, when side 0 lies in front of side 1. An interleaved .dsd with
  // 1 side found ends as SidesKept; with 2 sides and lSquashed set it is squashed and ends as
  // SidesSquashed.
  const std::size_t intSides = DFSObjectSides(aBuffer).size();
  if (!TAcornDFSDiscObject::IsPlausibleSide(aBuffer)) {
    rEntry.DiscForm = TDiscForm::NoCatalogue;
  } else if (lTwoSides && intSides < 2) {
    rEntry.DiscForm = TDiscForm::SidesKept;  // the second side holds no DFS catalogue: nothing to cut it by
  } else {
    if (rEntry.lSquashed) {
      TAcornDFSDiscObject::SquashDisc(aBuffer);
    } else {
      TAcornDFSDiscObject::ExpandDisc(aBuffer);
    }
    if (intSides >= 2)
      rEntry.DiscForm = rEntry.lSquashed ? TDiscForm::SidesSquashed : TDiscForm::FullSides;
    else
      rEntry.DiscForm = rEntry.lSquashed ? TDiscForm::Squashed : TDiscForm::FullSide;
  }
  // The count the card holds, which the conversion may have changed again.
  if (lMended) rEntry.intMendedSectorCount = TAcornDFSDiscObject::SectorCountOf(aBuffer);
  rEntry.intDiscSides = static_cast<std::uint8_t>(intSides);
  SetLengthsFromBuffer(rEntry, aBuffer);
}

bool ConvertTapeObject(TRZelto_RawCatalogueEntry& rEntry, std::vector<std::uint8_t>& aBuffer,
                       TUserMessages& rMessages) {
  // Cleared first, so that a tape that fails or is no UEF does not show counts from an earlier
  // conversion.
  rEntry.intTapeChunksLeftOut = rEntry.intTapeBytesLeftOut = 0;
  // Bytes that are no UEF, unpacked or not, go to the card as they were read.
  std::vector<std::uint8_t> aTape = aBuffer;
  std::string strError;
  // Unpacking works on the copy. If the unpacked bytes turn out not to be a UEF, aBuffer still
  // holds the compressed file and that is what gets written.
  if (!UnpackIfGzip(aTape, strError)) {
    rMessages.Error(UnpackFailedText(rEntry.strFilePath, strError) + "\n" +
                    SkippedObjectText(EntryName(rEntry.rZeltoCatEntry)));
    return false;
  }
  TUEF objTape;
  if (objTape.FetchUEF(aTape)) {
    // A container that parses but yields no tape bytes is refused here, before aBuffer is replaced
    // by nothing.
    if (objTape.intTapeimgSize() <= 0) {
      rMessages.Error(NoTapeDataText(rEntry.strFilePath));
      return false;
    }
    aBuffer = objTape.aUseableData();
    rEntry.intTapeChunksLeftOut = objTape.intChunksLeftOut();
    rEntry.intTapeBytesLeftOut = objTape.intBytesLeftOut();
  }
  SetLengthsFromBuffer(rEntry, aBuffer);
  return true;
}

bool PrepareObjectData(TRZelto_RawCatalogueEntry& rEntry, std::vector<std::uint8_t>& aBuffer,
                       TUserMessages& rMessages) {
  // Looks at the subtype alone, so the caller must already know that the main type is an image;
  // NeedsWholeFile checks that for ImportObjects.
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
    // The transfer is stopped even though its start failed. All entries stay NotReached, and
    // lCancelled stays false because the user did not ask for this.
    objZelto.StopBulktransfer();
    rProgress.Finish();
    rResult.lStoppedEarly = true;
    return rResult;
  }

  const std::size_t intCount = aAddList.size();
  bool lStop = false;
  bool lUserStop = false;
  for (std::size_t i = 0; i < intCount && !lStop; ++i) {
    // A reference into the caller's list: the lengths, disc form and tape counts set below remain
    // there after the import.
    TRZelto_RawCatalogueEntry& rEntry = aAddList[i];
    TImportStatus& rStatus = rResult.aStatus[i];
    const std::string strName = EntryName(rEntry.rZeltoCatEntry);
    // Cancel pressed meanwhile ends the import after this entry.
    const double fltPercent = 100.0 * static_cast<double>(i) / static_cast<double>(intCount);
    lStop = rProgress.UpdateProgress(static_cast<float>(fltPercent), "Adding " + strName);
    lUserStop = lStop;

    // Set in advance, so that each early continue below leaves the right status; only Declined and
    // Added replace it.
    rStatus = TImportStatus::Failed;
    rEntry.DiscForm = TDiscForm::NotConverted;
    std::vector<std::uint8_t> aBuffer;
    TPCFile objFile;
    const bool lWhole = NeedsWholeFile(rEntry);
    if (lWhole) {
      if (!ReadEntryData(rEntry, aBuffer, rMessages)) continue;
      WriteDebugLog("GetMem: " + HexText(rEntry.intFileLength, 10) + " bytes.");
      SetLengthsFromBuffer(rEntry, aBuffer);
      if (!PrepareObjectData(rEntry, aBuffer, rMessages)) continue;
    } else {
      if (!OpenEntryFile(rEntry, objFile, rMessages)) continue;
      rEntry.intUseableDataLength = rEntry.rZeltoCatEntry.intSizeInBytes = rEntry.intFileLength;
    }

    // Asked after the file has been opened or converted, so the user is not troubled about an
    // object whose file has already failed.
    const TMsgAnswer answer = AskBeforeOverwrite(objZelto, rEntry, rSettings, rMessages);
    if (answer != TMsgAnswer::Yes) {
      rStatus = TImportStatus::Declined;
      // No skips just this entry. Any other answer that is not Yes ends the loop and counts as the
      // user's wish to stop.
      lUserStop = lUserStop || answer != TMsgAnswer::No;
      lStop = lStop || answer != TMsgAnswer::No;
      continue;
    }
    // In the whole-file case objFile was never opened and Next is not called, so lFailed stays
    // false and a refusal is put down to the store.
    TFileSource objSource(objFile);
    const bool lAdded =
        lWhole ? objZelto.AddObjectToZelto(&rEntry.rZeltoCatEntry, aBuffer.data(), rSettings.lImportOverwrite())
               : objZelto.AddObjectToZelto(
                     &rEntry.rZeltoCatEntry, [&objSource](std::uint32_t intPiece) { return objSource.Next(intPiece); },
                     rSettings.lImportOverwrite());
    // The PC file broke off, not the card, so the import goes on with the next entry.
    if (!lAdded && objSource.lFailed()) {
      rMessages.Error(FileUnreadableText(rEntry.strFilePath, objSource.strReason(), strName));
      continue;
    }
    if (!lAdded) {
      // Only a card without room is "full"; a failed write has been reported by the store.
      rMessages.Error(objZelto.lLastPlaceFoundNoRoom() ? ZeltoFullText(strName) : NotAddedText(strName));
      // Later entries stay NotReached, while this one keeps Failed.
      lStop = true;
      continue;
    }
    rStatus = TImportStatus::Added;
    ++rResult.intAdded;
    rResult.intLastAdded = i;
    WriteDebugLog("FreeMem: " + HexText(rEntry.intUseableDataLength, 10) + " bytes.");
  }

  objZelto.StopBulktransfer();
  rProgress.Finish();
  // With five entries and Cancel noticed at the third, the last two are still NotReached, so the
  // run stopped early. Cancel noticed at the last entry leaves none out, and lCancelled stays
  // false.
  for (const TImportStatus status : rResult.aStatus) rResult.lStoppedEarly |= status == TImportStatus::NotReached;
  rResult.lCancelled = lUserStop && rResult.lStoppedEarly;
  return rResult;
}

std::string ImportCancelledText(const TImportResult& rResult, const TAddList& aAddList,
                                const std::string& strThousandsSeparator) {
  const std::string strCount = FormatGroupedNumber(static_cast<std::int64_t>(aAddList.size()), strThousandsSeparator);
  // The second test also catches kNoneAdded, the largest size_t, and protects the list index used
  // below.
  if (rResult.intAdded == 0 || rResult.intLastAdded >= aAddList.size())
    return "Adding was cancelled: none of the " + strCount + " objects was written to the card.";
  return "Adding was cancelled: " +
         FormatGroupedNumber(static_cast<std::int64_t>(rResult.intAdded), strThousandsSeparator) + " of " + strCount +
         (rResult.intAdded == 1 ? " objects was" : " objects were") + " written to the card.\nThe last one written was '" +
         EntryName(aAddList[rResult.intLastAdded].rZeltoCatEntry) + "'.";
}

}  // namespace zelto
