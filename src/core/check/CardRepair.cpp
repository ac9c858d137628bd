/*
 * Works out and carries out a repair of a loaded catalogue in two steps. PlanRepair only reads: it
 * sorts entries into kept and removed, lists the changes in words and prepares the exact bytes to
 * write. RunRepair shows those words, asks, and writes the prepared bytes without planning again,
 * so the plan must still match the card at that point. SaveAndWriteCatalogue is the last step for
 * in-place recovery as well.
 */
#include "core/check/CardRepair.h"

#include <algorithm>
#include <cstring>

#include "core/card/Zelto.h"
#include "core/check/CatalogueArea.h"
#include "core/ui/UserMessages.h"

using namespace zelto;

namespace {

// PlanRepair removes a damaged entry only on Nothing; Confirmed and OwnBlock both keep it.
enum class TEvidence { Confirmed, OwnBlock, Nothing };

// What the entry's header block says of it.
TEvidence Evidence(TZelto& rZelto, const TRZelto_CatalogueEntry& rEntry) {
  const std::int64_t intAt = std::int64_t{rEntry.intMMCAddress} - kObjectHeaderSize;
  TRZelto_ObjectHeader rHeader{};
  // The range is tested before the read: an entry address below 512 gives a negative intAt, which
  // must not reach ReadMMC. A failed read counts as no evidence.
  if (intAt < kHeaderSize || intAt + kObjectHeaderSize > rZelto.intTotalMMCSizeUsable() - rZelto.intSafetyZone() ||
      !rZelto.ReadMMC(&rHeader, intAt, sizeof rHeader))
    return TEvidence::Nothing;
  if (HeaderConfirms(rHeader, rEntry)) return TEvidence::Confirmed;
  // The size must agree too, so a different object that now starts at the same place isn't
  // mistaken for this entry's own, unless it is equally long.
  return IsHeaderBlockAt(rHeader, intAt) && rHeader.rCatEntry.intSizeInBytes == rEntry.intSizeInBytes
             ? TEvidence::OwnBlock
             : TEvidence::Nothing;
}

}  // namespace

