#pragma once
// The texts of the four labels above the details pane.

#include <cstdint>
#include <string>

#include "core/card/ZeltoRecords.h"

// "Filingsystem (BBC B Acorn DFS 2.26 Patched)", "Discimage (TAPE)", "Tool", ...;
// empty for main types 4 and above.
std::string ObjectKindText(const TRZelto_CatalogueEntry& rEntry);

// A card address or size: 10-digit hex, or "%13.0n" with the user's separator.
std::string ObjectNumberText(std::uint32_t intValue, bool lShowNumbersInHex, const std::string& strThousandsSeparator);
