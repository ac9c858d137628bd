// zelto purge: every deleted object leaves the catalogue and frees its space.

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "core/card/ZeltoObjects.h"

namespace {

int RunPurge(TCliContext& rContext, const TCliArgs&) {
  TZelto* pZelto = rContext.OpenCard(TCardNeed::Catalogue, TCardAccess::Write);
  if (!pZelto) return kExitFailure;
  const bool lAllRemoved = zelto::RemoveDeletedObjects(*pZelto);
  // What was removed reaches the card even when a later object could not be.
  return rContext.FlushCard() && lAllRemoved ? kExitOK : kExitFailure;
}

const TCliCommandRegistration kPurge({
    .strName = "purge",
    .strArguments = "",
    .strSummary = "remove every deleted object for good",
    .strDescription = "Remove every deleted object from the catalogue; its space becomes free.\n",
    .aOptions = {},
    .intMinArgs = 0,
    .intMaxArgs = 0,
    .fnRun = RunPurge,
});

}  // namespace
