// zelto squash NAME... and zelto expand NAME...: DFS disc images on the card
// converted to their squashed or their full form.

#include <algorithm>
#include <iostream>
#include <vector>

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliObjects.h"
#include "core/commands/SquashExpand.h"

namespace {

int RunConversion(TCliContext& rContext, const TCliArgs& rArgs, TDiscConversion conversion) {
  TZelto* pZelto = rContext.OpenCard(TCardNeed::Catalogue, TCardAccess::Write);
  if (!pZelto) return kExitFailure;
  TUserMessages& rMessages = rContext.Messages();
  // Every name is checked before anything changes.
  const TRTypeFilter rDiscs{zelto::kTypeImage, zelto::kImageDFS};
  std::vector<PRZelto_CatalogueEntry> aSelection;
  bool lAllFound = true;
  for (const std::string& strName : rArgs.aPositional()) {
    if (FindObjects(*pZelto, strName, rDiscs).empty() && !FindObjects(*pZelto, strName, TRTypeFilter{}).empty()) {
      rMessages.Error("The object '" + strName + "' is not a DFS disc image.");
      lAllFound = false;
      continue;
    }
    const PRZelto_CatalogueEntry p = FindSingleObject(*pZelto, strName, rDiscs, rMessages);
    if (!p) {
      lAllFound = false;
    } else if (std::find(aSelection.begin(), aSelection.end(), p) == aSelection.end()) {
      aSelection.push_back(p);
    }
  }
  if (!lAllFound) return kExitFailure;

  const TRDiscConversionRun rRun = ConvertDiscObjects(*pZelto, aSelection, conversion, rContext.Progress(), rMessages);
  for (std::size_t i = 0; i < aSelection.size(); ++i) {
    switch (rRun.aOutcomes[i]) {
      case TDiscConversionOutcome::Converted:
        std::cout << CatalogueLine(*aSelection[i]) << "\n";
        break;
      case TDiscConversionOutcome::NotADFSSide:
        rMessages.Error("The object '" + zelto::EntryName(*aSelection[i]) +
                        "' holds no readable DFS catalogue and was left as it is.");
        break;
      default:  // reported already, or not reached after Cancel
        break;
    }
  }
  std::cout << std::flush;
  const bool lAllConverted = rRun.intConverted == aSelection.size();
  // What was converted reaches the card even when a later object failed.
  return rContext.FlushCard() && lAllConverted ? kExitOK : kExitFailure;
}

const TCliCommandRegistration kSquash({
    .strName = "squash",
    .strArguments = "NAME...",
    .strSummary = "squash DFS disc images to their last used sector",
    .strDescription = "Squash the DFS disc images NAME...: each is cut after its last used sector and\n"
                      "written to a new place on the card, which frees the rest of its space. An image\n"
                      "of more than one side has each side cut after its own last used sector. One\n"
                      "line is printed for each image squashed, as 'zelto ls' prints it; an image that\n"
                      "was squashed already is named. Data behind an image's last side is never cut:\n"
                      "such an image is left as it is. Nothing changes unless every NAME names exactly\n"
                      "one DFS disc image.\n",
    .aOptions = {},
    .intMinArgs = 1,
    .intMaxArgs = kAnyNumberOfArgs,
    .fnRun = [](TCliContext& rContext,
                const TCliArgs& rArgs) { return RunConversion(rContext, rArgs, TDiscConversion::Squash); },
});

const TCliCommandRegistration kExpand({
    .strName = "expand",
    .strArguments = "NAME...",
    .strSummary = "expand DFS disc images to full 80-track sides",
    .strDescription = "Expand the DFS disc images NAME...: each is padded with zero bytes to a full\n"
                      "80-track side (800 sectors) and written to a new place on the card; each side\n"
                      "of an image of more than one side is padded so. One line is printed for each\n"
                      "image expanded, as 'zelto ls' prints it; an image that was expanded already is\n"
                      "named. Nothing changes unless every NAME names exactly one DFS disc image.\n",
    .aOptions = {},
    .intMinArgs = 1,
    .intMaxArgs = kAnyNumberOfArgs,
    .fnRun = [](TCliContext& rContext,
                const TCliArgs& rArgs) { return RunConversion(rContext, rArgs, TDiscConversion::Expand); },
});

}  // namespace
