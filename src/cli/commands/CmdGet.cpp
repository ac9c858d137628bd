// zelto get NAME [-o FILE]: an object's bytes as they lie on the card, into a PC file.

#include <iostream>

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliFiles.h"
#include "cli/CliObjects.h"
#include "core/card/ZeltoObjects.h"
#include "core/pcfiles/OutputFile.h"
#include "core/view/DamageText.h"

namespace {

int RunGet(TCliContext& rContext, const TCliArgs& rArgs) {
  TRTypeFilter rFilter;
  if (!TypeFilterFromArgs(rArgs, "get", rFilter)) return kExitUsage;
  TZelto* pZelto = rContext.OpenCard(TCardNeed::Catalogue, TCardAccess::Read);
  if (!pZelto) return kExitFailure;
  TUserMessages& rMessages = rContext.Messages();
  const PRZelto_CatalogueEntry pEntry = FindSingleObject(*pZelto, rArgs.aPositional()[0], rFilter, rMessages);
  if (!pEntry) return kExitFailure;
  const TRZelto_CatalogueEntry rEntry = *pEntry;

  const std::string strPath = rArgs.Value("--output").value_or(SafeFileName(zelto::EntryName(rEntry)));
  if (strPath == "-") {
    TNoProgress rNoProgress;
    const bool lDone = zelto::ReadObject(
                           *pZelto, rEntry,
                           [](const std::uint8_t* p, std::uint32_t n) {
                             return static_cast<bool>(
                                 std::cout.write(reinterpret_cast<const char*>(p), static_cast<std::streamsize>(n)));
                           },
                           rNoProgress, rMessages) == zelto::TObjectRead::Done;
    std::cout.flush();
    if (!lDone || !std::cout) return kExitFailure;
    zelto::WarnIfSavedDamaged(*pZelto, *pEntry, rMessages);
    return kExitOK;
  }
  const bool lReplace = rArgs.Has("--force");
  // Checked before the card is read: the card itself, a link or a device is never the output.
  if (const zelto::TROutputCheck rCheck = zelto::CheckOutputPath(strPath, lReplace, pZelto->strDeviceName());
      rCheck.problem != zelto::TOutputProblem::None) {
    rMessages.Error(rCheck.strText +
                    (rCheck.problem == zelto::TOutputProblem::Exists ? " Use --force to replace it." : ""));
    return kExitFailure;
  }
  zelto::TOutputFile rFile;
  if (!rFile.Create(strPath, lReplace, pZelto->strDeviceName(), rMessages)) return kExitFailure;
  TNoProgress rNoProgress;
  const bool lDone =
      zelto::ReadObject(
          *pZelto, rEntry, [&](const std::uint8_t* p, std::uint32_t n) { return rFile.Write(p, n, rMessages); },
          rNoProgress, rMessages) == zelto::TObjectRead::Done;
  if (!lDone || !rFile.Commit(rMessages)) return kExitFailure;
  zelto::WarnIfSavedDamaged(*pZelto, *pEntry, rMessages);
  return kExitOK;
}

const TCliCommandRegistration kGet({
    .strName = "get",
    .strArguments = "[--type TYPE] [-o FILE] [--force] NAME",
    .strSummary = "save an object to a PC file",
    .strDescription = "Save the bytes of the object NAME, as they lie on the card, to a file. The\n"
                      "file is named after the object in the current folder (path separators and\n"
                      "control characters become '_'), or FILE with -o; '-o -' writes to standard\n"
                      "output. An existing file is replaced only with --force.\n",
    .aOptions = {TypeOption(),
                 {"--output", "-o", "FILE", "the file to write ('-' for standard output)"},
                 {"--force", "-f", "", "replace an existing file"}},
    .intMinArgs = 1,
    .intMaxArgs = 1,
    .fnRun = RunGet,
});

}  // namespace
