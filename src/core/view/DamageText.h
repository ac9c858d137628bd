#pragma once
// What the window and the zelto command say about a damaged catalogue entry: the
// lines at the top of its details, its mark in the listing, and the warning after
// its bytes were saved to a file. Each takes the store's own entry record: the store
// knows damage by record, so a copy of an entry reads as intact.

#include <cstdint>
#include <string>
#include <vector>

#include "core/card/ZeltoRecords.h"

class TZelto;
class TUserMessages;

namespace zelto {

// "Damaged: <what>" and, when the card holds only part of the object, how much of
// it; none for an intact entry.
std::vector<std::string> EntryDamageLines(const TZelto& rZelto, const TRZelto_CatalogueEntry& rEntry);

// The lines at the top of the card info of a card that could not be read, whose
// catalogue could not be loaded, or with damaged entries (the tree marks them);
// none otherwise.
std::vector<std::string> CardDamageLines(const TZelto& rZelto);

// "N objects found by their header blocks are not in the catalogue; <strHow> can
// bring them back." (one object in the singular).
std::string LostObjectsText(std::size_t n, const std::string& strHow);

// "  [damaged: <what>]", appended to the entry's listing line; empty for an intact entry.
std::string EntryDamageMark(const TZelto& rZelto, const TRZelto_CatalogueEntry& rEntry);

// The warning after a damaged object's readable bytes went into a file.
std::string DamagedSaveWarning(const std::string& strName, const std::string& strWhat, std::uint32_t intReadable,
                               std::uint32_t intSize);

// Shows that warning when the entry is damaged; true when it did.
bool WarnIfSavedDamaged(const TZelto& rZelto, const TRZelto_CatalogueEntry& rEntry, TUserMessages& rMessages);

}  // namespace zelto
