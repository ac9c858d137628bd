// zelto del OBJECT[:SIDE] FILE...: files out of a disc side or tape.

#include <iostream>

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliObjectFiles.h"

namespace {

// Deletes the named files from a disc side or a tape image. OpenObjectFiles finds the object and
// opens the card for writing, Delete gets all the names in one call, and the count is printed only
// once the card has been flushed as well.
int RunDel(TCliContext& rContext, const TCliArgs& rArgs) {
  TROpenedObject rOpened = OpenObjectFiles(rContext, rArgs, "del", TCardAccess::Write);
  if (!rOpened.pZelto) return rOpened.intExit;
  const TRObjectSide& r = rOpened.rObject;
  // The first argument is OBJECT[:SIDE], so the file names start at the second; intMinArgs of 2
  // ensures there is at least one.
  const std::vector<std::string> aNames(rArgs.aPositional().begin() + 1, rArgs.aPositional().end());
  if (!rOpened.objFiles->Delete(r.pEntry, r.strSide, aNames) || !rContext.FlushCard()) return kExitFailure;
  std::cout << aNames.size() << (aNames.size() == 1 ? " file" : " files") << " deleted from "
            << zelto::WhereText(*r.pEntry, r.strSide) << ".\n";
  return kExitOK;
}

const TCliCommandRegistration kDel({
    .strName = "del",
    .strArguments = "[--type TYPE] OBJECT[:SIDE] FILE...",
    .strSummary = "delete files inside a DFS disc side or a tape",
    .strDescription = "Delete the files FILE... of a DFS disc image's side or of a tape image. A\n"
                      "locked file is not deleted. Nothing changes unless every FILE can go.\n",
    .aOptions = {TypeOption()},
    .intMinArgs = 2,
    .intMaxArgs = kAnyNumberOfArgs,
    .fnRun = RunDel,
});

}  // namespace
