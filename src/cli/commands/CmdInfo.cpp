// zelto info: sizes, counts by kind and the free-space map of the card.

#include <iostream>

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "core/view/CardInfoText.h"

namespace {

int RunInfo(TCliContext& rContext, const TCliArgs& rArgs) {
  if (rArgs.Has("--hex") && rArgs.Has("--dec")) return CliUsageError("info", "--hex and --dec exclude each other");
  TZelto* pZelto = rContext.OpenCard(TCardNeed::Device, TCardAccess::Read);
  if (!pZelto) return kExitFailure;
  bool lHex = rContext.Settings().lShowNumbersInHex();
  if (rArgs.Has("--hex")) lHex = true;
  if (rArgs.Has("--dec")) lHex = false;
  // A card used for years has tens of thousands of free-space lines.
  WriteCardInfo(std::cout, *pZelto, lHex, rContext.strThousandsSeparator());
  // The sizes of a card that could not be read or is damaged are shown, but it is no sound card.
  const bool lSound = !pZelto->lUnreadable() && !pZelto->lDamagedCatalogue() && !pZelto->lCardDamaged();
  return lSound ? kExitOK : kExitFailure;
}

const TCliCommandRegistration kInfo({
    .strName = "info",
    .strArguments = "[--hex|--dec]",
    .strSummary = "show the card's sizes, object counts and free-space map",
    .strDescription = "Show the sizes of the card, the number of objects of each kind and the\n"
                      "free-space map. A card without a Zelto catalogue shows its sizes only.\n"
                      "Numbers are hexadecimal or decimal as the settings say, unless --hex or\n"
                      "--dec is given.\n",
    .aOptions = {{"--hex", "", "", "sizes and addresses in hexadecimal"},
                 {"--dec", "", "", "sizes and addresses in decimal, with thousands separators"}},
    .intMinArgs = 0,
    .intMaxArgs = 0,
    .fnRun = RunInfo,
});

}  // namespace
