// zelto get NAME [-o FILE]: an object's bytes as they lie on the card, into a PC file.

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <iostream>

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliFiles.h"
#include "cli/CliObjects.h"
#include "core/card/ObjectKindTable.h"
#include "core/card/ZeltoObjects.h"
#include "core/pcfiles/OutputFile.h"
#include "core/common/TextCompare.h"
#include "core/formats/UEF.h"
#include "core/view/DamageText.h"

namespace {

// The file name the window's save proposes and its drag gives: the object's name with
// its kind's extension (a tape's depending on whether its bytes are a UEF file).
std::string DefaultFileName(TZelto& rZelto, const TRZelto_CatalogueEntry& rEntry) {
  const zelto::TRObjectKind& rKind = zelto::FindObjectKind(rEntry);
  // Stays false for a kind that does not depend on it, for an object too short to hold the
  // signature and for a failed read; SaveChoice then picks the extension for a file that is not
  // UEF.
  bool lUEF = false;
  if (zelto::SaveAsDependsOnUEF(rKind)) {
    char aSignature[sizeof kUEFSignature] = {};
    if (rZelto.intReadableBytes(rEntry) >= sizeof aSignature &&
        rZelto.ReadMMC(aSignature, rEntry.intMMCAddress, sizeof aSignature)) {
      // The search for the zero byte ends at the end of the array, so the text stays inside the
      // buffer even when the card's bytes contain no zero.
      const std::string_view strText(aSignature, std::find(aSignature, std::end(aSignature), '\0') - aSignature);
      lUEF = zelto::SameText(strText, kUEFSignature);
    }
  }
  const std::string strName = SafeFileName(zelto::EntryName(rEntry));
  const std::string strDotted = "." + zelto::SaveChoice(rKind, lUEF).strExtension;
  // A name that already ends in the extension is kept: "GAME.ssd" has 8 characters against 4, its
  // last four match, and it does not become "GAME.ssd.ssd". The size test must come first, since
  // the subtraction would wrap round for a shorter name.
  const bool lHasIt = strName.size() >= strDotted.size() &&
                      zelto::SameText(std::string_view(strName).substr(strName.size() - strDotted.size()), strDotted);
  return lHasIt ? strName : strName + strDotted;
}

// Resolves the name to one entry, settles the output path, then streams the object to standard
// output or to a file. In both cases success needs a complete read and a sound output, and the
// damage warning comes last without changing the exit code.
int RunGet(TCliContext& rContext, const TCliArgs& rArgs) {
  TRTypeFilter rFilter;
  if (!TypeFilterFromArgs(rArgs, "get", rFilter)) return kExitUsage;
  TZelto* pZelto = rContext.OpenCard(TCardNeed::Catalogue, TCardAccess::Read);
  if (!pZelto) return kExitFailure;
  TUserMessages& rMessages = rContext.Messages();
  const PRZelto_CatalogueEntry pEntry = FindSingleObject(*pZelto, rArgs.aPositional()[0], rFilter, rMessages);
  if (!pEntry) return kExitFailure;
  const TRZelto_CatalogueEntry rEntry = *pEntry;

  // The argument of value_or is evaluated even when --output is given, so DefaultFileName runs
  // each time and may read a signature from the card.
  const std::string strPath = rArgs.Value("--output").value_or(DefaultFileName(*pZelto, rEntry));
  // "-" is taken before the path checks, so neither they nor --force apply to standard output.
  if (strPath == "-") {
    TNoProgress rNoProgress;
    // The bytes are passed on piece by piece as they are read. The callback returns the stream's
    // state, so a failed write is reported to ReadObject.
    const bool lDone = zelto::ReadObject(
                           *pZelto, rEntry,
                           [](const std::uint8_t* p, std::uint32_t n) {
                             return static_cast<bool>(
                                 std::cout.write(reinterpret_cast<const char*>(p), static_cast<std::streamsize>(n)));
                           },
                           rNoProgress, rMessages) == zelto::TObjectRead::Done;
    // Flushing first makes a late failure, such as a full disk behind a redirection, visible in
    // the stream state tested next.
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
  // Commit is skipped after an incomplete read, so a partly written output is not put in place as
  // the finished file.
  if (!lDone || !rFile.Commit(rMessages)) return kExitFailure;
  zelto::WarnIfSavedDamaged(*pZelto, *pEntry, rMessages);
  return kExitOK;
}

// RunGet uses aPositional()[0] directly and handles a single object, hence exactly one argument.
const TCliCommandRegistration kGet({
    .strName = "get",
    .strArguments = "[--type TYPE] [-o FILE] [--force] NAME",
    .strSummary = "save an object to a PC file",
    .strDescription = "Save the bytes of the object NAME, as they lie on the card, to a file. The\n"
                      "file is named as the window's save names it, in the current folder: the\n"
                      "object's name (path separators and control characters become '_') with its\n"
                      "kind's extension (.ssd, .adfs, .uef or .bin); or FILE with -o. '-o -' writes\n"
                      "to standard output. An existing file is replaced only with --force.\n",
    .aOptions = {TypeOption(),
                 {"--output", "-o", "FILE", "the file to write ('-' for standard output)"},
                 {"--force", "-f", "", "replace an existing file"}},
    .intMinArgs = 1,
    .intMaxArgs = 1,
    .fnRun = RunGet,
});

}  // namespace
