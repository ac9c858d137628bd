#pragma once
// Finding objects by name for the commands: a NAME matches an object's full name
// without regard to the case of ASCII letters; --type narrows the match.

#include <optional>
#include <string>
#include <vector>

#include "core/card/Zelto.h"
#include "core/ui/UserMessages.h"

class TCliArgs;
struct TCliOption;

struct TRTypeFilter {
  int intMaintype = -1;  // -1: any
  int intSubtype = -1;   // -1: any
};

// "fs:CODE", "fs", "tool", "dfs", "adfs", "tape", "deleted"; nullopt for anything else.
std::optional<TRTypeFilter> ParseTypeFilter(const std::string& strText);
bool MatchesType(const TRZelto_CatalogueEntry& rEntry, const TRTypeFilter& rFilter);

// Every entry named strName that passes the filter, in catalogue order.
std::vector<PRZelto_CatalogueEntry> FindObjects(const TZelto& rZelto, const std::string& strName,
                                                const TRTypeFilter& rFilter);

// The one object named strName, or null after telling the user that there is
// none or that there are several (listing them).
PRZelto_CatalogueEntry FindSingleObject(const TZelto& rZelto, const std::string& strName, const TRTypeFilter& rFilter,
                                        TUserMessages& rMessages);

// The --type option of rArgs; false (with the usage message printed) when it is not a type.
bool TypeFilterFromArgs(const TCliArgs& rArgs, const std::string& strCommand, TRTypeFilter& rFilter);

// One line of "zelto ls": main type, subtype, size, address, name ("%2d %2d %8.8X %8.8X %s").
std::string CatalogueLine(const TRZelto_CatalogueEntry& rEntry);

// A line for the terminal: control characters in it (from names on the card) as "?",
// or as "\xNN" with --raw, so that they cannot act on the terminal.
std::string ShownLine(const std::string& strLine, const TCliArgs& rArgs);
// The --raw option of the commands that list names.
const TCliOption& RawOption();
