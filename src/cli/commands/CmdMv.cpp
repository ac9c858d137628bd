// zelto mv NAME NEWNAME: rename an object.

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliObjects.h"
#include "core/card/ObjectName.h"
#include "core/common/TextCompare.h"

namespace {

// Renames one object in the catalogue. RunMv checks the new name by itself, then opens the card
// for writing, finds the object and compares the new name with the other entries. Only then is the
// entry replaced and the card flushed, so a refusal at any check leaves the catalogue as it was.
int RunMv(TCliContext& rContext, const TCliArgs& rArgs) {
  TRTypeFilter rFilter;
  if (!TypeFilterFromArgs(rArgs, "mv", rFilter)) return kExitUsage;
  const std::string& strNewName = rArgs.aPositional()[1];
  TUserMessages& rMessages = rContext.Messages();
  // size() counts bytes; a name of exactly kMaxNameLength bytes still passes.
  if (strNewName.size() > zelto::kMaxNameLength) {
    rMessages.Error("The name you entered is too long (only " + std::to_string(zelto::kMaxNameLength) +
                    " characters allowed)");
    return kExitFailure;
  }
  // A typed name holds printable characters only, as in the add dialog.
  if (const std::string strProblem = zelto::TypedNameProblem(strNewName); !strProblem.empty()) {
    rMessages.Error(strProblem);
    return kExitFailure;
  }
  TZelto* pZelto = rContext.OpenCard(TCardNeed::Catalogue, TCardAccess::Write);
  if (!pZelto) return kExitFailure;
  const PRZelto_CatalogueEntry pEntry = FindSingleObject(*pZelto, rArgs.aPositional()[0], rFilter, rMessages);
  if (!pEntry) return kExitFailure;
  // A second object of the same kind and name could no longer be told apart.
  for (const PRZelto_CatalogueEntry p : pZelto->aCatalogue()) {
    // The object itself is skipped, so a new name that SameText takes for its present one is no
    // clash. Only the main type is compared: a different subtype does not make a name free.
    if (p != pEntry && p->intObjectMaintype == pEntry->intObjectMaintype &&
        zelto::SameText(zelto::EntryName(*p), strNewName)) {
      rMessages.Error("An object of the same kind is named '" + zelto::EntryName(*p) + "' already.");
      return kExitFailure;
    }
  }
  // The new name goes into a copy, because UpdateCatEntry takes the present entry and its
  // replacement side by side.
  TRZelto_CatalogueEntry rRenamed = *pEntry;
  zelto::SetEntryName(rRenamed, strNewName);
  if (!pZelto->UpdateCatEntry(pEntry, &rRenamed)) return kExitFailure;
  return rContext.FlushCard() ? kExitOK : kExitFailure;
}

const TCliCommandRegistration kMv({
    .strName = "mv",
    .strArguments = "[--type TYPE] NAME NEWNAME",
    .strSummary = "rename an object",
    .strDescription = "Give the object NAME the name NEWNAME (at most 48 characters). Dots in the\n"
                      "name form the explorer's name groups. Refused when another object of the\n"
                      "same kind has that name already.\n",
    .aOptions = {TypeOption()},
    .intMinArgs = 2,
    .intMaxArgs = 2,
    .fnRun = RunMv,
});

}  // namespace
