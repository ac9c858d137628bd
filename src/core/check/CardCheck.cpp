/*
 * Tests a card against its own catalogue and collects what it finds as errors and notes, without
 * writing to the card. CheckCard first makes sure the card can be read, then runs the tests in
 * order: header, catalogue order, entries with their header blocks, slots behind the count, and
 * lost objects. A card without a valid catalogue ends after the header test. Cancelling skips the
 * remaining tests but keeps the findings made so far.
 */
#include "core/check/CardCheck.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "core/card/Zelto.h"
#include "core/check/CardRecover.h"
#include "core/check/CatalogueArea.h"
#include "core/common/HexText.h"
#include "core/common/TextCompare.h"
#include "core/formats/AcornDFS.h"
#include "core/formats/UEF.h"
#include "core/ui/Progress.h"
#include "core/view/DamageText.h"

namespace zelto {

std::string EntryLabel(std::size_t k, const std::string& strName) {
  return "entry " + std::to_string(k) + " (\"" + strName + "\")";
}

std::string CardAddressText(std::int64_t intAddress) {
  return "0x" + HexText(static_cast<std::uint64_t>(intAddress), 8);
}

}  // namespace zelto

using namespace zelto;

// Notes are left out, so a card with only notes counts as having no errors.
std::size_t TRCheckReport::intErrors() const {
  return static_cast<std::size_t>(std::count_if(aFindings.begin(), aFindings.end(), [](const TRCheckFinding& r) {
    return r.severity == TFindingSeverity::Error;
  }));
}

