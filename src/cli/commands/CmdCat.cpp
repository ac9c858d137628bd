// zelto cat NAME: the catalogue of a DFS disc (each side) or of a tape.

#include <iostream>
#include <vector>

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliObjects.h"
#include "core/card/ObjectName.h"
#include "core/card/ZeltoObjects.h"
#include "core/formats/AcornDFS.h"
#include "core/formats/UEF.h"
#include "core/view/CatalogueText.h"
#include "core/view/TapeCatalogueRead.h"

namespace {

// Finds one object on the card by name and prints the catalogue it holds to standard output.
// RunCat opens the card for reading, picks the single matching entry and branches on its kind: a
// DFS image is read into memory and split into sides, a tape image is read into a TUEF. Both
// branches end as lines of text that pass through ShownLine with the command's arguments. Errors
// and warnings go to the context's messages instead, apart from the listing.
void PrintLines(const std::vector<std::string>& aLines, const TCliArgs& rArgs) {
  for (const std::string& strLine : aLines) std::cout << ShownLine(strLine, rArgs) << "\n";
}

// The sides as the details pane reads them from the card, one after the other.
int ShowDisc(TZelto& rZelto, const TRZelto_CatalogueEntry& rEntry, const TCliArgs& rArgs, TUserMessages& rMessages) {
  std::vector<std::uint8_t> aObject;
  if (!zelto::ReadObjectWhole(rZelto, rEntry, TAcornDFSDiscObject::kObjectSidesBytes, aObject, rMessages))
    return kExitFailure;
  TAcornDFSDiscObject objDisc;
  objDisc.AddObjectSides(aObject, rEntry.intSizeInBytes);
  // An entry of a DFS kind can still yield no side. That is reported as an error, so the user does
  // not get an empty listing with a successful exit.
  if (objDisc.aDiscSides().empty()) {
    rMessages.Error("The object '" + zelto::PrintableText(zelto::EntryName(rEntry)) +
                    "' holds no readable DFS catalogue.");
    return kExitFailure;
  }
  for (std::size_t i = 0; i < objDisc.aDiscSides().size(); ++i) {
    // The empty line goes before each side except the first: one side prints none, two sides print
    // exactly one between them.
    if (i > 0) std::cout << "\n";
    std::cout << ShownLine(zelto::DFSSideCaption(i, objDisc.aDiscSides()[i]), rArgs) << "\n";
    PrintLines(zelto::ShowDFSSideCatalogue(objDisc.aDiscSides()[i]), rArgs);
  }
  return kExitOK;
}

int ShowTape(TZelto& rZelto, const TRZelto_CatalogueEntry& rEntry, const TCliArgs& rArgs, TUserMessages& rMessages) {
  TUEF objTape;
  if (!zelto::ReadTapeCatalogue(rZelto, rEntry, objTape, rMessages)) return kExitFailure;
  PrintLines(zelto::ShowTapeCatalogue(objTape), rArgs);
  // The notes follow the complete listing and are warnings only: a tape with notes still ends in
  // kExitOK.
  for (const std::string& strNote : objTape.aNotes()) rMessages.Warning(strNote);
  return kExitOK;
}

int RunCat(TCliContext& rContext, const TCliArgs& rArgs) {
  TRTypeFilter rFilter;
  if (!TypeFilterFromArgs(rArgs, "cat", rFilter)) return kExitUsage;
  TZelto* pZelto = rContext.OpenCard(TCardNeed::Catalogue, TCardAccess::Read);
  if (!pZelto) return kExitFailure;
  TUserMessages& rMessages = rContext.Messages();
  const PRZelto_CatalogueEntry pEntry = FindSingleObject(*pZelto, rArgs.aPositional()[0], rFilter, rMessages);
  if (!pEntry) return kExitFailure;
  // -1 marks an object that is neither disc nor tape. It is tested below and not returned, which
  // works only as long as the exit codes of ShowDisc and ShowTape are not negative.
  const int intExit = zelto::IsDFSImage(*pEntry)    ? ShowDisc(*pZelto, *pEntry, rArgs, rMessages)
                      : zelto::IsTapeImage(*pEntry) ? ShowTape(*pZelto, *pEntry, rArgs, rMessages)
                                                    : -1;
  if (intExit < 0) {
    rMessages.Error("The object '" + zelto::PrintableText(zelto::EntryName(*pEntry)) +
                    "' has no catalogue: only DFS disc images and tape images have one. 'zelto hex' shows its bytes.");
    return kExitFailure;
  }
  return intExit;
}

// RunCat reads aPositional()[0] without a test of its own, so it depends on intMinArgs staying at
// least 1.
const TCliCommandRegistration kCat({
    .strName = "cat",
    .strArguments = "[--type TYPE] [--raw] NAME",
    .strSummary = "list the files of a DFS disc image or a tape image",
    .strDescription = "List the catalogue of the object NAME. For a DFS disc image, each side it holds:\n"
                      "a line ':' + drive + '.' + title, then the side's catalogue, with an empty line\n"
                      "between sides. For a tape image, the files on the tape. Control characters\n"
                      "in names are shown as '?', or as \\xNN with --raw.\n",
    .aOptions = {TypeOption(), RawOption()},
    .intMinArgs = 1,
    .intMaxArgs = 1,
    .fnRun = RunCat,
});

}  // namespace
