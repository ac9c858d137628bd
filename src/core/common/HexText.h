#pragma once
// Hexadecimal numbers as the program prints them: upper-case digits, zero-padded
// to at least intDigits, never cut.

#include <cstdint>
#include <string>

namespace zelto {

std::string HexText(std::uint64_t intValue, int intDigits);
// The same digits appended to str, for long listings built in one string.
void AppendHexText(std::string& str, std::uint64_t intValue, int intDigits);

}  // namespace zelto
