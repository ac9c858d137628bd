// zelto find PATTERN: every file on the card whose name matches.

#include <iostream>

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliObjects.h"
#include "core/common/HexText.h"
#include "core/files/FileIndex.h"

namespace {

// Searches the files inside the card's discs and tapes by name pattern. One Refresh reads the
// catalogues into an index, and each pattern is then looked up there, so further patterns cost no
// further Refresh. Matches are printed pattern by pattern.
int RunFind(TCliContext& rContext, const TCliArgs& rArgs) {
  TZelto* pZelto = rContext.OpenCard(TCardNeed::Catalogue, TCardAccess::Read);
  if (!pZelto) return kExitFailure;
  zelto::TFileIndex objIndex;
  rContext.Progress().Start("Reading the catalogues of the discs and tapes", true, true);
  const bool lDone = objIndex.Refresh(*pZelto, rContext.Progress());
  rContext.Progress().Finish();
  // If the index was not completed, nothing is searched, so a partial result is not taken for the
  // whole card.
  if (!lDone) return kExitFailure;
  std::size_t intFound = 0;
  // Patterns are handled independently: a file that matches two of them is printed twice and
  // counted twice.
  for (const std::string& strPattern : rArgs.aPositional())
    for (const zelto::TRFoundFile& r : objIndex.Find(*pZelto, strPattern)) {
      // The colon appears only with a side, so a tape's file shows the bare object name.
      const std::string strWhere = zelto::EntryName(*r.pEntry) + (r.strSide.empty() ? "" : ":" + r.strSide);
      std::cout << ShownLine(strWhere + " " + r.rFile.strName + " " + zelto::HexText(r.rFile.intLoad, 6) + " " +
                                 zelto::HexText(r.rFile.intExec, 6) + " " + zelto::HexText(r.rFile.intLength, 6),
                             rArgs)
                << "\n";
      ++intFound;
    }
  // One match for any of the patterns is enough for success; the command fails only when all of
  // them found nothing.
  if (intFound == 0) {
    rContext.Messages().Error("No file on the card matches.");
    return kExitFailure;
  }
  return kExitOK;
}

const TCliCommandRegistration kFind({
    .strName = "find",
    .strArguments = "[--raw] PATTERN...",
    .strSummary = "find files inside every disc and tape on the card",
    .strDescription = "Print 'OBJECT:SIDE FILE LOAD EXEC LENGTH' for every file of every DFS disc\n"
                      "side and tape on the card whose name matches PATTERN ('*' any characters, '#'\n"
                      "one, without regard to case; a tape's files have no SIDE). A PATTERN with a\n"
                      "'.' matches a disc file's D.NAME, one without matches the name in any\n"
                      "directory. Several patterns share one reading of the card.\n",
    .aOptions = {RawOption()},
    .intMinArgs = 1,
    .intMaxArgs = kAnyNumberOfArgs,
    .fnRun = RunFind,
});

}  // namespace
