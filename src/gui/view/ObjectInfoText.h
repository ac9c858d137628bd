#pragma once
// The address and size labels above the details pane; the kind label's text is
// zelto::ObjectKindText of the object kind table.

#include <cstdint>
#include <string>

// A card address or size: 10-digit hex, or "%13.0n" with the user's separator.
std::string ObjectNumberText(std::uint32_t intValue, bool lShowNumbersInHex, const std::string& strThousandsSeparator);
