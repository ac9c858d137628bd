// zelto restore [--format] INDEX: the objects of a backup written to the card again.

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliObjects.h"
#include "core/card/ObjectName.h"
#include "core/commands/Restore.h"

namespace {

int RunRestore(TCliContext& rContext, const TCliArgs& rArgs) {
  // A card without a Zelto catalogue can be restored to: it is formatted first.
  TZelto* pZelto = rContext.OpenCard(TCardNeed::Device, TCardAccess::Write);
  if (!pZelto) return kExitFailure;
  const TZeltoExplorerSettings& rSettings = rContext.Settings();
  TUserMessages& rMessages = rContext.Messages();
  TAddList aAddList;
  const TRRestoreReport rReport =
      RestoreZelto(*pZelto, rSettings, rArgs.aPositional()[0],
                   rArgs.Has("--format") ? TRestoreFormat::Always : TRestoreFormat::AsSettings, aAddList, rMessages,
                   rContext.Progress());
  // What was written reaches the card whatever happened after it, and what the card
  // holds of the backup is listed once it has.
  if (!rContext.FlushCard()) return kExitFailure;
  if (rReport.lFormatted) rContext.ForgetLoadErrors();
  for (const TRZelto_CatalogueEntry& r : rReport.aRestored) std::cout << zelto::PrintableText(CatalogueLine(r)) << "\n";
  return rReport.result == TRestoreResult::Done ? kExitOK : kExitFailure;
}

const TCliCommandRegistration kRestore({
    .strName = "restore",
    .strArguments = "[--format] INDEX",
    .strSummary = "write the objects of a backup to the card",
    .strDescription = "Restore the backup whose index file is INDEX: every object whose image file is\n"
                      "in the folder beside it is written to the card byte for byte, with its kind and\n"
                      "name, in a place the card chooses. One line is printed for each object written,\n"
                      "as 'zelto ls' prints it. With --format the card is formatted first without a\n"
                      "question; otherwise a card without a Zelto catalogue must be formatted (you are\n"
                      "asked), and the settings decide whether to offer a format. Whether an object of\n"
                      "the same kind and name is replaced follows the import settings. A backup that is\n"
                      "not whole (images missing, empty or cut, or an index that ends early) is said\n"
                      "to be so first; its other objects are restored, a format asks again (--yes\n"
                      "answers), and the command ends with the objects left out and exit status 1.\n",
    .aOptions = {{"--format", "", "", "format the card before writing, without asking"}},
    .intMinArgs = 1,
    .intMaxArgs = 1,
    .fnRun = RunRestore,
});

}  // namespace