namespace {

// A value of -1 for intEntry or intAddress means that the finding belongs to no single entry or
// place on the card.
void Add(TRCheckReport& rReport, TFindingSeverity severity, const char* pKind, std::int64_t intEntry,
         std::int64_t intAddress, const std::string& strMessage) {
  rReport.aFindings.push_back({severity, pKind, intEntry, intAddress, strMessage});
}

// The header and count as the card holds them (the store keeps its own recomputed ones).
void CheckHeader(TZelto& rZelto, const TRZelto_GlobalHeader& rRaw, TRCheckReport& rReport) {
  // A bad count and a missing signature are told apart by the store's damage flag. Either way the
  // function returns before the free pointer is compared, as that needs a valid catalogue.
  if (!rZelto.lValidZelto()) {
    if (rZelto.lDamagedCatalogue()) {
      const std::uint32_t intCount = rRaw.intCatalogueEntries;
      // 16 is the byte offset of intCatalogueEntries in the global header, after two fields of 8
      // bytes; intFreePointer follows at 20.
      Add(rReport, TFindingSeverity::Error, "count", -1, 16,
          "The header announces " + std::to_string(intCount) + " entries, more than " +
              (intCount > kMaxCatalogueEntries ? std::string("65535") : std::string("the card can hold")) + ".");
    } else {
      Add(rReport, TFindingSeverity::Error, "signature", -1, 0,
          "The card has no Zelto signature: it is not formatted, or its header is lost.");
    }
    return;
  }
  const std::uint32_t intRight = rZelto.intFreePointer();
  if (rRaw.intFreePointer != intRight) {
    Add(rReport, TFindingSeverity::Error, "free-pointer", -1, 20,
        "The free pointer is " + CardAddressText(rRaw.intFreePointer) + "; it should be " + CardAddressText(intRight) +
            ".");
  }
}

void CheckOrder(const std::vector<PRZelto_CatalogueEntry>& aCatalogue, TRCheckReport& rReport) {
  for (std::size_t k = 1; k < aCatalogue.size(); ++k) {
    // Only neighbours are compared, and equal keys pass. In the order A, C, B the finding falls on
    // B at index 2. Several entries misplaced as a sorted run give a single finding, at the first
    // of them.
    if (CompareCatalogueOrder(*aCatalogue[k - 1], *aCatalogue[k]) > 0) {
      Add(rReport, TFindingSeverity::Error, "order", static_cast<std::int64_t>(k), -1,
          EntryLabel(k, EntryName(*aCatalogue[k])) + " is out of catalogue order: it belongs before " +
              EntryLabel(k - 1, EntryName(*aCatalogue[k - 1])) + ".");
    }
  }
}

// The kind is taken from the opening words of the store's damage text, so a change of wording
// there must be matched here. Any other text becomes "overlap", which also makes CheckEntries go
// on to read the header block.
const char* DamageKind(const std::string& strWhat) {
  if (strWhat.rfind("lies inside", 0) == 0) return "inside-catalogue";
  if (strWhat.rfind("ends beyond", 0) == 0) return "beyond-card";
  return "overlap";
}

// What is wrong with the contents of a disc or tape object, or null: a DFS image
// whose first catalogue doesn't read, a tape object in which no block reads.
const char* ContentProblem(TZelto& rZelto, const TRZelto_CatalogueEntry& rEntry) {
  constexpr std::uint32_t kMostTapeBytes = 16u << 20;  // larger tape objects are not read whole
  const bool lDFS = IsDFSImage(rEntry);
  if ((!lDFS && !IsTapeImage(rEntry)) || rEntry.intSizeInBytes == 0) return nullptr;
  // For a DFS image only the first side, at most 204800 bytes, is read. A tape object is judged by
  // its first 16 MiB, so blocks that begin later are not seen. The zero size was ruled out above,
  // so the buffer is never empty.
  const std::uint32_t intCount = std::min(rEntry.intSizeInBytes, lDFS ? kDFSSideSize : kMostTapeBytes);
  std::vector<std::uint8_t> aBytes(intCount);
  // Null here means only that no content finding is made; it does not show that the contents are
  // good.
  if (!rZelto.ReadMMC(aBytes.data(), rEntry.intMMCAddress, intCount)) return nullptr;  // reported by the store
  if (lDFS) {
    return TAcornDFSDiscObject::IsPlausibleSide(aBytes.data(), aBytes.size())
               ? nullptr
               : " is a DFS image whose catalogue doesn't read.";
  }
  TUEF objTape;
  // One file found is enough to pass. The test does not show that the rest of the tape reads.
  objTape.FetchUEF(aBytes);
  return objTape.intNofFiles() > 0 ? nullptr : " is a tape image whose block sequence doesn't read.";
}

// Each entry against the card, and its header block against it; the blocks are
// read in address order so that the cache moves forward only.
void CheckEntries(TZelto& rZelto, TRCheckReport& rReport, TProgress& rProgress) {
  const std::vector<PRZelto_CatalogueEntry>& aCatalogue = rZelto.aCatalogue();
  std::vector<std::size_t> aByAddress(aCatalogue.size());
  // The catalogue itself is not reordered; only its indexes are sorted. Entries at addresses 9000,
  // 3000 and 5000 are visited as 1, 2, 0, and k remains the catalogue index used in the labels.
  std::iota(aByAddress.begin(), aByAddress.end(), std::size_t{0});
  std::stable_sort(aByAddress.begin(), aByAddress.end(), [&](std::size_t a, std::size_t b) {
    return aCatalogue[a]->intMMCAddress < aCatalogue[b]->intMMCAddress;
  });
  // One list for each entry, indexed by catalogue position, so that the report comes out in
  // catalogue order although the card is read in address order.
  std::vector<std::vector<TRCheckFinding>> aPerEntry(aCatalogue.size());
  const std::size_t intAll = aByAddress.size();
  for (std::size_t intDone = 0; intDone < intAll; ++intDone) {
    const std::size_t k = aByAddress[intDone];
    if (rProgress.UpdateProgress(
            ProgressPercentOf(static_cast<std::int64_t>(intDone), static_cast<std::int64_t>(intAll)),
            "Entry " + std::to_string(intDone + 1) + " of " + std::to_string(intAll))) {
      // Leaves the loop rather than the function, so the findings gathered so far still reach the
      // report below.
      rReport.lCancelled = true;
      break;
    }
    const TRZelto_CatalogueEntry& rEntry = *aCatalogue[k];
    const std::string strLabel = EntryLabel(k, EntryName(rEntry));
    const std::int64_t intHeaderAt = std::int64_t{rEntry.intMMCAddress} - kObjectHeaderSize;
    const std::string strWhat = rZelto.strEntryDamage(&rEntry);
    const std::int64_t intEntry = static_cast<std::int64_t>(k);
    if (!strWhat.empty()) {
      const char* pKind = DamageKind(strWhat);
      aPerEntry[k].push_back(
          {TFindingSeverity::Error, pKind, intEntry, rEntry.intMMCAddress, strLabel + " " + strWhat + "."});
      // An overlapping entry goes on to the header block test but skips the content test, because
      // bytes in the overlap may belong to another object.
      if (std::strcmp(pKind, "overlap") != 0) continue;  // its header block is not on the card
    }
    if (strWhat.empty()) {
      if (const char* pProblem = ContentProblem(rZelto, rEntry))
        aPerEntry[k].push_back({TFindingSeverity::Error, IsDFSImage(rEntry) ? "dfs-unreadable" : "tape-unreadable",
                                intEntry, rEntry.intMMCAddress, strLabel + pProblem});
    }
    TRZelto_ObjectHeader rHeader{};
    if (!rZelto.ReadMMC(&rHeader, intHeaderAt, sizeof rHeader)) continue;  // reported by the store
    // The signature is tested first because without it the bytes at rCatEntry need not be an entry
    // copy at all. The copy is then compared in full, reserved fields included, which is stricter
    // than HeaderConfirms.
    if (std::memcmp(rHeader.strSignature, kObjectSignature, 8) != 0) {
      aPerEntry[k].push_back({TFindingSeverity::Error, "header-missing", intEntry, intHeaderAt,
                              strLabel + " has no object header block at " + CardAddressText(intHeaderAt) + "."});
    } else if (std::memcmp(&rHeader.rCatEntry, &rEntry, sizeof rEntry) != 0) {
      // Normal after a rename or a kind change with the header rewrite off.
      aPerEntry[k].push_back({TFindingSeverity::Note, "header-differs", intEntry, intHeaderAt,
                              strLabel + ": the object header block at " + CardAddressText(intHeaderAt) +
                                  " holds another copy of the entry (\"" + EntryName(rHeader.rCatEntry) + "\")."});
    }
  }
  // Joins the lists in catalogue order. An entry can have more than one finding, for example
  // unreadable contents and a missing header block, and these keep the order in which they were
  // made.
  for (auto& a : aPerEntry) rReport.aFindings.insert(rReport.aFindings.end(), a.begin(), a.end());
}

// Slots behind the count that hold an entry its header block confirms and that
// the catalogue does not list: a removed last entry, or a count cut short.
void CheckSlotsBehind(TZelto& rZelto, TRCheckReport& rReport) {
  const std::vector<PRZelto_CatalogueEntry>& aCatalogue = rZelto.aCatalogue();
  const std::int64_t intLowest = rZelto.intFreePointer();
  for (std::size_t k = aCatalogue.size(); k < kMaxCatalogueEntries; ++k) {
    // Slot 0 starts right after the header, so slot 3 lies at 512 + 3 * 64 = 704.
    const std::int64_t intSlot = kHeaderSize + std::int64_t{kEntrySize} * static_cast<std::int64_t>(k);
    // Slots must end before the space where objects begin and within the first 102400 bytes. The
    // second limit allows 1592 slots at most, however high the free pointer is.
    if (intSlot + kEntrySize > std::min<std::int64_t>(intLowest, kFormatAreaSize)) break;
    TRZelto_CatalogueEntry rEntry{};
    if (!rZelto.ReadMMC(&rEntry, intSlot, sizeof rEntry)) break;
    const std::int64_t intHeaderAt = std::int64_t{rEntry.intMMCAddress} - kObjectHeaderSize;
    // The header block must begin after this slot, and the data must end before the safety zone.
    // The sums are 64-bit, so an address below 512 gives a negative header position and is
    // rejected here, before any read.
    if (intHeaderAt < intSlot + kEntrySize ||
        std::int64_t{rEntry.intMMCAddress} + rEntry.intSizeInBytes > rZelto.intTotalMMCSizeUsable() - kSafetyZone)
      break;
    TRZelto_ObjectHeader rHeader{};
    if (!rZelto.ReadMMC(&rHeader, intHeaderAt, sizeof rHeader)) break;
    // The first slot that its block does not confirm ends the search, since whatever follows need
    // not be catalogue entries. The match is byte for byte, so an entry renamed without a header
    // rewrite also ends it.
    if (std::memcmp(rHeader.strSignature, kObjectSignature, 8) != 0 ||
        std::memcmp(&rHeader.rCatEntry, &rEntry, sizeof rEntry) != 0)
      break;
    // Slots behind the count can hold a stale copy of an entry that is still listed. Such a copy
    // is passed over with continue, not break, so that the slots after it are still examined.
    const bool lListed = std::any_of(aCatalogue.begin(), aCatalogue.end(), [&](const TRZelto_CatalogueEntry* p) {
      return std::memcmp(p, &rEntry, sizeof rEntry) == 0;
    });
    if (lListed || HeaderState(rHeader) == TObjectHeaderState::Removed) continue;  // removed for good
    Add(rReport, TFindingSeverity::Note, "behind-count", static_cast<std::int64_t>(k), intSlot,
        "slot " + std::to_string(k) + " behind the last entry holds \"" + EntryName(rEntry) +
            "\", whose header block matches it: a removed entry, or a count that is too small.");
  }
}

// Objects that header blocks confirm and the catalogue does not list. The store
// found some at load (it reads only where the header points); the whole card is
// scanned then, so the count is all of them.
void CheckLostObjects(TZelto& rZelto, TRCheckReport& rReport, TProgress& rProgress) {
  const std::vector<TRZelto_CatalogueEntry>& aLost = rZelto.aLostObjects();
  if (aLost.empty()) return;
  TRRecovered rFound;
  // This scan can be long, so it runs only when the store already holds at least one lost object.
  // A card on which the store found none is not scanned here.
  const TRecoverEnd rScan = ScanForObjects(rZelto, rFound, rProgress);
  if (rScan == TRecoverEnd::Cancelled) {
    rReport.lCancelled = true;
    return;
  }
  // The store's own number is the lower limit. With 2 known to the store and 5 from a finished
  // scan the text says 5; if the scan fails, its share is zero and the text says 2.
  const std::size_t intAll = std::max(aLost.size(), rScan == TRecoverEnd::Done ? UnlistedObjects(rZelto, rFound).size()
                                                                               : std::size_t{0});
  // All lost objects share one finding, placed at the header block of the first one the store
  // found. The early return above guarantees that front() exists.
  Add(rReport, TFindingSeverity::Error, "lost-objects", -1, std::int64_t{aLost.front().intMMCAddress} - kObjectHeaderSize,
      LostObjectsText(intAll, "'zelto recover'"));
}

}  // namespace

