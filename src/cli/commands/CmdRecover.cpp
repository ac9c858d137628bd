// zelto recover: the objects found by their header blocks, listed, written to a
// new card image, or made the card's catalogue.

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliObjects.h"
#include "core/check/CardRecover.h"
#include "core/check/CatalogueArea.h"
#include "core/common/TextCompare.h"
#include "core/pcfiles/OutputFile.h"
#include "core/ui/Progress.h"

namespace {

// Leaves out the objects named by --exclude. False (reported) when a name matches none.
bool Exclude(TCliContext& rContext, TZelto& rZelto, TRRecovered& rRecovered, const std::vector<std::string>& aNames) {
  // One flag for each entry, at the same index. Entries are removed only after all names have been
  // looked up, so the indexes stay valid and an unknown name leaves rRecovered unchanged.
  std::vector<bool> aExclude(rRecovered.aEntries.size(), false);
  for (const std::string& strName : aNames) {
    bool lFound = false;
    for (std::size_t k = 0; k < rRecovered.aEntries.size(); ++k) {
      // The search goes on after a match: when two recovered objects share the name, both are left
      // out.
      if (zelto::SameText(zelto::EntryNameView(rRecovered.aEntries[k]), strName)) aExclude[k] = lFound = true;
    }
    if (!lFound) {
      rContext.Messages().Error("Error - No object named '" + strName + "' was found, so nothing was written.");
      return false;
    }
  }
  ExcludeEntries(rZelto, rRecovered, aExclude);
  return true;
}

// Lets go of the objects the catalogue does not list, after a question.
int Forget(TCliContext& rContext, TZelto& rZelto, const TRRecovered& rRecovered) {
  // Two sources are joined: what the scan found outside the catalogue, and the objects the card
  // already counts as lost. The card address tells whether an object is in both. With 100 and 200
  // from the scan and 200 and 300 from the card, aGone ends with 100, 200 and 300, so the question
  // names the right number.
  std::vector<TRZelto_CatalogueEntry> aGone = UnlistedObjects(rZelto, rRecovered);
  for (const TRZelto_CatalogueEntry& e : rZelto.aLostObjects()) {
    if (std::none_of(aGone.begin(), aGone.end(), [&](const auto& r) { return r.intMMCAddress == e.intMMCAddress; }))
      aGone.push_back(e);
  }
  // Nothing to do counts as success, and no question is asked.
  if (aGone.empty()) {
    std::cout << "Every object found is in the catalogue: nothing to let go.\n";
    return kExitOK;
  }
  const std::size_t n = aGone.size();
  if (rContext.Messages().AskCarefully(
          std::to_string(n) + (n == 1 ? " object that the catalogue does not list" : " objects that the catalogue does not list") +
          " will be let go: new objects may then be written over " + (n == 1 ? "it" : "them") +
          ". Let " + (n == 1 ? "it" : "them") + " go?") != TMsgAnswer::Yes)
    return kExitFailure;
  // The flush is tried only when the objects were let go, and the message waits for both.
  if (!rZelto.ForgetObjects(aGone) || !rContext.FlushCard()) return kExitFailure;
  rContext.Messages().Information(std::to_string(n) + (n == 1 ? " object was let go." : " objects were let go."));
  return kExitOK;
}

// Runs in stages: check the options, open the card, check the output path, scan, then act on the
// result. Without --to, --in-place or --forget it stops after listing what was found.
int RunRecover(TCliContext& rContext, const TCliArgs& rArgs) {
  const std::optional<std::string> strTo = rArgs.Value("--to");
  const bool lInPlace = rArgs.Has("--in-place");
  const bool lForget = rArgs.Has("--forget");
  // Each option given adds 1, so a sum above 1 means that at least two of the three were combined.
  if (int(bool(strTo)) + int(lInPlace) + int(lForget) > 1)
    return CliUsageError("recover", "--to, --in-place and --forget can't be used together.");
  if (rArgs.Has("--force") && !strTo) return CliUsageError("recover", "--force goes with --to.");
  if (lForget && rArgs.Has("--exclude")) return CliUsageError("recover", "--exclude goes with --to or --in-place.");
  // --to leaves the card itself alone and writes to another file, so read access is enough for it,
  // as for a plain listing.
  const bool lWrite = lInPlace || lForget;
  TZelto* pZelto = rContext.OpenCard(TCardNeed::Mending, lWrite ? TCardAccess::Write : TCardAccess::Read);
  if (!pZelto) return kExitFailure;
  // What the load said is wrong with the catalogue is what recovery is for: the
  // exit status follows what recovery does.
  rContext.ForgetLoadErrors();
  // What would refuse the image is said before the card is scanned for minutes.
  if (const zelto::TROutputCheck rCheck =
          zelto::CheckOutputPath(strTo.value_or(""), rArgs.Has("--force"), pZelto->strDeviceName());
      strTo && rCheck.problem != zelto::TOutputProblem::None) {
    // The hint is added only for an existing file, the one problem that --force is meant for. The
    // check's result counts only when --to was given.
    rContext.Messages().Error(rCheck.strText +
                              (rCheck.problem == zelto::TOutputProblem::Exists ? " Use --force to replace it." : ""));
    return kExitFailure;
  }
  TRRecovered rRecovered;
  TProgress& rProgress = rContext.Progress();
  rProgress.Start("Looking for objects on the card...", true, true);
  const TRecoverEnd rScan = ScanForObjects(*pZelto, rRecovered, rProgress);
  // Finished before the result is looked at, so the progress display ends after a cancelled or
  // failed scan too.
  rProgress.Finish();
  if (rScan == TRecoverEnd::Cancelled) rContext.Messages().Information("Recovery cancelled: nothing was written.");
  if (rScan != TRecoverEnd::Done) return kExitFailure;
  // Branches off before Exclude and the listing, so Forget compares the full result of the scan
  // with the catalogue.
  if (lForget) return Forget(rContext, *pZelto, rRecovered);
  // Done before the listing, so the lines and the count below show exactly the entries that --to
  // or --in-place goes on to write.
  if (!Exclude(rContext, *pZelto, rRecovered, rArgs.Values("--exclude"))) return kExitFailure;
  for (const TRZelto_CatalogueEntry& r : rRecovered.aEntries) std::cout << ShownLine(CatalogueLine(r), rArgs) << "\n";
  for (const TRCheckFinding& r : rRecovered.aLeftOut) std::cout << ShownLine("note: " + r.strMessage, rArgs) << "\n";
  // Counts the entries kept; the objects noted as left out are not part of it.
  const std::size_t n = rRecovered.aEntries.size();
  std::cout << n << (n == 1 ? " object found.\n" : " objects found.\n");
  if (strTo) {
    rProgress.Start("Writing the recovered card image...", true, true);
    const TRecoverEnd rWrite =
        WriteRecoveredImage(*pZelto, rRecovered, *strTo, rArgs.Has("--force"), rProgress, rContext.Messages());
    rProgress.Finish();
    // Only a cancelled run gets its message here; any other end but Done just gives the failure
    // status.
    if (rWrite == TRecoverEnd::Cancelled)
      rContext.Messages().Information("Recovery cancelled: the card image '" + *strTo + "' was not written.");
    if (rWrite != TRecoverEnd::Done) return kExitFailure;
    rContext.Messages().Information("The recovered card image was written to '" + *strTo + "'.");
  } else if (lInPlace) {
    // With an error code current_path reports a failure through ec instead of throwing.
    // FreeBackupPath turns the folder into the path that RecoverInPlace gets for its backup.
    std::error_code ec;
    if (!RecoverInPlace(*pZelto, rRecovered, zelto::FreeBackupPath(std::filesystem::current_path(ec)),
                        rContext.Messages()))
      return kExitFailure;
    rContext.Messages().Information("The recovered catalogue was written to the card.");
  }
  // Reached by a plain listing as well, so finding no objects at all is still a success there.
  return kExitOK;
}

// No positional arguments are taken: object names come in through --exclude, which may be repeated
// and is read with Values, not Value.
const TCliCommandRegistration kRecover({
    .strName = "recover",
    .strArguments = "[--exclude NAME]... [--to NEW.img [--force] | --in-place [--yes]] | --forget [--yes]",
    .strSummary = "find the objects by their header blocks",
    .strDescription = "Scan the card for object header blocks that point back at themselves and\n"
                      "build a catalogue of them; where two overlap, the one written later is kept\n"
                      "and the other listed as left out. An object that was in \"Deleted objects\"\n"
                      "comes back deleted; one removed for good is left out. Lists what it found,\n"
                      "like ls. --exclude NAME leaves an object out (repeat it for more). --to writes\n"
                      "a new card image with that catalogue and copies of the objects (an existing\n"
                      "file only with --force). --in-place writes the catalogue to the card itself,\n"
                      "after a question (--yes answers) and after saving the card's first bytes to\n"
                      "zelto-catalogue-backup.bin in the current folder; no object's data changes.\n"
                      "--forget lets go of the objects found that the catalogue does not list, after\n"
                      "a question: a card that holds such objects is not written until they are\n"
                      "recovered or let go.\n",
    .aOptions = {{"--to", "", "NEW.img", "write a new card image"},
                 {"--in-place", "", "", "write the catalogue to the card"},
                 {"--force", "-f", "", "replace an existing image file"},
                 {"--exclude", "", "NAME", "leave the object NAME out"},
                 {"--forget", "", "", "let go of the objects the catalogue does not list"},
                 RawOption()},
    .intMinArgs = 0,
    .intMaxArgs = 0,
    .fnRun = RunRecover,
});

}  // namespace
