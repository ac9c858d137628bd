// zelto purge: every deleted object leaves the catalogue and frees its space.

#include <vector>

#include "cli/CliCommand.h"
#include "cli/CliContext.h"

namespace {

int RunPurge(TCliContext& rContext, const TCliArgs&) {
  TZelto* pZelto = rContext.OpenCard(TCardNeed::Catalogue, TCardAccess::Write);
  if (!pZelto) return kExitFailure;
  std::vector<PRZelto_CatalogueEntry> aDeleted;
  for (const PRZelto_CatalogueEntry p : pZelto->aCatalogue())
    if (p->intObjectMaintype == zelto::kTypeDeleted) aDeleted.push_back(p);
  for (const PRZelto_CatalogueEntry p : aDeleted) pZelto->DeleteCatEntry(p);
  return rContext.FlushCard() ? kExitOK : kExitFailure;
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