TRCheckReport CheckCard(TZelto& rZelto) {
  TNoProgress rProgress;
  return CheckCard(rZelto, rProgress);
}

TRCheckReport CheckCard(TZelto& rZelto, TProgress& rProgress) {
  TRCheckReport rReport;
  // Tested before any read, because the tests below rely on what the store loaded from the device.
  // The address is -1 here, while a failed read of the header below reports address 0.
  if (!rZelto.lValidDevice() || rZelto.lUnreadable()) {
    Add(rReport, TFindingSeverity::Error, "unreadable", -1, -1, "The card could not be read.");
    return rReport;
  }
  TRZelto_GlobalHeader rRaw{};
  if (!rZelto.ReadMMC(&rRaw, 0, sizeof rRaw)) {
    Add(rReport, TFindingSeverity::Error, "unreadable", -1, 0, "The card could not be read.");
    return rReport;
  }
  CheckHeader(rZelto, rRaw, rReport);
  // CheckHeader has already added the error, and without a valid catalogue the later tests have no
  // entries to work on.
  if (!rZelto.lValidZelto()) return rReport;
  CheckOrder(rZelto.aCatalogue(), rReport);
  CheckEntries(rZelto, rReport, rProgress);
  // lCancelled is tested before each of the last two steps because CheckEntries sets it, and
  // CheckLostObjects can set it too during its scan. A caller must look at it before taking a
  // short report as complete.
  if (!rReport.lCancelled) CheckSlotsBehind(rZelto, rReport);
  if (!rReport.lCancelled) CheckLostObjects(rZelto, rReport, rProgress);
  return rReport;
}