TRRepairPlan PlanRepair(TZelto& rZelto) {
  TRRepairPlan rPlan;
  if (!rZelto.lValidDevice() || !rZelto.lValidZelto()) return rPlan;
  rPlan.intLostObjects = rZelto.aLostObjects().size();
  // lPossible stays false here, and intLostObjects tells the caller why.
  if (rPlan.intLostObjects > 0) return rPlan;
  // Read from the card itself, so the count and free pointer compared below are the stored ones.
  TRZelto_GlobalHeader rRaw{};
  if (!rZelto.ReadMMC(&rRaw, 0, sizeof rRaw)) return rPlan;
  rPlan.lPossible = true;
  const std::vector<PRZelto_CatalogueEntry>& aCatalogue = rZelto.aCatalogue();
  for (std::size_t k = 0; k < aCatalogue.size(); ++k) {
    const TRZelto_CatalogueEntry& rEntry = *aCatalogue[k];
    const std::string strWhat = rZelto.strEntryDamage(&rEntry);
    const std::string strLabel = EntryLabel(k, EntryName(rEntry));
    const auto intEntry = static_cast<std::int64_t>(k);
    // The wording of strEntryDamage decides here: rfind at 0 tests how the text begins. If the
    // store's phrases "ends beyond" or "lies" change, entries end up in another branch or under
    // another code.
    if (strWhat.rfind("ends beyond", 0) == 0) {
      rPlan.aRemoved.push_back(
          {TFindingSeverity::Error, "beyond-card", intEntry, rEntry.intMMCAddress, strLabel + " " + strWhat + "."});
    } else if (!strWhat.empty() && Evidence(rZelto, rEntry) == TEvidence::Nothing) {
      // Inside the catalogue area or over another object, and no object of its own.
      rPlan.aRemoved.push_back({TFindingSeverity::Error,
                                strWhat.rfind("lies", 0) == 0 ? "inside-catalogue" : "overlap", intEntry,
                                rEntry.intMMCAddress,
                                strLabel + " " + strWhat + ", and no header block confirms it."});
    } else {
      rPlan.aEntries.push_back(rEntry);
    }
  }
  for (const TRCheckFinding& r : rPlan.aRemoved) rPlan.aChanges.push_back("Remove " + r.strMessage);
  // Tested before sorting so that the change is listed only when the order was really wrong.
  if (!std::is_sorted(rPlan.aEntries.begin(), rPlan.aEntries.end(),
                      [](const auto& a, const auto& b) { return CompareCatalogueOrder(a, b) < 0; })) {
    std::stable_sort(rPlan.aEntries.begin(), rPlan.aEntries.end(),
                     [](const auto& a, const auto& b) { return CompareCatalogueOrder(a, b) < 0; });
    rPlan.aChanges.push_back("Put the catalogue in order.");
  }
  const std::int64_t intWindow = rZelto.intTotalMMCSizeUsable() - rZelto.intSafetyZone();
  const std::uint32_t intFree = FreePointerOf(rPlan.aEntries, intWindow);
  if (rRaw.intCatalogueEntries != rPlan.aEntries.size())
    rPlan.aChanges.push_back("Set the count from " + std::to_string(rRaw.intCatalogueEntries) + " to " +
                             std::to_string(rPlan.aEntries.size()) + ".");
  if (rRaw.intFreePointer != intFree)
    rPlan.aChanges.push_back("Set the free pointer from " + CardAddressText(rRaw.intFreePointer) + " to " +
                             CardAddressText(intFree) + ".");
  // A catalogue with nothing to mend leaves lPossible true and aImage empty, and RunRepair then
  // returns false without asking.
  if (!rPlan.lChanges()) return rPlan;
  rPlan.aImage = CatalogueImage(rZelto, rPlan.aEntries, intFree);
  if (rPlan.aImage.empty()) {
    rPlan.aChanges.clear();
    rPlan.lPossible = false;
    return rPlan;
  }
  // The old catalogue's slots count as the area too: the entries kept lie above it.
  rPlan.intAreaEnd =
      CatalogueAreaEnd(std::max<std::int64_t>(static_cast<std::int64_t>(rPlan.aImage.size()),
                                              CatalogueSectorsEnd(aCatalogue.size(), rZelto.intSectorSize())),
                       intFree);
  return rPlan;
}

bool SaveAndWriteCatalogue(TZelto& rZelto, const std::vector<std::uint8_t>& aImage, std::int64_t intAreaEnd,
                           const std::filesystem::path& rBackupPath, TUserMessages& rMessages) {
  // The length follows the count on the card, not the size of aImage, because the backup has to
  // cover the old catalogue even when the new one is shorter.
  const std::int64_t intLength = BackupLength(rZelto);
  if (!SaveCatalogueBackup(rZelto, intLength, rBackupPath, rMessages)) return false;
  rMessages.Information("The card's first " + std::to_string(intLength) + " bytes were saved to '" +
                        rBackupPath.string() + "'.");
  return rZelto.RewriteCatalogueArea(aImage, intAreaEnd);
}

bool RunRepair(TZelto& rZelto, const TRRepairPlan& rPlan, const std::filesystem::path& rBackupPath,
               TUserMessages& rMessages) {
  if (!rPlan.lPossible || !rPlan.lChanges()) return false;
  std::string strQuestion = "The repair will:\n";
  for (const std::string& str : rPlan.aChanges) strQuestion += "  " + str + "\n";
  strQuestion += "No object's data is changed. Repair the card?";
  if (rMessages.AskCarefully(strQuestion) != TMsgAnswer::Yes) return false;
  return SaveAndWriteCatalogue(rZelto, rPlan.aImage, rPlan.intAreaEnd, rBackupPath, rMessages);
}
