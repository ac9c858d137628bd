/*
 * Checks object names and makes them fit to show. Both checks return an empty string for a good
 * name and a message otherwise; the one for typed names is stricter, while the other lets through
 * 8-bit characters, and spaces beside other characters.
 */
#include "core/card/ObjectName.h"

#include <algorithm>

#include "core/common/HexText.h"

namespace zelto {

namespace {

bool IsControl(char c) {
  // Where char is signed, a byte such as 0xE9 would be negative and count as below 32.
  const auto u = static_cast<unsigned char>(c);
  return u < 32 || (u >= 127 && u < 160);
}

}  // namespace

std::string TypedNameProblem(std::string_view strName) {
  // all_of is true for an empty range, so emptiness needs its own test.
  if (!strName.empty() && std::all_of(strName.begin(), strName.end(), IsTypedNameCharacter)) return {};
  return "The name '" + std::string(strName) +
         "' is not an object name: it must not be empty nor hold spaces, control characters or characters "
         "above 126.";
}

std::string ObjectNameProblem(std::string_view strName) {
  if (strName.empty()) return "the name is empty";
  if (std::all_of(strName.begin(), strName.end(), [](char c) { return c == ' '; })) return "the name holds only spaces";
  // 128 to 159 are letters of the 8-bit names, not controls, on the computer's side.
  if (std::any_of(strName.begin(), strName.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 32 || u == 127;
      }))
    return "the name holds control characters";
  return {};
}

std::string PrintableText(std::string_view strText, bool lHexEscapes) {
  std::string strShown;
  strShown.reserve(strText.size());
  for (const char c : strText) {
    if (!IsControl(c))
      strShown += c;
    else if (lHexEscapes)
      strShown += "\\x" + HexText(static_cast<unsigned char>(c), 2);
    else
      strShown += '?';
  }
  return strShown;
}

}  // namespace zelto
