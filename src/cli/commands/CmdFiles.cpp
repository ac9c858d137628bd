// zelto files OBJECT[:SIDE]: the files of a disc side or tape, one per line.

#include <iostream>

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliObjectFiles.h"
#include "core/common/HexText.h"

namespace {

std::string Padded(const std::string& str, std::size_t intWidth) {
  return str.size() >= intWidth ? str : str + std::string(intWidth - str.size(), ' ');
}

int RunFiles(TCliContext& rContext, const TCliArgs& rArgs) {
  const TROpenedObject rOpened = OpenObjectSide(rContext, rArgs, "files", TCardAccess::Read);
  if (!rOpened.pZelto) return rOpened.intExit;
  TZelto* pZelto = rOpened.pZelto;
  const TRObjectSide& r = rOpened.rObject;
  TUserMessages& rMessages = rContext.Messages();
  zelto::TObjectFiles objFiles(*pZelto, rMessages);
  const auto aFiles = objFiles.List(*r.pEntry, r.strSide);
  if (!aFiles) return kExitFailure;
  std::cout << Padded("Name", 10) << " L     Load     Exec   Length Sector\n";
  for (const zelto::TRObjectFile& f : *aFiles) {
    const std::string strLine = Padded(f.strName, 10) + " " + (f.lLocked ? "L" : " ") + " " +
                                zelto::HexText(f.intLoad, 8) + " " + zelto::HexText(f.intExec, 8) + " " +
                                zelto::HexText(f.intLength, 8) + " " +
                                (f.intSector < 0 ? std::string("     -") : "  " + zelto::HexText(static_cast<std::uint32_t>(f.intSector), 4));
    std::cout << ShownLine(strLine, rArgs) << "\n";
  }
  return kExitOK;
}

const TCliCommandRegistration kFiles({
    .strName = "files",
    .strArguments = "[--type TYPE] [--raw] OBJECT[:SIDE]",
    .strSummary = "list the files inside a DFS disc side or a tape",
    .strDescription = "List the files of a DFS disc image's side (SIDE is the drive number its\n"
                      "catalogue shows: 0, 2, 1 or 3; the first side without it) or of a tape image:\n"
                      "name, L when locked, load and execution address, length (hex), and the\n"
                      "first sector on a disc. Names are those 'extract', 'list' and 'del' take.\n",
    .aOptions = {TypeOption(), RawOption()},
    .intMinArgs = 1,
    .intMaxArgs = 1,
    .fnRun = RunFiles,
});

}  // namespace
