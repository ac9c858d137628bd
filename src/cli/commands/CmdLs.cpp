// zelto ls: the catalogue, one line per entry.

#include <iostream>

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliObjects.h"
#include "core/view/DamageText.h"

namespace {

// Prints the catalogue to standard output without changing the card, which is opened for reading
// only. RunLs, registered through kLs, builds the type filter first, so a bad --type ends the
// command before the card is opened.
int RunLs(TCliContext& rContext, const TCliArgs& rArgs) {
  TRTypeFilter rFilter;
  if (!TypeFilterFromArgs(rArgs, "ls", rFilter)) return kExitUsage;
  TZelto* pZelto = rContext.OpenCard(TCardNeed::Catalogue, TCardAccess::Read);
  if (!pZelto) return kExitFailure;
  // Lines keep the order of aCatalogue. The damage mark is joined on before ShownLine, so entry
  // and mark are made printable together.
  for (const PRZelto_CatalogueEntry p : pZelto->aCatalogue())
    if (MatchesType(*p, rFilter))
      std::cout << ShownLine(CatalogueLine(*p) + zelto::EntryDamageMark(*pZelto, *p), rArgs) << "\n";
  return kExitOK;
}

const TCliCommandRegistration kLs({
    .strName = "ls",
    .strArguments = "[--type TYPE] [--raw]",
    .strSummary = "list the catalogue",
    .strDescription = "List every catalogue entry in catalogue order, deleted objects included, one\n"
                      "line each: main type, subtype, size and card address (hexadecimal), name.\n"
                      "A damaged entry's line ends in \"  [damaged: WHAT]\". Control characters in\n"
                      "names are shown as '?', or as \\xNN with --raw.\n",
    .aOptions = {TypeOption(), RawOption()},
    .intMinArgs = 0,
    .intMaxArgs = 0,
    .fnRun = RunLs,
});

}  // namespace
