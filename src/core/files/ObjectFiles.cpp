/*
 * Lists, reads and changes the files inside DFS disc and tape objects. A change works on a copy in
 * memory: the whole object is read, altered and handed back in one piece through Write, so an
 * error before that point leaves the card as it was. Disc changes run through ChangeSide, which
 * hands one side to a callback; tapes are treated as a flat run of blocks in Put and Delete. New
 * objects start with NewEntry, which checks the name, and end with AddNew, which stores them.
 */
#include "core/files/ObjectFiles.h"

#include <algorithm>

#include "core/card/ObjectName.h"
#include "core/card/ZeltoObjects.h"
#include "core/common/HexText.h"
#include "core/common/TextCompare.h"
#include "core/formats/AcornDFS.h"
#include "core/formats/DFSSides.h"
#include "core/formats/InfFile.h"
#include "core/formats/TapeFiles.h"
#include "core/view/CatalogueText.h"

namespace zelto {
namespace {

// A whole side is 80 tracks of 10 sectors, and a squashed side is grown to this size when files
// need room.
constexpr std::uint16_t kFullSideSectors = 800;
constexpr std::size_t kMaxTapeName = 10;

std::string Quoted(const std::string& str) { return "'" + PrintableText(str) + "'"; }
std::string ObjectText(const TRZelto_CatalogueEntry& rEntry) { return Quoted(EntryName(rEntry)); }

// An empty side text stands for side 0, so a caller need not name the side of a one-sided disc.
std::string SideLabelOf(const std::string& strSide) { return strSide.empty() ? "0" : strSide; }

TRObjectFile DiscFileInfo(const TRDFSFile& r) {
  return {r.strFullName(), r.lLocked, InfAddress(r.intLoad), InfAddress(r.intExec), r.intLength, r.intSector};
}

// The catalogue listing's order: directory, ".", name, without regard to case.
std::vector<std::size_t> ListingOrder(const TDFSSideImage& rSide) {
  // Sorts positions rather than files, so each result still indexes rSide.aFiles(): files stored
  // as $.b and $.A give 1, 0. Equal names keep their stored order because the sort is stable.
  std::vector<std::size_t> aOrder(rSide.aFiles().size());
  for (std::size_t i = 0; i < aOrder.size(); ++i) aOrder[i] = i;
  std::stable_sort(aOrder.begin(), aOrder.end(), [&](std::size_t a, std::size_t b) {
    return TextLess(rSide.aFiles()[a].strFullName(), rSide.aFiles()[b].strFullName());
  });
  return aOrder;
}

std::string NameRule() {
  return "A DFS file name is 1 to 7 characters (none of . : * # \" or space), after an optional directory "
         "letter and '.'.";
}

}  // namespace

// The counterpart of SplitDisc: the sides in order, then the tail. A side that was resized shifts
// what follows it, so the result may differ in length from the object that was read.
std::vector<std::uint8_t> TRDiscImage::Bytes() const {
  std::vector<std::uint8_t> a;
  for (const TDFSSideImage& rSide : aSides) a.insert(a.end(), rSide.aBytes().begin(), rSide.aBytes().end());
  a.insert(a.end(), aTail.begin(), aTail.end());
  return a;
}

std::optional<TRDiscImage> SplitDisc(const std::vector<std::uint8_t>& aObject, std::uint32_t intCardSector) {
  TRDiscImage rDisc;
  std::size_t intAt = 0;
  for (const TRDFSObjectSide& r : DFSObjectSides(aObject)) {
    const auto itStart = aObject.begin() + static_cast<std::ptrdiff_t>(r.intOffset);
    // The object may end before the side's full length, so the length is limited to the bytes that
    // are there.
    const std::size_t intLength = std::min<std::size_t>(r.rSide.intSideLength(), aObject.size() - r.intOffset);
    std::optional<TDFSSideImage> rSide =
        TDFSSideImage::Parse(std::vector<std::uint8_t>(itStart, itStart + static_cast<std::ptrdiff_t>(intLength)));
    // Both read a catalogue by the same test; should they ever differ, the bytes
    // from here on stay whole as the tail.
    if (!rSide) break;
    // Marks the end of the last side accepted; what lies from here on can become the tail.
    intAt = r.intOffset + rSide->aBytes().size();
    rDisc.aSides.push_back(std::move(*rSide));
  }
  if (rDisc.aSides.empty()) return std::nullopt;
  // Less than one card sector left over is taken as rounding and dropped: with 512-byte sectors,
  // 256 spare bytes go, while 512 or more stay in aTail. A sector size of 0 counts as 1, which
  // keeps every leftover byte.
  if (intAt < aObject.size() && aObject.size() - intAt >= std::max<std::uint32_t>(intCardSector, 1))
    rDisc.aTail.assign(aObject.begin() + static_cast<std::ptrdiff_t>(intAt), aObject.end());
  return rDisc;
}

std::string WhereText(const TRZelto_CatalogueEntry& rEntry, const std::string& strSide) {
  if (IsTapeImage(rEntry)) return ObjectText(rEntry);
  return "side " + SideLabelOf(strSide) + " of " + ObjectText(rEntry);
}

std::optional<std::vector<std::uint8_t>> TObjectFiles::ReadAll(const TRZelto_CatalogueEntry& rEntry) {
  // Tested before the read, so an object of another kind costs no card access.
  if (!IsDFSImage(rEntry) && !IsTapeImage(rEntry)) {
    FrMessages.Error("The object " + ObjectText(rEntry) +
                     " holds no files: only DFS disc images and tape images do.");
    return std::nullopt;
  }
  std::vector<std::uint8_t> aBytes;
  if (!ReadObjectWhole(FrZelto, rEntry, rEntry.intSizeInBytes, aBytes, FrMessages)) return std::nullopt;
  return aBytes;
}

std::optional<TRDiscImage> TObjectFiles::ReadDisc(const TRZelto_CatalogueEntry& rEntry) {
  const auto aBytes = ReadAll(rEntry);
  if (!aBytes) return std::nullopt;
  auto rDisc = SplitDisc(*aBytes, FrZelto.intSectorSize());
  // Meant for bytes that could be read but hold no DFS side; a failed ReadAll has returned above
  // without this message.
  if (!rDisc) FrMessages.Error("The object " + ObjectText(rEntry) + " holds no readable DFS catalogue.");
  return rDisc;
}

std::optional<std::size_t> TObjectFiles::SideIndex(const TRZelto_CatalogueEntry& rEntry, const TRDiscImage& rDisc,
                                                   const std::string& strSide) {
  // Gathers the labels passed on the way, so the list is complete for the message when no side
  // matches.
  std::string strSides;
  for (std::size_t i = 0; i < rDisc.aSides.size(); ++i) {
    if (DFSSideLabel(i) == SideLabelOf(strSide)) return i;
    strSides += (i ? ", " : "") + DFSSideLabel(i);
  }
  FrMessages.Error("The disc " + ObjectText(rEntry) + " has no side " + PrintableText(strSide) + " (its sides: " +
                   strSides + ").");
  return std::nullopt;
}

std::vector<std::string> TObjectFiles::Sides(const TRZelto_CatalogueEntry& rEntry) {
  if (IsTapeImage(rEntry)) return {"0"};
  std::vector<std::string> aSides;
  // A disc that cannot be read yields an empty list, not an error value.
  if (const auto rDisc = ReadDisc(rEntry))
    for (std::size_t i = 0; i < rDisc->aSides.size(); ++i) aSides.push_back(DFSSideLabel(i));
  return aSides;
}

std::optional<std::vector<TRObjectFile>> TObjectFiles::List(const TRZelto_CatalogueEntry& rEntry,
                                                            const std::string& strSide, TRSideHeading* pHeading) {
  std::vector<TRObjectFile> aFiles;
  // A tape has neither sides nor a title here: strSide is not looked at, pHeading is left
  // untouched, and -1 stands for no sector.
  if (IsTapeImage(rEntry)) {
    const auto aTape = ReadAll(rEntry);
    if (!aTape) return std::nullopt;
    for (const TRTapeFile& r : ReadTapeFiles(*aTape))
      aFiles.push_back({r.strName, r.lLocked, r.intLoad, r.intExec, static_cast<std::uint32_t>(r.aData.size()), -1});
    return aFiles;
  }
  const auto rDisc = ReadDisc(rEntry);
  if (!rDisc) return std::nullopt;
  const auto i = SideIndex(rEntry, *rDisc, strSide);
  if (!i) return std::nullopt;
  const TDFSSideImage& rSide = rDisc->aSides[*i];
  if (pHeading) *pHeading = {rSide.strTitle(), rSide.intBootOption()};
  // The order holds indexes into the side's own file list, so the side itself is not rearranged by
  // listing it.
  for (const std::size_t k : ListingOrder(rSide)) aFiles.push_back(DiscFileInfo(rSide.aFiles()[k]));
  return aFiles;
}

std::optional<std::vector<std::uint8_t>> TObjectFiles::Read(const TRZelto_CatalogueEntry& rEntry,
                                                            const std::string& strSide, const std::string& strFile,
                                                            TRObjectFile* pInfo) {
  if (IsTapeImage(rEntry)) {
    const auto aTape = ReadAll(rEntry);
    if (!aTape) return std::nullopt;
    for (const TRTapeFile& r : ReadTapeFiles(*aTape)) {
      // Case does not matter, and of several files with one name the first is taken.
      if (!SameText(r.strName, strFile)) continue;
      if (pInfo)
        *pInfo = {r.strName, r.lLocked, r.intLoad, r.intExec, static_cast<std::uint32_t>(r.aData.size()), -1};
      return r.aData;
    }
  } else {
    const auto rDisc = ReadDisc(rEntry);
    if (!rDisc) return std::nullopt;
    const auto i = SideIndex(rEntry, *rDisc, strSide);
    if (!i) return std::nullopt;
    const TDFSSideImage& rSide = rDisc->aSides[*i];
    // A negative index means not found and falls through to the message that tapes and discs share
    // at the end.
    const int k = rSide.FindFile(strFile);
    if (k >= 0) {
      if (pInfo) *pInfo = DiscFileInfo(rSide.aFiles()[static_cast<std::size_t>(k)]);
      return rSide.ReadFile(static_cast<std::size_t>(k));
    }
  }
  FrMessages.Error("There is no file " + Quoted(strFile) + " on " + WhereText(rEntry, strSide) + ".");
  return std::nullopt;
}

bool TObjectFiles::Write(PRZelto_CatalogueEntry pEntry, const std::vector<std::uint8_t>& aBytes) {
  // The new size goes into a copy of the entry, so the catalogue's own entry is not altered here
  // ahead of the replacement.
  TRZelto_CatalogueEntry rRequest = *pEntry;
  rRequest.intSizeInBytes = static_cast<std::uint32_t>(aBytes.size());
  if (FrZelto.ReplaceObject(pEntry, &rRequest, aBytes.data())) return true;
  // Lack of room is the one failure this method words itself; for others it just returns false.
  if (FrZelto.lLastPlaceFoundNoRoom())
    FrMessages.Error("There is not enough contiguous free space on the card for the changed object " +
                     ObjectText(*pEntry) + " (" + std::to_string(aBytes.size()) + " bytes). Nothing was changed.");
  return false;
}

// Decides about one existing file: Replace agrees silently, Ask leaves it to the user, and Refuse
// shows that the file exists. A No to the question brings no further message. The callers turn
// locked files away before they ask here.
bool TObjectFiles::MayReplace(const std::string& strFile, const std::string& strWhere, TReplaceFiles replace) {
  const std::string strText = "The file " + Quoted(strFile) + " exists already on " + strWhere + ".";
  if (replace == TReplaceFiles::Replace) return true;
  if (replace == TReplaceFiles::Ask &&
      FrMessages.Show(TMsgKind::Confirmation, TMsgButtons::YesNo, strText + "\n\nDo you want to replace it?") ==
          TMsgAnswer::Yes)
    return true;
  if (replace == TReplaceFiles::Refuse) FrMessages.Error(strText);
  return false;
}

// Runs fnChange on one side of the copy, together with the text that names the side in messages.
// fnChange shows its own errors and returns false to give up, which discards the copy before
// anything is written. Write access and the object's kind are tested first, ahead of the costly
// read.
template <typename TChange>
bool TObjectFiles::ChangeSide(PRZelto_CatalogueEntry pEntry, const std::string& strSide, TChange fnChange) {
  if (!FrZelto.CheckWritable()) return false;
  if (!IsDFSImage(*pEntry)) {
    FrMessages.Error("Only files on a DFS disc image can be changed this way; " + ObjectText(*pEntry) +
                     " is no DFS disc image.");
    return false;
  }
  auto rDisc = ReadDisc(*pEntry);
  if (!rDisc) return false;
  const auto i = SideIndex(*pEntry, *rDisc, strSide);
  if (!i) return false;
  TDFSSideImage& rSide = rDisc->aSides[*i];
  if (!fnChange(rSide, WhereText(*pEntry, strSide))) return false;
  // Called once for each accepted change, however many files it covers, and before Bytes() so that
  // its effect is part of what is written.
  rSide.CountWrite();
  return Write(pEntry, rDisc->Bytes());
}

bool TObjectFiles::Put(PRZelto_CatalogueEntry pEntry, const std::string& strSide, const std::vector<TRNewFile>& aFiles,
                       TReplaceFiles replace) {
  if (IsTapeImage(*pEntry)) {
    // ChangeSide makes this test for discs, so the tape path has to make it itself.
    if (!FrZelto.CheckWritable()) return false;
    return PutOnTape(pEntry, aFiles, replace);
  }
  return PutOnDisc(pEntry, strSide, aFiles, replace);
}

bool TObjectFiles::PutOnDisc(PRZelto_CatalogueEntry pEntry, const std::string& strSide,
                             const std::vector<TRNewFile>& aFiles, TReplaceFiles replace) {
  const bool lSquashed = IsSquashedDFS(*pEntry);
  // The callback fills both counts, and they are compared after the write to tell whether the side
  // grew.
  std::uint16_t intOldSectors = 0;
  std::uint16_t intNewSectors = 0;
  const bool lDone = ChangeSide(pEntry, strSide, [&](TDFSSideImage& rSide, const std::string& strWhere) {
    intOldSectors = rSide.intSectors();
    bool lCompactAsked = false;
    for (const TRNewFile& rNew : aFiles) {
      TRDFSFile rFile;
      if (!ParseDFSName(rNew.strName, rFile.chDir, rFile.strName)) {
        FrMessages.Error(Quoted(rNew.strName) + " is no DFS file name. " + NameRule());
        return false;
      }
      const std::string strFull = rFile.strFullName();
      // Files added earlier in the same call are found too, so a name given twice is treated as an
      // existing file the second time.
      if (const int k = rSide.FindFile(strFull); k >= 0) {
        // The lock outweighs every replace mode, even Replace.
        if (rSide.aFiles()[static_cast<std::size_t>(k)].lLocked) {
          FrMessages.Error("The file " + Quoted(strFull) + " on " + strWhere + " is locked; it is not replaced.");
          return false;
        }
        if (!MayReplace(strFull, strWhere, replace)) return false;
        // Deleted before the new file is added, so that its room can be used again. Should the new
        // file then not fit, the old one is still on the card, since only the copy was changed.
        rSide.DeleteFile(static_cast<std::size_t>(k));
      }
      rFile.intLoad = DFSAddress(rNew.intLoad);
      rFile.intExec = DFSAddress(rNew.intExec);
      rFile.lLocked = rNew.lLocked;
      std::uint32_t intMissing = 0;
      // Room is sought in steps, the least disruptive first: the side as it stands, then a
      // squashed side grown to full size, then a compacted side if the user agrees.
      TDFSPlaceResult result = rSide.AddFile(rFile, rNew.aData, intMissing);
      // A squashed side may grow up to a whole side; it is cut again behind its last file.
      if (lSquashed && (result == TDFSPlaceResult::NoRoom || result == TDFSPlaceResult::Fragmented) &&
          rSide.intSectors() < kFullSideSectors) {
        rSide.SetSectorCount(kFullSideSectors);
        result = rSide.AddFile(rFile, rNew.aData, intMissing);
      }
      if (result == TDFSPlaceResult::Fragmented && !lCompactAsked) {
        lCompactAsked = true;
        // Compacting moves files that the call did not name, so it needs a Yes. Any other answer
        // abandons the whole put, including files already placed in the copy.
        if (FrMessages.Show(TMsgKind::Confirmation, TMsgButtons::YesNo,
                            "The file " + Quoted(strFull) + " fits on " + strWhere +
                                " only when the side's files are moved together.\n\n"
                                "Do you want to compact the side?") != TMsgAnswer::Yes) {
          FrMessages.Error("The file " + Quoted(strFull) + " was not added; nothing was changed.");
          return false;
        }
        rSide.Compact();
        result = rSide.AddFile(rFile, rNew.aData, intMissing);
      }
      if (result == TDFSPlaceResult::CatalogueFull) {
        FrMessages.Error("The catalogue of " + strWhere + " is full (" + std::to_string(rSide.intMaxFiles()) +
                         " files): " + Quoted(strFull) + " cannot be added. Nothing was changed.");
        return false;
      }
      if (result != TDFSPlaceResult::Placed) {
        FrMessages.Error("The file " + Quoted(strFull) + " (" + std::to_string(rNew.aData.size()) +
                         " bytes) does not fit on " + strWhere + ": " + std::to_string(intMissing) +
                         " more bytes would have to be free. Nothing was changed.");
        return false;
      }
    }
    // Cuts the growth back to the last used sector, but not below the starting size: from 200
    // sectors, a last used sector of 259 gives 260, while one of 150 leaves 200.
    if (lSquashed)
      rSide.SetSectorCount(std::max<std::uint16_t>(intOldSectors, static_cast<std::uint16_t>(rSide.intLastUsedSector() + 1)));
    intNewSectors = rSide.intSectors();
    return true;
  });
  // lDone includes the write, so growth is reported only when it has reached the card.
  if (lDone && intNewSectors > intOldSectors)
    FrMessages.Information("The squashed disc " + ObjectText(*pEntry) + " was expanded to take the files: " +
                           WhereText(*pEntry, strSide) + " grew from " + std::to_string(intOldSectors) + " to " +
                           std::to_string(intNewSectors) + " sectors.");
  return lDone;
}

bool TObjectFiles::PutOnTape(PRZelto_CatalogueEntry pEntry, const std::vector<TRNewFile>& aFiles,
                             TReplaceFiles replace) {
  auto aTape = ReadAll(*pEntry);
  if (!aTape) return false;
  const std::string strWhere = WhereText(*pEntry, "");
  {
    const std::vector<TRTapeFile> aOld = ReadTapeFiles(*aTape);
    // The end of the last file is where new blocks are joined on; a tape without files starts from
    // 0, and then all its bytes must be zero to pass the test below.
    const std::size_t intEnd = aOld.empty() ? 0 : aOld.back().intEndBlock;
    // Zero bytes behind the last file are the card's rounding to whole sectors. Blocks
    // of an unfinished file there would run into the first added one.
    if (std::any_of(aTape->begin() + static_cast<std::ptrdiff_t>(intEnd), aTape->end(),
                    [](std::uint8_t b) { return b != 0; })) {
      FrMessages.Error("The tape " + ObjectText(*pEntry) +
                       " ends in an unfinished file or in bytes that are no tape blocks; no file is added to it.");
      return false;
    }
    // Takes off the rounding zeros, so that new blocks follow directly behind the last file.
    aTape->resize(intEnd);
  }
  for (const TRNewFile& rNew : aFiles) {
    if (!TapeNameOK(rNew.strName)) return false;
    // Read again for every new file, because each delete or insert changes the list that
    // DeleteTapeFile's index counts in.
    const std::vector<TRTapeFile> aOld = ReadTapeFiles(*aTape);
    for (std::size_t k = 0; k < aOld.size(); ++k) {
      if (!SameText(aOld[k].strName, rNew.strName)) continue;
      if (aOld[k].lLocked) {
        FrMessages.Error("The file " + Quoted(aOld[k].strName) + " on " + strWhere + " is locked; it is not replaced.");
        return false;
      }
      if (!MayReplace(aOld[k].strName, strWhere, replace)) return false;
      *aTape = DeleteTapeFile(*aTape, k);
      // After the delete aOld no longer matches the tape, so the search has to stop here.
      break;
    }
    // A replaced file does not keep its place: its new blocks go to the end of the tape.
    const std::vector<std::uint8_t> aBlocks = BuildTapeFile(rNew.strName, rNew.intLoad, rNew.intExec, rNew.lLocked, rNew.aData);
    aTape->insert(aTape->end(), aBlocks.begin(), aBlocks.end());
  }
  return Write(pEntry, *aTape);
}

bool TObjectFiles::Delete(PRZelto_CatalogueEntry pEntry, const std::string& strSide,
                          const std::vector<std::string>& aNames) {
  if (IsTapeImage(*pEntry)) {
    if (!FrZelto.CheckWritable()) return false;
    auto aTape = ReadAll(*pEntry);
    if (!aTape) return false;
    // Names are removed from the copy one after another, so a name given twice fails the second
    // time unless the tape holds another file of that name.
    for (const std::string& strName : aNames) {
      const std::vector<TRTapeFile> aOld = ReadTapeFiles(*aTape);
      const auto it = std::find_if(aOld.begin(), aOld.end(), [&](const TRTapeFile& r) { return SameText(r.strName, strName); });
      if (it == aOld.end()) {
        FrMessages.Error("There is no file " + Quoted(strName) + " on " + WhereText(*pEntry, strSide) + ". Nothing was changed.");
        return false;
      }
      if (it->lLocked) {
        FrMessages.Error("The file " + Quoted(it->strName) + " on " + WhereText(*pEntry, strSide) +
                         " is locked; it is not deleted. Nothing was changed.");
        return false;
      }
      *aTape = DeleteTapeFile(*aTape, static_cast<std::size_t>(it - aOld.begin()));
    }
    // Tested once on the final state, so the order of the names does not matter. The disc branch
    // has no such test: a side may be left without files.
    if (ReadTapeFiles(*aTape).empty()) {
      FrMessages.Error("The tape " + ObjectText(*pEntry) +
                       " would hold no file at all; delete the object instead. Nothing was changed.");
      return false;
    }
    return Write(pEntry, *aTape);
  }
  return ChangeSide(pEntry, strSide, [&](TDFSSideImage& rSide, const std::string& strWhere) {
    for (const std::string& strName : aNames) {
      const int k = FindOrSay(rSide, strName, strWhere);
      // Giving up here also drops the deletions already made in the copy, which keeps the words
      // "Nothing was changed" true.
      if (k < 0) return false;
      if (rSide.aFiles()[static_cast<std::size_t>(k)].lLocked) {
        FrMessages.Error("The file " + Quoted(rSide.aFiles()[static_cast<std::size_t>(k)].strFullName()) + " on " +
                         strWhere + " is locked; it is not deleted. Nothing was changed.");
        return false;
      }
      rSide.DeleteFile(static_cast<std::size_t>(k));
    }
    return true;
  });
}

// Tests the length alone: a name of 10 characters passes, one of 0 or 11 does not.
bool TObjectFiles::TapeNameOK(const std::string& strName) {
  if (!strName.empty() && strName.size() <= kMaxTapeName) return true;
  FrMessages.Error(Quoted(strName) + " is no tape file name: 1 to 10 characters.");
  return false;
}

// Joins the lookup and its error message for callbacks that take a list of names; on a negative
// result the message has been shown already.
int TObjectFiles::FindOrSay(const TDFSSideImage& rSide, const std::string& strName, const std::string& strWhere) {
  const int k = rSide.FindFile(strName);
  if (k < 0) FrMessages.Error("There is no file " + Quoted(strName) + " on " + strWhere + ". Nothing was changed.");
  return k;
}

bool TObjectFiles::Rename(PRZelto_CatalogueEntry pEntry, const std::string& strSide, const std::string& strOld,
                          const std::string& strNew) {
  return ChangeSide(pEntry, strSide, [&](TDFSSideImage& rSide, const std::string& strWhere) {
    const int k = rSide.FindFile(strOld);
    char chDir = '$';
    std::string strName;
    if (k < 0) {
      FrMessages.Error("There is no file " + Quoted(strOld) + " on " + strWhere + ".");
      return false;
    }
    const TRDFSFile& rFile = rSide.aFiles()[static_cast<std::size_t>(k)];
    // The lock is tested before the new name is looked at, so a locked file is reported as such
    // even when the new name is bad as well.
    if (rFile.lLocked) {
      FrMessages.Error("The file " + Quoted(rFile.strFullName()) + " on " + strWhere + " is locked; it is not renamed.");
      return false;
    }
    // A name without a directory keeps the file's own.
    const std::string strTarget = strNew.size() >= 2 && strNew[1] == '.' ? strNew : std::string(1, rFile.chDir) + "." + strNew;
    // For the file $.OLD, the new name NEW is parsed as $.NEW, while B.NEW moves the file to
    // directory B. The error quotes strNew, the name as it was given.
    if (!ParseDFSName(strTarget, chDir, strName)) {
      FrMessages.Error(Quoted(strNew) + " is no DFS file name. " + NameRule());
      return false;
    }
    const int intOther = rSide.FindFile(strTarget);
    // Finding the file itself is no clash, so a target that leads back to the same file is
    // allowed.
    if (intOther >= 0 && intOther != k) {
      FrMessages.Error("A file " + Quoted(rSide.aFiles()[static_cast<std::size_t>(intOther)].strFullName()) +
                       " exists already on " + strWhere + ".");
      return false;
    }
    rSide.RenameFile(static_cast<std::size_t>(k), chDir, strName);
    return true;
  });
}

bool TObjectFiles::SetLocked(PRZelto_CatalogueEntry pEntry, const std::string& strSide,
                             const std::vector<std::string>& aNames, bool lLocked) {
  // Going through ChangeSide limits this to discs; a tape is refused there with a message.
  return ChangeSide(pEntry, strSide, [&](TDFSSideImage& rSide, const std::string& strWhere) {
    for (const std::string& strName : aNames) {
      const int k = FindOrSay(rSide, strName, strWhere);
      if (k < 0) return false;
      // Unlike Delete and Rename, this does not stop at a locked file, or a lock could not be
      // taken off again.
      rSide.SetLocked(static_cast<std::size_t>(k), lLocked);
    }
    return true;
  });
}

bool TObjectFiles::SetTitle(PRZelto_CatalogueEntry pEntry, const std::string& strSide, const std::string& strTitle) {
  return ChangeSide(pEntry, strSide, [&](TDFSSideImage& rSide, const std::string&) {
    // Codes 32 to 126 are accepted, and an empty title passes.
    if (strTitle.size() > 12 || !std::all_of(strTitle.begin(), strTitle.end(), [](char c) {
          return static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) < 127;
        })) {
      FrMessages.Error("A disc title is at most 12 printable characters.");
      return false;
    }
    rSide.SetTitle(strTitle);
    return true;
  });
}

