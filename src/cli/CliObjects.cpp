/*
 * Selects catalogue entries by name and type and formats them for output. A type word is parsed
 * into a pair of numbers in which -1 matches anything; FindObjects applies that pair and the name
 * to the whole catalogue, and FindSingleObject insists on exactly one hit. CatalogueLine supplies
 * the text used both for listings and for the message about ambiguous names.
 */
#include "cli/CliObjects.h"

#include <charconv>
#include <cstdio>

#include "cli/CliCommand.h"
#include "core/card/ObjectKindTable.h"
#include "core/card/ObjectName.h"
#include "core/common/TextCompare.h"

// Lower-cases a copy of the text, ASCII letters only, then tries the kind table before the "fs:"
// form. The first row with the word decides, so the order of the table matters if two rows share
// one.
std::optional<TRTypeFilter> ParseTypeFilter(const std::string& strText) {
  const std::string strLower = [&] {
    std::string s = strText;
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  }();
  // A kind's word selects its main type and subtype; a row of any subtype, every subtype.
  for (const zelto::TRObjectKind& rKind : zelto::kObjectKinds)
    if (!rKind.strTypeWord.empty() && strLower == rKind.strTypeWord)
      return TRTypeFilter{rKind.intMaintype, rKind.intSubtype == zelto::kAnySubtype ? -1 : rKind.intSubtype};
  if (strLower.rfind("fs:", 0) == 0) {
    const char* pBegin = strLower.data() + 3;
    const char* pEnd = strLower.data() + strLower.size();
    int intCode = 0;
    const auto [pStop, ec] = std::from_chars(pBegin, pEnd, intCode);
    // The number must fill the rest of the text and fit a byte. "fs:10" gives 10; "fs:10x" stops
    // before the end, "fs:" has no digits, and "fs:300" and "fs:-1" are out of range, so all four
    // of these fall through to nullopt.
    if (ec == std::errc() && pStop == pEnd && pBegin != pEnd && intCode >= 0 && intCode <= 255)
      return TRTypeFilter{zelto::kTypeFilingSystem, intCode};
  }
  return std::nullopt;
}

bool MatchesType(const TRZelto_CatalogueEntry& rEntry, const TRTypeFilter& rFilter) {
  // A negative field switches its own test off, so a default TRTypeFilter matches every entry.
  return (rFilter.intMaintype < 0 || rEntry.intObjectMaintype == rFilter.intMaintype) &&
         (rFilter.intSubtype < 0 || rEntry.intObjectSubtype == rFilter.intSubtype);
}

std::vector<PRZelto_CatalogueEntry> FindObjects(const TZelto& rZelto, const std::string& strName,
                                                const TRTypeFilter& rFilter) {
  std::vector<PRZelto_CatalogueEntry> aFound;
  for (PRZelto_CatalogueEntry p : rZelto.aCatalogue())
    if (MatchesType(*p, rFilter) && zelto::SameText(zelto::EntryName(*p), strName)) aFound.push_back(p);
  return aFound;
}

PRZelto_CatalogueEntry FindSingleObject(const TZelto& rZelto, const std::string& strName, const TRTypeFilter& rFilter,
                                        TUserMessages& rMessages) {
  const std::vector<PRZelto_CatalogueEntry> aFound = FindObjects(rZelto, strName, rFilter);
  if (aFound.size() == 1) return aFound.front();
  if (aFound.empty()) {
    rMessages.Error("No object is named '" + zelto::PrintableText(strName) + "'.");
    return nullptr;
  }
  std::string strText = "Several objects are named '" + zelto::PrintableText(strName) + "':";
  // The matches are listed with their types and addresses, because the names alone would not tell
  // them apart.
  for (const PRZelto_CatalogueEntry p : aFound) strText += "\n" + zelto::PrintableText(CatalogueLine(*p));
  strText += "\nChoose one with --type.";
  rMessages.Error(strText);
  return nullptr;
}

bool TypeFilterFromArgs(const TCliArgs& rArgs, const std::string& strCommand, TRTypeFilter& rFilter) {
  const std::optional<std::string> strType = rArgs.Value("--type");
  // Without --type the caller's filter is left as it was, which is "any" for a fresh one.
  if (!strType) return true;
  if (const std::optional<TRTypeFilter> rParsed = ParseTypeFilter(*strType)) {
    rFilter = *rParsed;
    return true;
  }
  CliUsageError(strCommand, "unknown type '" + *strType + "' (fs:CODE, fs, tool, dfs, adfs, tape or deleted)");
  return false;
}

std::string CatalogueLine(const TRZelto_CatalogueEntry& rEntry) {
  // The name goes in as it is on the card. Callers pass the finished line through PrintableText
  // before it reaches a terminal.
  return zelto::EntryColumnsText(rEntry) + zelto::EntryName(rEntry);
}

std::string ShownLine(const std::string& strLine, const TCliArgs& rArgs) {
  return zelto::PrintableText(strLine, rArgs.Has("--raw"));
}

const TCliOption& RawOption() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // and can be used even while globals of other files are being set up.
  static const TCliOption rOption = {"--raw", "", "", "show control characters in names as \\xNN instead of ?"};
  return rOption;
}
