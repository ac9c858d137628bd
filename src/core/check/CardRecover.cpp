/*
 * Rebuilds a lost catalogue from the header blocks that objects carry on the card. ScanForObjects
 * gathers candidates in address order, drops those it can't keep with a note for each, and leaves
 * sorted entries and a free pointer in TRRecovered. UnlistedObjects compares that result with the
 * loaded catalogue, and ExcludeEntries trims it, which has to happen before a write to have any
 * effect. WriteRecoveredImage then copies the objects to a new file, while RecoverInPlace puts
 * just the catalogue on the card, through the backup and write steps shared with repair.
 */
#include "core/check/CardRecover.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

#include "core/add/PCFile.h"
#include "core/card/Zelto.h"
#include "core/check/CardRepair.h"
#include "core/check/CatalogueArea.h"
#include "core/pcfiles/OutputFile.h"
#include "core/ui/Progress.h"
#include "core/ui/UserMessages.h"

using namespace zelto;

namespace {

// Must stay a multiple of 512: the scan walks each piece in header-block steps, so a block cut in
// two at a piece boundary would be missed.
constexpr std::size_t kScanPiece = 4u << 20;  // large enough that the scan runs at the device's pace

struct TRCandidate {
  TRZelto_CatalogueEntry rEntry;
  std::int64_t intHeaderAt;
  TObjectHeaderState state;
  std::int64_t DataEnd() const { return std::int64_t{rEntry.intMMCAddress} + rEntry.intSizeInBytes; }
};

std::string FoundText(std::size_t n) { return std::to_string(n) + (n == 1 ? " object found" : " objects found"); }

std::string Named(const TRCandidate& r) {
  return "\"" + EntryName(r.rEntry) + "\" (header block at " + CardAddressText(r.intHeaderAt) + ")";
}

}  // namespace