bool TObjectFiles::SetBootOption(PRZelto_CatalogueEntry pEntry, const std::string& strSide, std::uint8_t intOption) {
  return ChangeSide(pEntry, strSide, [&](TDFSSideImage& rSide, const std::string&) {
    // intOption is unsigned, so the upper bound is the only test needed.
    if (intOption > 3) {
      FrMessages.Error("The boot option is 0 (none), 1 (load), 2 (run) or 3 (exec).");
      return false;
    }
    rSide.SetBootOption(intOption);
    return true;
  });
}

// The common start of NewDisc and NewTape: tests write access and the name, then fills rEntry with
// kind and name. The size stays 0 until AddNew sets it. rEntry may be filled even when the result
// is false, because ObjectExists needs it for the search.
bool TObjectFiles::NewEntry(const std::string& strName, std::uint8_t intSubtype, TRZelto_CatalogueEntry& rEntry) {
  if (!FrZelto.CheckWritable()) return false;
  // strProblem is empty when only the length is wrong, and the message picks its wording by that.
  if (const std::string strProblem = ObjectNameProblem(strName); !strProblem.empty() || strName.size() > kMaxNameLength) {
    FrMessages.Error("The name " + Quoted(strName) + " cannot name an object: " +
                     (strProblem.empty() ? "it is longer than 48 characters" : strProblem) + ".");
    return false;
  }
  rEntry = TRZelto_CatalogueEntry{};
  rEntry.intObjectMaintype = kTypeImage;
  rEntry.intObjectSubtype = intSubtype;
  SetEntryName(rEntry, strName);
  if (FrZelto.ObjectExists(&rEntry)) {
    FrMessages.Error("An object named " + Quoted(strName) + " exists already.");
    return false;
  }
  return true;
}

