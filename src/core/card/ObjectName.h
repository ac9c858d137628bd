#pragma once
// What an object name may hold, and names shown where control characters would act on
// the terminal instead of being read.

#include <string>
#include <string_view>

namespace zelto {

// A character a user may type into a new object name: the printable characters
// 33 to 126, so no space, no control character, no DEL and no 8-bit character.
constexpr bool IsTypedNameCharacter(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 33 && u <= 126;
}

// Empty when strName can be typed as a new name (at least one character, each
// one IsTypedNameCharacter); otherwise the error that names it.
std::string TypedNameProblem(std::string_view strName);

// Why strName cannot name an object ("the name is empty", "the name holds only
// spaces", "the name holds control characters"), or empty when it can.
std::string ObjectNameProblem(std::string_view strName);

// Control characters (0-31, 127 and 128-159) as "?", or as "\xNN" with lHexEscapes.
std::string PrintableText(std::string_view strText, bool lHexEscapes = false);

}  // namespace zelto