TRecoverEnd ScanForObjects(TZelto& rZelto, TRRecovered& rResult, TProgress& rProgress) {
  rResult = {};
  const std::int64_t intWindow = rZelto.intTotalMMCSizeUsable() - rZelto.intSafetyZone();
  const std::int64_t intSector = rZelto.intSectorSize();
  // Nothing to scan counts as Done with an empty result. The sector size is a divisor below, so
  // zero must not get past here.
  if (intSector <= 0 || intWindow <= 0) return TRecoverEnd::Done;
  std::vector<TRCandidate> aFound;
  // A small card needs no more than itself in memory.
  const std::size_t intPiece =
      static_cast<std::size_t>(std::min<std::int64_t>(kScanPiece, (intWindow + intSector - 1) / intSector * intSector));
  // Every byte is read before it is looked at: no need to zero it first.
  const std::unique_ptr<std::uint8_t[]> aPiece(new std::uint8_t[intPiece]);
  for (std::int64_t intAt = 0; intAt < intWindow; intAt += static_cast<std::int64_t>(intPiece)) {
    // A whole card takes minutes to read: the user sees how far it got and may stop it.
    if (rProgress.UpdateProgress(ProgressPercentOf(intAt, intWindow), FoundText(aFound.size())))
      return TRecoverEnd::Cancelled;
    const std::size_t intCount =
        static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(intPiece), intWindow - intAt));
    if (!rZelto.ReadUncached(intAt, aPiece.get(), intCount)) return TRecoverEnd::Failed;
    // The card's own header sits at address 0, so only the first piece starts past it. An
    // incomplete block at the end of a piece isn't looked at.
    for (std::size_t o = intAt == 0 ? kHeaderSize : 0; o + kObjectHeaderSize <= intCount; o += kObjectHeaderSize) {
      const std::uint8_t* p = aPiece.get() + o;
      if (std::memcmp(p, kObjectSignature, 8) != 0) continue;
      TRZelto_ObjectHeader rHeader;
      std::memcpy(&rHeader, p, sizeof rHeader);
      const TRZelto_CatalogueEntry& e = rHeader.rCatEntry;
      const std::int64_t intHeaderAt = intAt + static_cast<std::int64_t>(o);
      // A header block that is merely part of some object's data, such as a stored card image,
      // normally names another address and fails here. A block at 0x10000 passes only when its
      // entry says 0x10200.
      if (std::int64_t{e.intMMCAddress} != intHeaderAt + kObjectHeaderSize) continue;
      if (std::int64_t{e.intMMCAddress} + e.intSizeInBytes > intWindow) continue;
      if (!IsValidKind(e.intObjectMaintype, e.intObjectSubtype)) continue;
      aFound.push_back({e, intHeaderAt, HeaderState(rHeader)});
    }
  }
  // aFound is in address order. A candidate whose data holds another's header block
  // lost that part of its data to the later object.
  std::vector<TRCandidate> aKept;
  // The search finds the first later header block at or after this object's data start. With a
  // block at 0x10000 and 0x1000 bytes of data, the data runs from 0x10200 to 0x11200: a block at
  // 0x10800 drops this candidate, one at 0x11200 only touches it. The search covers aFound, not
  // aKept, so even a removed object's block counts as having overwritten the data.
  for (std::size_t i = 0; i < aFound.size(); ++i) {
    const TRCandidate& r = aFound[i];
    const auto it = std::lower_bound(aFound.begin() + static_cast<std::ptrdiff_t>(i) + 1, aFound.end(),
                                     std::int64_t{r.rEntry.intMMCAddress},
                                     [](const TRCandidate& c, std::int64_t intAt) { return c.intHeaderAt < intAt; });
    if (it != aFound.end() && it->intHeaderAt < r.DataEnd()) {
      rResult.aLeftOut.push_back(
          {TFindingSeverity::Note, "overlap", -1, r.intHeaderAt,
           Named(r) + " is left out: its data holds the header block of " + Named(*it) + ", which was written later."});
    } else if (r.state == TObjectHeaderState::Removed) {
      rResult.aLeftOut.push_back(
          {TFindingSeverity::Note, "removed", -1, r.intHeaderAt, Named(r) + " is left out: it was removed for good."});
    } else {
      aKept.push_back(r);
      if (r.state == TObjectHeaderState::Deleted) aKept.back().rEntry.intObjectMaintype = kTypeDeleted;
    }
  }
  // The catalogue must end below the lowest object; the lowest ones give way.
  std::size_t intSkip = 0;
  // Each object dropped also shortens the catalogue by one entry, so the limit is worked out anew.
  // With 100 kept, the lowest block must leave room for the header and 100 entries; once it goes,
  // the next one needs room for only 99.
  while (intSkip < aKept.size() &&
         aKept[intSkip].intHeaderAt < kHeaderSize + std::int64_t{kEntrySize} * std::int64_t(aKept.size() - intSkip)) {
    rResult.aLeftOut.push_back({TFindingSeverity::Note, "inside-catalogue", -1, aKept[intSkip].intHeaderAt,
                                Named(aKept[intSkip]) + " is left out: it lies inside the catalogue area."});
    ++intSkip;
  }
  // The objects at the lowest addresses go first: 65540 candidates lose their first 5.
  if (aKept.size() - intSkip > kMaxCatalogueEntries) {
    for (std::size_t k = intSkip; k < aKept.size() - kMaxCatalogueEntries; ++k)
      rResult.aLeftOut.push_back({TFindingSeverity::Note, "too-many", -1, aKept[k].intHeaderAt,
                                  Named(aKept[k]) + " is left out: a catalogue holds at most 65535 entries."});
    intSkip = aKept.size() - kMaxCatalogueEntries;
  }
  for (std::size_t k = intSkip; k < aKept.size(); ++k) rResult.aEntries.push_back(aKept[k].rEntry);
  std::stable_sort(rResult.aEntries.begin(), rResult.aEntries.end(),
                   [](const auto& a, const auto& b) { return CompareCatalogueOrder(a, b) < 0; });
  rResult.intFreePointer = FreePointerOf(rResult.aEntries, intWindow);
  // A Cancel pressed during the last read counts too.
  if (rProgress.UpdateProgress(100.0f, FoundText(rResult.aEntries.size()))) {
    // By now the result is filled, unlike at the earlier returns, so it has to be emptied here for
    // Cancel to leave nothing.
    rResult = {};
    return TRecoverEnd::Cancelled;
  }
  return TRecoverEnd::Done;
}

