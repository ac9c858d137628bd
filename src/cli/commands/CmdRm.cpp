// zelto rm NAME...: objects into "Deleted objects", or out of the catalogue for good.

#include <algorithm>
#include <vector>

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliObjects.h"
#include "core/card/ZeltoObjects.h"

namespace {

int RunRm(TCliContext& rContext, const TCliArgs& rArgs) {
  TRTypeFilter rFilter;
  if (!TypeFilterFromArgs(rArgs, "rm", rFilter)) return kExitUsage;
  TZelto* pZelto = rContext.OpenCard(TCardNeed::Catalogue, TCardAccess::Write);
  if (!pZelto) return kExitFailure;
  TUserMessages& rMessages = rContext.Messages();
  const bool lPermanent = rArgs.Has("--permanent") || !rContext.Settings().lUseDeletedObjects();

  // Every name is checked before anything changes.
  std::vector<PRZelto_CatalogueEntry> aEntries;
  bool lAllFound = true;
  for (const std::string& strName : rArgs.aPositional()) {
    const PRZelto_CatalogueEntry p = FindSingleObject(*pZelto, strName, rFilter, rMessages);
    if (!p) {
      lAllFound = false;
    } else if (!lPermanent && p->intObjectMaintype == zelto::kTypeDeleted) {
      rMessages.Error("The object '" + zelto::EntryName(*p) +
                      "' is deleted already. Use --permanent to remove it for good.");
      lAllFound = false;
    } else if (std::find(aEntries.begin(), aEntries.end(), p) == aEntries.end()) {
      aEntries.push_back(p);
    }
  }
  if (!lAllFound) return kExitFailure;

  bool lAllDone = true;
  for (const PRZelto_CatalogueEntry p : aEntries) {
    const std::string strName = zelto::EntryName(*p);
    if (!(lPermanent ? zelto::RemoveObject(*pZelto, p) : zelto::MoveObjectToDeleted(*pZelto, p))) {
      rMessages.Error("The object '" + strName + "' could not be deleted.");
      lAllDone = false;
    }
  }
  // What was done reaches the card even when a later object failed.
  return rContext.FlushCard() && lAllDone ? kExitOK : kExitFailure;
}

const TCliCommandRegistration kRm({
    .strName = "rm",
    .strArguments = "[--type TYPE] [--permanent] NAME...",
    .strSummary = "delete objects (into 'Deleted objects', or for good)",
    .strDescription = "Delete the objects NAME...: they become deleted objects, which keep their\n"
                      "space until 'zelto purge'. With --permanent, or when the settings do not use\n"
                      "'Deleted objects', they leave the catalogue at once and their space is free.\n"
                      "Nothing changes unless every NAME names exactly one object.\n",
    .aOptions = {TypeOption(), {"--permanent", "", "", "remove the objects from the catalogue for good"}},
    .intMinArgs = 1,
    .intMaxArgs = kAnyNumberOfArgs,
    .fnRun = RunRm,
});

}  // namespace
