// zelto hex NAME [--total N] [--row R]: the first bytes of an object as the hex view shows them.

#include <algorithm>
#include <charconv>
#include <iostream>
#include <optional>
#include <vector>

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliObjects.h"
#include "core/view/HexViewText.h"

namespace {

// The option's number, the setting when it is not given; false (usage message printed)
// when it is not a number within the range the settings dialog allows.
bool NumberOption(const TCliArgs& rArgs, const std::string& strOption, std::uint32_t intMin, std::uint32_t intMax,
                  std::uint32_t& intValue) {
  const std::optional<std::string> strText = rArgs.Value(strOption);
  if (!strText) return true;
  std::uint32_t intNumber = 0;
  const char* pEnd = strText->data() + strText->size();
  const auto [pStop, ec] = std::from_chars(strText->data(), pEnd, intNumber);
  if (ec != std::errc() || pStop != pEnd || strText->empty() || intNumber < intMin || intNumber > intMax) {
    CliUsageError("hex",
                  strOption + " takes a number from " + std::to_string(intMin) + " to " + std::to_string(intMax));
    return false;
  }
  intValue = intNumber;
  return true;
}

int RunHex(TCliContext& rContext, const TCliArgs& rArgs) {
  TRTypeFilter rFilter;
  if (!TypeFilterFromArgs(rArgs, "hex", rFilter)) return kExitUsage;
  std::uint32_t intTotal = 0, intRow = 0;
  std::uint32_t intOptionTotal = 0, intOptionRow = 0;
  if (!NumberOption(rArgs, "--total", zelto::kHexBytesTotalMin, zelto::kHexBytesTotalMax, intOptionTotal) ||
      !NumberOption(rArgs, "--row", zelto::kHexBytesPerRowMin, zelto::kHexBytesPerRowMax, intOptionRow))
    return kExitUsage;
  TZelto* pZelto = rContext.OpenCard(TCardNeed::Catalogue, TCardAccess::Read);
  if (!pZelto) return kExitFailure;
  intTotal = intOptionTotal ? intOptionTotal : rContext.Settings().intHexBytesTotal();
  intRow = intOptionRow ? intOptionRow : rContext.Settings().intHexBytesperrow();
  TUserMessages& rMessages = rContext.Messages();
  const PRZelto_CatalogueEntry pEntry = FindSingleObject(*pZelto, rArgs.aPositional()[0], rFilter, rMessages);
  if (!pEntry) return kExitFailure;

  // A damaged entry shows only what the card holds of it.
  std::vector<std::uint8_t> aBytes(
      std::min(zelto::HexViewByteCount(pEntry->intSizeInBytes, intTotal), pZelto->intReadableBytes(*pEntry)));
  const bool lReadOK = aBytes.empty() ||
                       pZelto->ReadMMC(aBytes.data(), pEntry->intMMCAddress, static_cast<std::uint32_t>(aBytes.size()));
  for (std::string strLine : zelto::ShowHexView(aBytes, lReadOK, pEntry->intSizeInBytes, intTotal, intRow)) {
    // The view's 8-bit characters are no text a UTF-8 terminal can show: they become dots.
    std::replace_if(
        strLine.begin(), strLine.end(), [](char c) { return static_cast<unsigned char>(c) > 126; }, '.');
    std::cout << strLine << "\n";
  }
  if (!lReadOK) rMessages.Error("Could not read from Zelto.");
  return lReadOK ? kExitOK : kExitFailure;
}

const TCliCommandRegistration kHex({
    .strName = "hex",
    .strArguments = "[--type TYPE] [--total N] [--row R] NAME",
    .strSummary = "show the first bytes of an object in hex",
    .strDescription = "Show the first bytes of the object NAME as offset, hex bytes and characters,\n"
                      "followed by -EOF- when the whole object was shown; characters outside\n"
                      "printable ASCII show as '.'. How many bytes, and how\n"
                      "many in a row, come from the settings unless --total or --row is given.\n",
    .aOptions = {TypeOption(),
                 {"--total", "", "N", "show at most N bytes (256 to 2048)"},
                 {"--row", "", "R", "R bytes in a row (4 to 32)"}},
    .intMinArgs = 1,
    .intMaxArgs = 1,
    .fnRun = RunHex,
});

}  // namespace
