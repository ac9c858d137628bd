// zelto add PATH...: files and folders analysed and written to the card as objects.

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliObjects.h"
#include "core/add/FileAnalysis.h"
#include "core/add/ImportObjects.h"
#include "core/add/PCFile.h"
#include "core/card/ObjectKindTable.h"
#include "core/card/ObjectName.h"

namespace {

// The kind that --type gives every object; false (usage message printed) when it names none.
bool KindFromArgs(const TCliArgs& rArgs, std::optional<TRTypeFilter>& rKind) {
  const std::optional<std::string> strType = rArgs.Value("--type");
  // rKind stays empty, and each object later keeps the kind its analysis gave it.
  if (!strType) return true;
  rKind = ParseTypeFilter(*strType);
  // The range is tested before the cast because a subtype of -1, meaning any, would turn into 255
  // and be looked up as a real code. A code counts as a ROM only when its table row names a ROM
  // family.
  const auto IsRomCode = [](int intCode) {
    return intCode >= 0 && intCode <= 255 &&
           !zelto::FindObjectKind(zelto::kTypeFilingSystem, static_cast<std::uint8_t>(intCode)).strRomFamily.empty();
  };
  // Narrower than the filter used for finding objects: an object to be written needs a definite
  // kind, so "fs" without a code is refused here although it is a valid filter. Text that did not
  // parse leaves rKind empty and ends in the same usage message.
  if (rKind && ((rKind->intMaintype == zelto::kTypeFilingSystem && IsRomCode(rKind->intSubtype)) ||
                rKind->intMaintype == zelto::kTypeTool || rKind->intMaintype == zelto::kTypeImage)) {
    return true;
  }
  CliUsageError("add",
                "unknown type '" + *strType + "' (fs:CODE with a ROM code 1-11 or 81-91, tool, dfs, adfs or tape)");
  return false;
}

// Gives an entry the kind chosen with --type, as choosing it in the add dialog does.
void SetKind(TRZelto_RawCatalogueEntry& rEntry, const TRTypeFilter& rKind) {
  TRZelto_CatalogueEntry& rCat = rEntry.rZeltoCatEntry;
  rCat.intObjectMaintype = static_cast<std::uint8_t>(rKind.intMaintype);
  // A kind that covers any subtype carries -1, which the cast would store as 255; 0 is written
  // instead.
  rCat.intObjectSubtype = static_cast<std::uint8_t>(std::max(rKind.intSubtype, 0));
  // The size depends on the kind, so the current squash state is applied again after the types
  // have changed. Where SetSquashed returns false, the size becomes the whole useable data length.
  if (!zelto::SetSquashed(rEntry, rEntry.lSquashed)) rCat.intSizeInBytes = rEntry.intUseableDataLength;
}

// Tape data that a protected loader may need and the card's tape blocks cannot hold.
std::string TapeLeftOutText(const TRZelto_RawCatalogueEntry& rEntry) {
  // Returns an empty text when nothing was left out, so the caller can append the result without a
  // test. For 3 chunks of 120 bytes in total it begins "; 3 chunks of non-standard tape data (120
  // bytes) were left out".
  if (rEntry.intTapeChunksLeftOut == 0) return "";
  const bool lOne = rEntry.intTapeChunksLeftOut == 1;
  return "; " + std::to_string(rEntry.intTapeChunksLeftOut) + (lOne ? " chunk" : " chunks") +
         " of non-standard tape data (" + std::to_string(rEntry.intTapeBytesLeftOut) + " bytes) " +
         (lOne ? "was" : "were") + " left out: a protected loader may not run from the card";
}

// The sector count written in place of a 0 that some disc-building tools leave.
std::string MendedCountText(const TRZelto_RawCatalogueEntry& rEntry) {
  // 0 means that no count was replaced, and then nothing is appended to the object's line.
  if (rEntry.intMendedSectorCount == 0) return "";
  return "; sector count 0 in its catalogue set to " + std::to_string(rEntry.intMendedSectorCount);
}

// What the file became on the card: its kind and, for a DFS disc, whether it was squashed.
std::string WrittenAsText(const TRZelto_RawCatalogueEntry& rEntry) {
  const TRZelto_CatalogueEntry& rCat = rEntry.rZeltoCatEntry;
  // Filing systems and tools are settled by the main type alone; everything else goes on to the
  // subtype below.
  switch (rCat.intObjectMaintype) {
    case zelto::kTypeFilingSystem:
      return "filing system ROM, written whole";
    case zelto::kTypeTool:
      return rEntry.lLooksLikeDisc ? "looks like a DFS disc, but bytes after its last used sector would be cut: "
                                     "added whole as a tool; --type dfs adds it as a disc"
                                   : "tool, written whole";
    default:
      break;
  }
  switch (rCat.intObjectSubtype) {
    case zelto::kImageDFS:
      // DiscForm tells how the image was stored, not what was asked for, so the printed line
      // reports the outcome. NotConverted leaves this switch and gets the plain "written whole"
      // text after it.
      switch (rEntry.DiscForm) {
        case TDiscForm::Squashed:
          return "DFS disc image, squashed";
        case TDiscForm::FullSide:
          return "DFS disc image, not squashed (a full side)";
        case TDiscForm::SidesKept:
          return "DFS disc image of more than one side, not squashed";
        case TDiscForm::SidesSquashed:
          return "DFS disc image of " + std::to_string(rEntry.intDiscSides) + " sides, squashed";
        case TDiscForm::FullSides:
          return "DFS disc image of " + std::to_string(rEntry.intDiscSides) + " sides, not squashed (full sides)";
        case TDiscForm::NoCatalogue:
          return "no DFS catalogue found, written whole";
        case TDiscForm::NotConverted:
          break;
      }
      return "DFS disc image, written whole";
    case zelto::kImageADFS:
      return "ADFS disc image, written whole";
    case zelto::kImageTape:
      return "tape image" + TapeLeftOutText(rEntry);
    default:
      return "disc image, written whole";
  }
}

std::string SkippedText(std::size_t intSkipped) {
  return intSkipped == 1 ? std::string("1 file was skipped.") : std::to_string(intSkipped) + " files were skipped.";
}

// Checks the arguments before opening the card, then collects the files, analyses them, settles
// kind, squashing and name, and hands the list to ImportObjects. Every refusal comes before that
// import, so a rejected command adds no objects. After it, objects that fail no longer stop the
// others from being saved and listed; they only change the exit code.
int RunAdd(TCliContext& rContext, const TCliArgs& rArgs) {
  if (rArgs.Has("--squash") && rArgs.Has("--expand"))
    return CliUsageError("add", "--squash and --expand exclude each other");
  std::optional<TRTypeFilter> rKind;
  if (!KindFromArgs(rArgs, rKind)) return kExitUsage;
  TUserMessages& rMessages = rContext.Messages();
  const std::optional<std::string> strName = rArgs.Value("--name");
  if (strName) {
    // TypedNameProblem returns an empty text for an acceptable name; otherwise its text is the
    // message shown.
    if (const std::string strProblem = zelto::TypedNameProblem(*strName); !strProblem.empty()) {
      rMessages.Error(strProblem);
      return kExitFailure;
    }
    // Measured on the name as typed, before the characters that names cannot hold are removed
    // further down.
    if (strName->size() > zelto::kMaxNameLength) {
      rMessages.Error("The name you entered is too long (only " + std::to_string(zelto::kMaxNameLength) +
                      " characters allowed)");
      return kExitFailure;
    }
  }
  // Every path must be there before anything is read or written.
  for (const std::string& strPath : rArgs.aPositional()) {
    // With an error code passed in, exists does not throw on a system error but returns false, so
    // a path that cannot be examined is reported as missing.
    std::error_code ec;
    if (!std::filesystem::exists(zelto::PathFromText(strPath), ec)) {
      rMessages.Error("There is no file or folder '" + strPath + "'.");
      return kExitFailure;
    }
  }

  TZelto* pZelto = rContext.OpenCard(TCardNeed::Catalogue, TCardAccess::Write);
  if (!pZelto) return kExitFailure;
  // A copy, so the options below hold for this run and do not alter the context's settings. They
  // can only switch a setting on; one that is already on cannot be turned off from the command
  // line.
  TZeltoExplorerSettings rSettings = rContext.Settings();
  if (rArgs.Has("--overwrite")) rSettings.lPropertyImportOverwrite = true;
  if (rArgs.Has("--ask")) rSettings.lPropertyImportAskBeforeOverwrite = true;
  if (rArgs.Has("--guess-distributor")) rSettings.lPropertyGuessDistributor = true;

  TAddList aAddList;
  std::size_t intSkipped = 0;  // files named and left out: not regular, unreadable, refused
  for (const std::string& strPath : rArgs.aPositional())
    zelto::AddPathToList(aAddList, strPath, rMessages, {}, &intSkipped);
  // Taken before the analysis, which can remove entries from the list. If 5 files were found and 4
  // remain, the difference of 1 is added to the skipped count.
  const std::size_t intFound = aAddList.size();
  zelto::AnalyzeFileList(aAddList, rSettings, rMessages, rContext.Progress());
  intSkipped += intFound - aAddList.size();
  // A single skipped file already rules out the success code, though the remaining files are still
  // added.
  bool lAllTaken = intSkipped == 0;
  if (aAddList.empty()) {
    rMessages.Error("Nothing to add.");
    return kExitFailure;
  }
  // Can only be tested now, because one folder PATH may yield many files and the analysis may drop
  // some. A folder that ends up with exactly one object may be named.
  if (strName && aAddList.size() != 1) {
    rMessages.Error("--name names one object, but there are " + std::to_string(aAddList.size()) + ".");
    return kExitFailure;
  }

  for (TRZelto_RawCatalogueEntry& rEntry : aAddList) {
    // The kind comes first because SetKind applies the entry's existing squash state again;
    // --squash or --expand then has the last word. With neither option, the state chosen by the
    // analysis stands.
    if (rKind) SetKind(rEntry, *rKind);
    if (rArgs.Has("--squash")) zelto::SetSquashed(rEntry, true);
    if (rArgs.Has("--expand")) zelto::SetSquashed(rEntry, false);
    // Cleaned as the add dialog's name box cleans it: object names hold no spaces.
    std::string strObjectName = strName ? *strName : zelto::EntryName(rEntry.rZeltoCatEntry);
    // Applies to names taken from titles and files as well as to --name, and it can remove every
    // character; the loop below catches a name left empty.
    std::erase_if(strObjectName, [](char c) { return !zelto::IsTypedNameCharacter(c); });
    zelto::SetEntryName(rEntry.rZeltoCatEntry, strObjectName);
  }
  // An object needs a name; the add dialog would ask for one.
  for (const TRZelto_RawCatalogueEntry& rEntry : aAddList) {
    // A separate pass before the import, so one object without a name stops the whole batch
    // instead of leaving it half written.
    if (zelto::EntryName(rEntry.rZeltoCatEntry).empty()) {
      rMessages.Error("The object from '" + rEntry.strFilePath + "' has no name. Give it one with --name.");
      return kExitFailure;
    }
  }

  const zelto::TImportResult rResult =
      zelto::ImportObjects(*pZelto, aAddList, rSettings, rMessages, rContext.Progress());
  // Declined counts as success, since leaving the object out was the user's own answer. Any other
  // status than these two makes the command fail, without hiding what the other objects achieved.
  for (const zelto::TImportStatus status : rResult.aStatus)
    lAllTaken = lAllTaken && (status == zelto::TImportStatus::Added || status == zelto::TImportStatus::Declined);
  // What was added reaches the card even when a later object failed; it is listed only
  // once the card has it.
  if (!rContext.FlushCard()) return kExitFailure;
  for (std::size_t i = 0; i < aAddList.size(); ++i) {
    // aStatus runs parallel to aAddList, so the list must not be reordered or shortened between
    // the import and this loop.
    if (rResult.aStatus[i] == zelto::TImportStatus::Added) {
      // The whole line is cleaned at once, which covers the PC path as well as the object name;
      // either may hold control characters.
      std::cout << zelto::PrintableText(CatalogueLine(aAddList[i].rZeltoCatEntry) + "  from " +
                                        aAddList[i].strFilePath + ": " + WrittenAsText(aAddList[i]) +
                                        MendedCountText(aAddList[i]))
                << "\n";
    }
  }
  if (intSkipped > 0) {
    // The last line counts the files left out, after the lines of what was added.
    std::cout << std::flush;
    rMessages.Error(SkippedText(intSkipped));
  }
  // Success means that no file was skipped and that each object was added or declined.
  return lAllTaken ? kExitOK : kExitFailure;
}

// RunAdd is reached through fnRun here. The long names in aOptions must match the strings it
// passes to Has and Value: a name that differs would not raise an error there but simply read as
// an option not given.
const TCliCommandRegistration kAdd({
    .strName = "add",
    .strArguments =
        "[--squash | --expand] [--overwrite] [--ask] [--guess-distributor] [--type TYPE] [--name NAME] PATH...",
    .strSummary = "add files and folders as objects",
    .strDescription = "Add the files PATH... as objects, and every file below a folder PATH (names that\n"
                      "begin with '.' left out). Each file is analysed: a DFS disc image (.ssd, or .dsd\n"
                      "stored side after side) is named after its title, a UEF tape image (gzip-compressed\n"
                      "or not) after its title and stored as its tape blocks; anything else becomes a tool\n"
                      "named after its file. A file is a DFS disc only when its catalogue is plausible,\n"
                      "and a .dsd file is de-interleaved only when it holds two sides. Once the card holds\n"
                      "them, one line is printed for each object added, as 'zelto ls' prints it, followed\n"
                      "by the file it came from and what the file became: its kind and, for a DFS disc,\n"
                      "whether it was squashed. The settings give the defaults of --overwrite, --ask and\n"
                      "--guess-distributor; a DFS disc is squashed when its file is not a whole number of\n"
                      "full sides, unless --squash or --expand says otherwise.\n",
    .aOptions = {{"--squash", "", "", "store every DFS disc squashed to its last used sector"},
                 {"--expand", "", "", "store every DFS disc expanded to a full 80-track side"},
                 {"--overwrite", "", "", "replace an object of the same kind and name"},
                 {"--ask", "", "", "with --overwrite (or its setting): ask before replacing"},
                 {"--guess-distributor", "", "", "put the folder's name in front of disc and tape names"},
                 {"--type", "-t", "TYPE", "the kind of every object: fs:CODE, tool, dfs, adfs or tape"},
                 {"--name", "", "NAME", "the name of the object (one object only)"}},
    .intMinArgs = 1,
    .intMaxArgs = kAnyNumberOfArgs,
    .fnRun = RunAdd,
});

}  // namespace
