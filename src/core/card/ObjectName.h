#pragma once
// What an object name may hold, and names shown where control characters would act on
// the terminal instead of being read.

#include <string>
#include <string_view>

namespace zelto {

// Why strName cannot name an object ("the name is empty", "the name holds only
// spaces", "the name holds control characters"), or empty when it can.
std::string ObjectNameProblem(std::string_view strName);

// Control characters (0-31, 127 and 128-159) as "?", or as "\xNN" with lHexEscapes.
std::string PrintableText(std::string_view strText, bool lHexEscapes = false);

}  // namespace zelto