std::vector<TRZelto_CatalogueEntry> UnlistedObjects(const TZelto& rZelto, const TRRecovered& rRecovered) {
  // A stretch runs from header block to data end, since writing over either part spoils the
  // object. A listed object overlaps itself, so it drops out without any comparison of names.
  std::vector<std::pair<std::int64_t, std::int64_t>> aTaken;
  for (const PRZelto_CatalogueEntry p : rZelto.aCatalogue())
    aTaken.emplace_back(std::int64_t{p->intMMCAddress} - kObjectHeaderSize,
                        std::int64_t{p->intMMCAddress} + p->intSizeInBytes);
  // With stretches 100 to 900 and 200 to 300, both ends become 900. An object at 500 to 600 then
  // looks at the second stretch, sees 900 and is known to be overwritten; the plain end of 300
  // would have hidden the first stretch.
  std::sort(aTaken.begin(), aTaken.end());
  // Each end becomes the furthest end so far, so the last stretch that starts
  // before an object's end tells whether any listed one reaches into it.
  std::int64_t intFurthest = 0;
  for (auto& r : aTaken) r.second = intFurthest = std::max(intFurthest, r.second);
  std::vector<TRZelto_CatalogueEntry> aUnlisted;
  for (const TRZelto_CatalogueEntry& e : rRecovered.aEntries) {
    const std::int64_t intFrom = std::int64_t{e.intMMCAddress} - kObjectHeaderSize;
    const std::int64_t intTo = std::int64_t{e.intMMCAddress} + e.intSizeInBytes;
    // The 0 makes this pair sort before a stretch that starts exactly at intTo, so the stretch
    // before the found place starts below intTo. Stretches that merely touch don't count as
    // overlapping.
    const auto it = std::lower_bound(aTaken.begin(), aTaken.end(), std::make_pair(intTo, std::int64_t{0}));
    if (it == aTaken.begin() || std::prev(it)->second <= intFrom) aUnlisted.push_back(e);
  }
  return aUnlisted;
}

void ExcludeEntries(TZelto& rZelto, TRRecovered& rRecovered, const std::vector<bool>& aExclude) {
  std::vector<TRZelto_CatalogueEntry> aKept;
  for (std::size_t k = 0; k < rRecovered.aEntries.size(); ++k) {
    const TRZelto_CatalogueEntry& e = rRecovered.aEntries[k];
    if (k < aExclude.size() && aExclude[k]) {
      const std::int64_t intHeaderAt = std::int64_t{e.intMMCAddress} - kObjectHeaderSize;
      rRecovered.aLeftOut.push_back({TFindingSeverity::Note, "excluded", -1, intHeaderAt,
                                     Named({e, intHeaderAt, TObjectHeaderState::Live}) + " is left out: excluded."});
    } else {
      aKept.push_back(e);
    }
  }
  // The order is unchanged, so no new sort is needed, but the free pointer can rise: with blocks
  // at 0x10000 and 0x20000, excluding the first moves it to 0x20000.
  rRecovered.aEntries = std::move(aKept);
  rRecovered.intFreePointer =
      FreePointerOf(rRecovered.aEntries, rZelto.intTotalMMCSizeUsable() - rZelto.intSafetyZone());
}

namespace {

// Where a write to the image failed, it has said so.
bool WriteAt(TOutputFile& rFile, std::int64_t intAt, const void* pBytes, std::size_t intCount,
             TUserMessages& rMessages) {
  return rFile.WriteAt(static_cast<std::uint64_t>(intAt), pBytes, intCount, rMessages);
}

TRecoverEnd WriteImage(TZelto& rZelto, const TRRecovered& rRecovered, TOutputFile& rFile, TProgress& rProgress,
                       TUserMessages& rMessages) {
  // Should the fill reach past the lowest object's block, the order of writing matters: this area
  // goes out first, so objects land on the fill and not the other way round.
  std::vector<std::uint8_t> aArea(kFormatAreaSize, kFormatFill);
  const std::size_t intCatalogue = kHeaderSize + std::size_t{kEntrySize} * rRecovered.aEntries.size();
  aArea.resize(std::max<std::size_t>(aArea.size(), intCatalogue), kFormatFill);
  TRZelto_GlobalHeader rHeader{};
  std::memcpy(rHeader.strSignature, kCardSignature, 8);
  rHeader.intCatalogueEntries = static_cast<std::uint32_t>(rRecovered.aEntries.size());
  rHeader.intFreePointer = rRecovered.intFreePointer;
  std::memcpy(aArea.data(), &rHeader, sizeof rHeader);
  if (!rRecovered.aEntries.empty())
    std::memcpy(aArea.data() + kHeaderSize, rRecovered.aEntries.data(), intCatalogue - kHeaderSize);
  if (!WriteAt(rFile, 0, aArea.data(), aArea.size(), rMessages)) return TRecoverEnd::Failed;
  std::int64_t intAll = 0;
  for (const TRZelto_CatalogueEntry& e : rRecovered.aEntries) intAll += e.intSizeInBytes;
  std::int64_t intCopied = 0;
  std::vector<std::uint8_t> aPiece(kScanPiece);
  for (std::size_t i = 0; i < rRecovered.aEntries.size(); ++i) {
    const TRZelto_CatalogueEntry& e = rRecovered.aEntries[i];
    // The block is built from the recovered entry rather than copied from the card, so it agrees
    // with the new catalogue. Its remaining fields are zero.
    TRZelto_ObjectHeader rBlock{};
    std::memcpy(rBlock.strSignature, kObjectSignature, 8);
    rBlock.rCatEntry = e;
    if (!WriteAt(rFile, std::int64_t{e.intMMCAddress} - kObjectHeaderSize, &rBlock, sizeof rBlock, rMessages))
      return TRecoverEnd::Failed;
    // An empty object gets its header block and no data. Cancel is looked at before each piece,
    // and intDone can't pass the size because n is at most what remains.
    for (std::uint32_t intDone = 0; intDone < e.intSizeInBytes;) {
      if (rProgress.UpdateProgress(
              ProgressPercentOf(intCopied, intAll),
              "Object " + std::to_string(i + 1) + " of " + std::to_string(rRecovered.aEntries.size())))
        return TRecoverEnd::Cancelled;
      const std::uint32_t n = std::min<std::uint32_t>(kScanPiece, e.intSizeInBytes - intDone);
      if (!rZelto.ReadMMC(aPiece.data(), std::int64_t{e.intMMCAddress} + intDone, n)) return TRecoverEnd::Failed;
      if (!WriteAt(rFile, std::int64_t{e.intMMCAddress} + intDone, aPiece.data(), n, rMessages))
        return TRecoverEnd::Failed;
      intDone += n;
      intCopied += n;
    }
  }
  return TRecoverEnd::Done;
}

}  // namespace

