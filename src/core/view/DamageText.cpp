#include "core/view/DamageText.h"

#include "core/card/Zelto.h"
#include "core/ui/UserMessages.h"

namespace zelto {

std::vector<std::string> EntryDamageLines(const TZelto& rZelto, const TRZelto_CatalogueEntry& rEntry) {
  const std::string strWhat = rZelto.strEntryDamage(&rEntry);
  if (strWhat.empty()) return {};
  std::vector<std::string> aLines = {"Damaged: " + strWhat};
  const std::uint32_t intReadable = rZelto.intReadableBytes(rEntry);
  if (intReadable < rEntry.intSizeInBytes)
    aLines.push_back("The card holds " + std::to_string(intReadable) + " of its " +
                     std::to_string(rEntry.intSizeInBytes) + " bytes.");
  return aLines;
}

std::vector<std::string> CardDamageLines(const TZelto& rZelto) {
  constexpr char kNothingWritten[] = "Nothing will be written to this card.";
  if (rZelto.lUnreadable()) return {"The card could not be read.", kNothingWritten};
  if (rZelto.lDamagedCatalogue()) return {"Damaged: the catalogue could not be loaded.", kNothingWritten};
  if (!rZelto.lCardDamaged()) return {};
  const std::size_t intCount = rZelto.intDamagedEntries();
  return {"Damaged: " + std::to_string(intCount) + (intCount == 1 ? " catalogue entry" : " catalogue entries") +
              ", marked in the tree.",
          kNothingWritten};
}

std::string EntryDamageMark(const TZelto& rZelto, const TRZelto_CatalogueEntry& rEntry) {
  const std::string strWhat = rZelto.strEntryDamage(&rEntry);
  return strWhat.empty() ? std::string() : "  [damaged: " + strWhat + "]";
}

std::string DamagedSaveWarning(const std::string& strName, const std::string& strWhat, std::uint32_t intReadable,
                               std::uint32_t intSize) {
  const std::string strStart = "Warning - '" + strName + "' is damaged (" + strWhat + "): ";
  if (intReadable < intSize)
    return strStart + "only " + std::to_string(intReadable) + " of " + std::to_string(intSize) +
           " bytes could be read, so the saved file is incomplete.";
  return strStart + "the saved file may hold bytes of another object.";
}

bool WarnIfSavedDamaged(const TZelto& rZelto, const TRZelto_CatalogueEntry& rEntry, TUserMessages& rMessages) {
  const std::string strWhat = rZelto.strEntryDamage(&rEntry);
  if (strWhat.empty()) return false;
  rMessages.Warning(
      DamagedSaveWarning(EntryName(rEntry), strWhat, rZelto.intReadableBytes(rEntry), rEntry.intSizeInBytes));
  return true;
}

}  // namespace zelto
