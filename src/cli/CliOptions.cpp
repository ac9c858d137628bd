/*
 * Reads command-line arguments against a table of options and formats that table as help. Parse
 * files each option under its long name whichever form was typed, so the lookups need only that
 * name. Flags and single values share one map, in which the last value wins; a second map keeps
 * every value in order. Parse clears nothing, so a further call on the same object adds to what is
 * there.
 */
#include "cli/CliOptions.h"

#include <algorithm>

std::optional<std::string> TCliArgs::Value(const std::string& strLong) const {
  const auto it = FaValues.find(strLong);
  // Absent and empty differ: a flag that was given yields "", an option not given yields nullopt.
  if (it == FaValues.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> TCliArgs::Values(const std::string& strLong) const {
  // Flags are never entered in this map, so they yield an empty list even when given.
  const auto it = FaAllValues.find(strLong);
  return it == FaAllValues.end() ? std::vector<std::string>{} : it->second;
}

namespace {

const TCliOption* FindOption(const std::vector<TCliOption>& aOptions, const std::string& strName) {
  for (const TCliOption& r : aOptions)
    if (r.strLong == strName || (!r.strShort.empty() && r.strShort == strName)) return &r;
  return nullptr;
}

}  // namespace

bool TCliArgs::Parse(const std::vector<std::string>& aArgs, std::size_t intFirst,
                     const std::vector<TCliOption>& aOptions, bool lStopAtPositional, std::size_t& intNext,
                     std::string& strError) {
  bool lOptionsEnded = false;
  std::size_t i = intFirst;
  for (; i < aArgs.size(); ++i) {
    const std::string& strArg = aArgs[i];
    // A lone "-" is too short to be an option and counts as positional, as does everything after
    // "--".
    const bool lLooksLikeOption = !lOptionsEnded && strArg.size() > 1 && strArg[0] == '-';
    if (!lLooksLikeOption) {
      // Leaves i on this argument, so intNext tells the caller where to carry on.
      if (lStopAtPositional) break;
      FaPositional.push_back(strArg);
      continue;
    }
    if (strArg == "--") {
      lOptionsEnded = true;
      continue;
    }
    std::string strName = strArg;
    std::optional<std::string> strInlineValue;
    const std::size_t intEquals = strArg.find('=');
    // Only the long form takes "=", split at the first one: "--output=a=b" gives the value "a=b".
    // "-o=x" is looked up whole and is unknown unless the table has that very name.
    if (strArg.rfind("--", 0) == 0 && intEquals != std::string::npos) {
      strName = strArg.substr(0, intEquals);
      strInlineValue = strArg.substr(intEquals + 1);
    }
    const TCliOption* pOption = FindOption(aOptions, strName);
    if (!pOption) {
      strError = "unknown option '" + strName + "'";
      return false;
    }
    if (pOption->strValue.empty()) {
      if (strInlineValue) {
        strError = "option '" + pOption->strLong + "' takes no value";
        return false;
      }
      FaValues[pOption->strLong] = "";
    } else if (strInlineValue) {
      FaValues[pOption->strLong] = *strInlineValue;
      FaAllValues[pOption->strLong].push_back(*strInlineValue);
    } else if (i + 1 < aArgs.size()) {
      // The next argument is taken whatever it looks like, so "--output --raw" stores "--raw" as
      // the value. The increment also keeps the loop from reading it again, and the line below
      // relies on the moved i.
      FaValues[pOption->strLong] = aArgs[++i];
      FaAllValues[pOption->strLong].push_back(aArgs[i]);
    } else {
      strError = "option '" + strName + "' needs a value (" + pOption->strValue + ")";
      return false;
    }
  }
  intNext = i;
  return true;
}

std::string OptionsHelp(const std::vector<TCliOption>& aOptions) {
  std::vector<std::string> aLeft;
  std::size_t intWidth = 0;
  for (const TCliOption& r : aOptions) {
    // Four spaces take the place of "-o, ", so long names line up whether or not there is a short
    // form.
    std::string strLeft = r.strShort.empty() ? "    " + r.strLong : r.strShort + ", " + r.strLong;
    if (!r.strValue.empty()) strLeft += " " + r.strValue;
    intWidth = std::max(intWidth, strLeft.size());
    aLeft.push_back(strLeft);
  }
  std::string strText;
  // Pads to the widest left part plus two spaces: with a width of 17, a left part of 9 characters
  // gets 10 spaces before its help.
  for (std::size_t i = 0; i < aOptions.size(); ++i)
    strText += "  " + aLeft[i] + std::string(intWidth - aLeft[i].size() + 2, ' ') + aOptions[i].strHelp + "\n";
  return strText;
}
