// zelto recover: the objects found by their header blocks, listed, written to a
// new card image, or made the card's catalogue.

#include <filesystem>
#include <iostream>

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliObjects.h"
#include "core/check/CardRecover.h"
#include "core/check/CatalogueArea.h"
#include "core/pcfiles/OutputFile.h"
#include "core/ui/Progress.h"

namespace {

int RunRecover(TCliContext& rContext, const TCliArgs& rArgs) {
  const std::optional<std::string> strTo = rArgs.Value("--to");
  const bool lInPlace = rArgs.Has("--in-place");
  if (strTo && lInPlace) return CliUsageError("recover", "--to and --in-place can't be used together.");
  if (rArgs.Has("--force") && !strTo) return CliUsageError("recover", "--force goes with --to.");
  TZelto* pZelto = rContext.OpenCard(TCardNeed::Mending, lInPlace ? TCardAccess::Write : TCardAccess::Read);
  if (!pZelto) return kExitFailure;
  // What would refuse the image is said before the card is scanned for minutes.
  if (const zelto::TROutputCheck rCheck =
          zelto::CheckOutputPath(strTo.value_or(""), rArgs.Has("--force"), pZelto->strDeviceName());
      strTo && rCheck.problem != zelto::TOutputProblem::None) {
    rContext.Messages().Error(rCheck.strText +
                              (rCheck.problem == zelto::TOutputProblem::Exists ? " Use --force to replace it." : ""));
    return kExitFailure;
  }
  TRRecovered rRecovered;
  TProgress& rProgress = rContext.Progress();
  rProgress.Start("Looking for objects on the card...", true, true);
  const TRecoverEnd rScan = ScanForObjects(*pZelto, rRecovered, rProgress);
  rProgress.Finish();
  if (rScan == TRecoverEnd::Cancelled) rContext.Messages().Information("Recovery cancelled: nothing was written.");
  if (rScan != TRecoverEnd::Done) return kExitFailure;
  for (const TRZelto_CatalogueEntry& r : rRecovered.aEntries) std::cout << ShownLine(CatalogueLine(r), rArgs) << "\n";
  for (const TRCheckFinding& r : rRecovered.aLeftOut) std::cout << ShownLine("note: " + r.strMessage, rArgs) << "\n";
  const std::size_t n = rRecovered.aEntries.size();
  std::cout << n << (n == 1 ? " object found.\n" : " objects found.\n");
  if (strTo) {
    rProgress.Start("Writing the recovered card image...", true, true);
    const TRecoverEnd rWrite =
        WriteRecoveredImage(*pZelto, rRecovered, *strTo, rArgs.Has("--force"), rProgress, rContext.Messages());
    rProgress.Finish();
    if (rWrite == TRecoverEnd::Cancelled)
      rContext.Messages().Information("Recovery cancelled: the card image '" + *strTo + "' was not written.");
    if (rWrite != TRecoverEnd::Done) return kExitFailure;
    rContext.Messages().Information("The recovered card image was written to '" + *strTo + "'.");
  } else if (lInPlace) {
    std::error_code ec;
    if (!RecoverInPlace(*pZelto, rRecovered, zelto::FreeBackupPath(std::filesystem::current_path(ec)),
                        rContext.Messages()))
      return kExitFailure;
    rContext.Messages().Information("The recovered catalogue was written to the card.");
  }
  return kExitOK;
}

const TCliCommandRegistration kRecover({
    .strName = "recover",
    .strArguments = "[--to NEW.img [--force] | --in-place [--yes]]",
    .strSummary = "find the objects by their header blocks",
    .strDescription = "Scan the card for object header blocks that point back at themselves and\n"
                      "build a catalogue of them; where two overlap, the one written later is kept\n"
                      "and the other listed as left out. Lists what it found, like ls. --to writes\n"
                      "a new card image with that catalogue and copies of the objects (an existing\n"
                      "file only with --force). --in-place writes the catalogue to the card itself,\n"
                      "after a question (--yes answers) and after saving the card's first bytes to\n"
                      "zelto-catalogue-backup.bin in the current folder; no object's data changes.\n",
    .aOptions = {{"--to", "", "NEW.img", "write a new card image"},
                 {"--in-place", "", "", "write the catalogue to the card"},
                 {"--force", "-f", "", "replace an existing image file"},
                 RawOption()},
    .intMinArgs = 0,
    .intMaxArgs = 0,
    .fnRun = RunRecover,
});

}  // namespace