PRZelto_CatalogueEntry TObjectFiles::AddNew(TRZelto_CatalogueEntry& rEntry, const std::vector<std::uint8_t>& aBytes,
                                            const std::string& strWhat) {
  rEntry.intSizeInBytes = static_cast<std::uint32_t>(aBytes.size());
  if (!FrZelto.AddObjectToZelto(&rEntry, aBytes.data(), false)) {
    if (FrZelto.lLastPlaceFoundNoRoom())
      FrMessages.Error("There is not enough contiguous free space on the card for the new " + strWhat + " " +
                       ObjectText(rEntry) + " (" + std::to_string(aBytes.size()) + " bytes).");
    return nullptr;
  }
  // rEntry is a local of the calling method, so the catalogue's own entry is looked up and
  // returned in its place. The search counts on the add having put the card address into rEntry.
  for (const PRZelto_CatalogueEntry p : FrZelto.aCatalogue())
    if (p->intMMCAddress == rEntry.intMMCAddress) return p;
  return nullptr;
}

PRZelto_CatalogueEntry TObjectFiles::NewDisc(const std::string& strName, const std::string& strTitle, int intTracks,
                                             int intSides) {
  TRZelto_CatalogueEntry rEntry{};
  if (!NewEntry(strName, kImageDFS, rEntry)) return nullptr;
  if ((intTracks != 40 && intTracks != 80) || (intSides != 1 && intSides != 2)) {
    FrMessages.Error("A new disc has 40 or 80 tracks and 1 or 2 sides.");
    return nullptr;
  }
  if (strTitle.size() > 12) {
    FrMessages.Error("A disc title is at most 12 printable characters.");
    return nullptr;
  }
  TRDiscImage rDisc;
  // Ten sectors a track: 40 tracks give 400 sectors and 80 give 800. Both sides of a two-sided
  // disc get the same title.
  for (int i = 0; i < intSides; ++i)
    rDisc.aSides.push_back(TDFSSideImage::NewSide(strTitle, static_cast<std::uint16_t>(intTracks * 10)));
  return AddNew(rEntry, rDisc.Bytes(), "disc");
}

