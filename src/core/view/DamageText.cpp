/*
 * Puts the card store's findings about damage into words for listings, details and save warnings.
 * The store does the judging: strEntryDamage returns a description of what is wrong with an entry,
 * and an empty string is taken here as intact. Entries are passed to it by address, so references
 * must be handed through without copying. The functions keep no state and change nothing on the
 * card.
 */
#include "core/view/DamageText.h"

#include "core/card/Zelto.h"
#include "core/ui/UserMessages.h"

namespace zelto {

std::vector<std::string> EntryDamageLines(const TZelto& rZelto, const TRZelto_CatalogueEntry& rEntry) {
  const std::string strWhat = rZelto.strEntryDamage(&rEntry);
  if (strWhat.empty()) return {};
  std::vector<std::string> aLines = {"Damaged: " + strWhat};
  const std::uint32_t intReadable = rZelto.intReadableBytes(rEntry);
  // An entry can be damaged and still be readable to its full size; it then gets the first line
  // alone.
  if (intReadable < rEntry.intSizeInBytes)
    aLines.push_back("The card holds " + std::to_string(intReadable) + " of its " +
                     std::to_string(rEntry.intSizeInBytes) + " bytes.");
  return aLines;
}

// The first matching case wins, from the gravest down: unreadable card, catalogue not loaded, lost
// objects, damaged entries. Lost objects are reported here just when the store finds no other card
// damage; with damaged entries present, the entry text is shown instead.
std::vector<std::string> CardDamageLines(const TZelto& rZelto) {
  constexpr char kNothingWritten[] = "Nothing will be written to this card.";
  if (rZelto.lUnreadable()) return {"The card could not be read.", kNothingWritten};
  if (rZelto.lDamagedCatalogue()) return {"Damaged: the catalogue could not be loaded.", kNothingWritten};
  if (!rZelto.lCardDamaged() && !rZelto.aLostObjects().empty())
    return {LostObjectsText(rZelto.aLostObjects().size(), "\"Recover objects...\" in the card check"),
            kNothingWritten};
  if (!rZelto.lCardDamaged()) return {};
  const std::size_t intCount = rZelto.intDamagedEntries();
  // The tree lists the four known main types only; a garbled entry may be of none.
  std::size_t intInTree = 0;
  // Counts the damaged entries a user can find in the tree, to compare with the store's total
  // below.
  for (const PRZelto_CatalogueEntry p : rZelto.aCatalogue())
    if (p->intObjectMaintype <= kTypeImage && !rZelto.strEntryDamage(p).empty()) ++intInTree;
  const std::string strEntries =
      "Damaged: " + std::to_string(intCount) + (intCount == 1 ? " catalogue entry" : " catalogue entries");
  // With 3 damaged entries of which 1 is in the tree, the text is "Damaged: 3 catalogue entries, 1
  // of them marked in the tree; the card check lists them all." A single entry outside the tree
  // reads "Damaged: 1 catalogue entry, not of a kind the tree shows; the card check lists it."
  if (intInTree >= intCount) return {strEntries + ", marked in the tree.", kNothingWritten};
  const bool lOne = intCount == 1;
  const std::string strShown = intInTree == 0 ? (lOne ? std::string(", not of a kind the tree shows")
                                                      : std::string(", none of a kind the tree shows"))
                                              : ", " + std::to_string(intInTree) + " of them marked in the tree";
  return {strEntries + strShown + (lOne ? "; the card check lists it." : "; the card check lists them all."),
          kNothingWritten};
}

// strHow becomes the subject of "can bring", so it has to be a phrase that fits there. A count of
// 0 takes the plural form.
std::string LostObjectsText(std::size_t n, const std::string& strHow) {
  if (n == 1) return "1 object found by its header block is not in the catalogue; " + strHow + " can bring it back.";
  return std::to_string(n) + " objects found by their header blocks are not in the catalogue; " + strHow +
         " can bring them back.";
}

std::string EntryDamageMark(const TZelto& rZelto, const TRZelto_CatalogueEntry& rEntry) {
  const std::string strWhat = rZelto.strEntryDamage(&rEntry);
  return strWhat.empty() ? std::string() : "  [damaged: " + strWhat + "]";
}

std::string DamagedSaveWarning(const std::string& strName, const std::string& strWhat, std::uint32_t intReadable,
                               std::uint32_t intSize) {
  const std::string strStart = "Warning - '" + strName + "' is damaged (" + strWhat + "): ";
  // A short read means missing bytes, so the counts are given. At full length the file has its
  // proper size, and the doubt is about whose bytes it holds.
  if (intReadable < intSize)
    return strStart + "only " + std::to_string(intReadable) + " of " + std::to_string(intSize) +
           " bytes could be read, so the saved file is incomplete.";
  return strStart + "the saved file may hold bytes of another object.";
}

// Meant to be called after the save, since the text speaks of the saved file. An intact entry
// returns false without touching rMessages.
bool WarnIfSavedDamaged(const TZelto& rZelto, const TRZelto_CatalogueEntry& rEntry, TUserMessages& rMessages) {
  const std::string strWhat = rZelto.strEntryDamage(&rEntry);
  if (strWhat.empty()) return false;
  rMessages.Warning(
      DamagedSaveWarning(EntryName(rEntry), strWhat, rZelto.intReadableBytes(rEntry), rEntry.intSizeInBytes));
  return true;
}

}  // namespace zelto
