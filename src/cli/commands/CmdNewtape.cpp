// zelto newtape NAME PCFILE...: a new tape object made of PC files.

#include <iostream>

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliObjectFiles.h"
#include "core/card/ObjectName.h"
#include "core/files/FilesFromPC.h"

namespace {

// Builds a tape object from files on the PC. RunNewtape reads the default addresses, opens the
// card for writing, has FilesFromPC load all the files and passes them to NewTape in one call.
// After the flush it lists the new tape again to report how many files it holds.
int RunNewtape(TCliContext& rContext, const TCliArgs& rArgs) {
  std::uint32_t intDefaultLoad = 0, intDefaultExec = 0;
  if (!AddressOptions(rArgs, "newtape", intDefaultLoad, intDefaultExec)) return kExitUsage;
  TZelto* pZelto = rContext.OpenCard(TCardNeed::Catalogue, TCardAccess::Write);
  if (!pZelto) return kExitFailure;
  TUserMessages& rMessages = rContext.Messages();
  // The first positional argument is the tape's name, so the files start at the second. The flag
  // true asks for tape files; the put command sets it from the kind of its target object.
  const auto aFiles = zelto::FilesFromPC({rArgs.aPositional().begin() + 1, rArgs.aPositional().end()}, true,
                                         intDefaultLoad, intDefaultExec, rMessages);
  // Comes before NewTape, so when the PC files can't be had no tape is begun.
  if (!aFiles) return kExitFailure;
  zelto::TObjectFiles objFiles(*pZelto, rMessages);
  const PRZelto_CatalogueEntry p = objFiles.NewTape(rArgs.aPositional()[0], *aFiles);
  if (!p || !rContext.FlushCard()) return kExitFailure;
  // Counted from the tape as it is now on the card.
  const auto aOnTape = objFiles.List(*p, "");
  // The tape has been flushed to the card by now: a failure here concerns the count only and does
  // not take the tape back.
  if (!aOnTape) return kExitFailure;
  std::cout << "The tape '" << zelto::PrintableText(zelto::EntryName(*p)) << "' holds " << aOnTape->size()
            << (aOnTape->size() == 1 ? " file" : " files") << ".\n";
  return kExitOK;
}

// At least two arguments, the name and one PC file; RunNewtape relies on this when it steps past
// the name.
const TCliCommandRegistration kNewtape({
    .strName = "newtape",
    .strArguments = "[--load ADDR] [--exec ADDR] NAME PCFILE...",
    .strSummary = "make a new tape image on the card from PC files",
    .strDescription = "Make the tape image NAME holding the files PCFILE... in the order given,\n"
                      "each in standard 256-byte blocks with their check values. A file's\n"
                      "PCFILE.inf, when there is one, gives its name, load and execution address\n"
                      "and lock; otherwise its PC name is cleaned to a tape name and the addresses\n"
                      "are those of --load and --exec (hex, 0 without them). An object named NAME\n"
                      "must not exist already.\n",
    .aOptions = {{"--load", "", "ADDR", "load address of files without a .inf (hex)"},
                 {"--exec", "", "ADDR", "execution address of files without a .inf (hex)"}},
    .intMinArgs = 2,
    .intMaxArgs = kAnyNumberOfArgs,
    .fnRun = RunNewtape,
});

}  // namespace