PRZelto_CatalogueEntry TObjectFiles::NewTape(const std::string& strName, const std::vector<TRNewFile>& aFiles) {
  TRZelto_CatalogueEntry rEntry{};
  if (!NewEntry(strName, kImageTape, rEntry)) return nullptr;
  if (aFiles.empty()) {
    FrMessages.Error("A new tape needs at least one file.");
    return nullptr;
  }
  std::vector<std::uint8_t> aTape;
  for (std::size_t i = 0; i < aFiles.size(); ++i) {
    const TRNewFile& rNew = aFiles[i];
    if (!TapeNameOK(rNew.strName)) return nullptr;
    // Compares each name with those before it, without regard to case: of PROG and prog the second
    // is refused. Read and Delete take the first match, so a twin behind it would be out of their
    // reach.
    for (std::size_t k = 0; k < i; ++k)
      if (SameText(aFiles[k].strName, rNew.strName)) {
        FrMessages.Error("Two files are named " + Quoted(rNew.strName) + "; a tape's names must differ.");
        return nullptr;
      }
    const std::vector<std::uint8_t> aBlocks = BuildTapeFile(rNew.strName, rNew.intLoad, rNew.intExec, rNew.lLocked, rNew.aData);
    aTape.insert(aTape.end(), aBlocks.begin(), aBlocks.end());
  }
  // Reached only when every file has passed, so one bad name in the list leaves no new object on
  // the card.
  return AddNew(rEntry, aTape, "tape");
}

}  // namespace zelto
