// zelto list OBJECT[:SIDE] FILE: a BBC BASIC program as LIST shows it.

#include <iostream>

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliObjectFiles.h"
#include "core/formats/BBCBasic.h"
#include "core/view/HexViewText.h"

namespace {

// Prints one file held inside a disc or tape object. kList registers RunList as the command's
// handler; OpenObjectFiles finds the object and its side, Read fetches the file's bytes, and
// IsBBCBasic decides between a program listing and a hex dump.
int RunList(TCliContext& rContext, const TCliArgs& rArgs) {
  TROpenedObject rOpened = OpenObjectFiles(rContext, rArgs, "list", TCardAccess::Read);
  // Without a card there is no object to use, and intExit already holds the exit status for that
  // case.
  if (!rOpened.pZelto) return rOpened.intExit;
  const TRObjectSide& r = rOpened.rObject;
  TUserMessages& rMessages = rContext.Messages();
  const auto aData = rOpened.objFiles->Read(*r.pEntry, r.strSide, rArgs.aPositional()[1]);
  if (!aData) return kExitFailure;
  // Tested before --hex is looked at, so a BASIC program is listed even when --hex is given.
  if (zelto::IsBBCBasic(*aData)) {
    for (const std::string& strLine : zelto::ListBBCBasic(*aData)) std::cout << strLine << "\n";
    return kExitOK;
  }
  if (!rArgs.Has("--hex")) {
    rMessages.Error("The file '" + rArgs.aPositional()[1] +
                    "' is no BBC BASIC program. --hex shows its bytes as a hex dump.");
    return kExitFailure;
  }
  // Passed as the object's size and as the limit too, so the dump covers the whole file instead of
  // stopping at the settings' byte count.
  const auto intSize = static_cast<std::uint32_t>(aData->size());
  for (const std::string& strLine : zelto::ShowHexView(*aData, true, intSize, intSize, 16))
    std::cout << ShownLine(strLine, rArgs) << "\n";
  return kExitOK;
}

const TCliCommandRegistration kList({
    .strName = "list",
    .strArguments = "[--type TYPE] [--hex] OBJECT[:SIDE] FILE",
    .strSummary = "list a BBC BASIC program inside a disc or tape",
    .strDescription = "Print the BBC BASIC program FILE of a DFS disc image's side or a tape image\n"
                      "as the computer's LIST shows it (LISTO 0). Control and teletext codes are\n"
                      "shown as |-escapes (|A for code 1, |! before a code of 128 or more). A file\n"
                      "that is no BASIC program is refused, or shown as a hex dump with --hex.\n",
    .aOptions = {TypeOption(), {"--hex", "", "", "show a file that is no BASIC program as a hex dump"}},
    .intMinArgs = 2,
    .intMaxArgs = 2,
    .fnRun = RunList,
});

}  // namespace
