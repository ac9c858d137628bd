#pragma once
// The system's text comparison: only the ASCII letters a..z fold to A..Z, every
// other character compares by its code, and a prefix sorts first.

#include <string_view>

namespace zelto {

int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
inline bool TextLess(std::string_view a, std::string_view b) { return CompareText(a, b) < 0; }

}  // namespace zelto