TRecoverEnd WriteRecoveredImage(TZelto& rZelto, const TRRecovered& rRecovered, const std::filesystem::path& rPath,
                                bool lReplace, TProgress& rProgress, TUserMessages& rMessages) {
  const std::string strPath = TextFromPath(rPath);
  // The card itself, a link or a device is refused before anything is read or written.
  const TROutputCheck rCheck = CheckOutputPath(strPath, lReplace, rZelto.strDeviceName());
  if (rCheck.problem != TOutputProblem::None) {
    rMessages.Error(rCheck.strText + (rCheck.problem == TOutputProblem::Exists ? " Use --force to replace it." : ""));
    return TRecoverEnd::Failed;
  }
  TOutputFile rFile;
  if (!rFile.Create(strPath, lReplace, rZelto.strDeviceName(), rMessages)) return TRecoverEnd::Failed;
  // The file under its passing name goes with rFile unless it is committed.
  TRecoverEnd rEnd = WriteImage(rZelto, rRecovered, rFile, rProgress, rMessages);
  // SetLength comes before Commit so that the file has its full size when it takes its final name.
  // The objects end below the safety zone and wouldn't reach that size by themselves.
  if (rEnd == TRecoverEnd::Done &&
      (!rFile.SetLength(static_cast<std::uint64_t>(rZelto.intTotalMMCSizeUsable()), rMessages) ||
       !rFile.Commit(rMessages)))
    rEnd = TRecoverEnd::Failed;
  rFile.Discard();
  if (rEnd == TRecoverEnd::Failed) rMessages.Error("Error - The card image '" + strPath + "' could not be written.");
  return rEnd;
}

bool RecoverInPlace(TZelto& rZelto, const TRRecovered& rRecovered, const std::filesystem::path& rBackupPath,
                    TUserMessages& rMessages) {
  const std::vector<std::uint8_t> aImage = CatalogueImage(rZelto, rRecovered.aEntries, rRecovered.intFreePointer);
  if (aImage.empty()) return false;
  const std::int64_t intAreaEnd = CatalogueAreaEnd(static_cast<std::int64_t>(aImage.size()), rRecovered.intFreePointer);
  // The scan checks the bare catalogue length, while the image is rounded up to whole sectors. A
  // catalogue ending at 5120 becomes 8192 with 4096-byte sectors, so a lowest header block at 5632
  // passes the scan but is refused here, where the write would run over it.
  if (static_cast<std::int64_t>(aImage.size()) > intAreaEnd) {
    rMessages.Error("Error - The recovered catalogue does not fit below the lowest object, so nothing was written.");
    return false;
  }
  if (rMessages.AskCarefully(
          "The card's catalogue will be replaced by the " + std::to_string(rRecovered.aEntries.size()) +
          " objects recovered. No object's data is changed. Write the recovered catalogue?") != TMsgAnswer::Yes)
    return false;
  return SaveAndWriteCatalogue(rZelto, aImage, intAreaEnd, rBackupPath, rMessages);
}
