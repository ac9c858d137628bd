// zelto files OBJECT[:SIDE]: the files of a disc side or tape, one per line.

#include <iostream>

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliObjectFiles.h"
#include "core/common/HexText.h"
#include "core/view/CatalogueText.h"

namespace {

// Prints a heading and a table of the files inside a disc side or a tape. OpenObjectFiles does the
// finding and reading and returns entry, side, heading and file list together; the rest only lays
// out text. Columns line up because names are padded to 10 characters and numbers have fixed hex
// widths; a longer name is not cut but pushes its row to the right.
std::string Padded(const std::string& str, std::size_t intWidth) {
  return str.size() >= intWidth ? str : str + std::string(intWidth - str.size(), ' ');
}

// "Side 0 of 'NAME': title "T", boot option 3 (exec)", or "Tape 'NAME'".
std::string HeadingLine(const TROpenedObject& rOpened) {
  const TRZelto_CatalogueEntry& rEntry = *rOpened.rObject.pEntry;
  // A tape has no side, title or boot option to show, so it leaves before rHeading is used.
  if (zelto::IsTapeImage(rEntry)) return "Tape " + zelto::WhereText(rEntry, "");
  const std::string strWhere = zelto::WhereText(rEntry, rOpened.rObject.strSide);
  const std::uint8_t intBoot = rOpened.rHeading.intBootOption;
  // Swaps the first letter for a capital, turning "side 0 of" into "Side 0 of". substr(1) needs a
  // text that is not empty.
  return "S" + strWhere.substr(1) + ": title \"" + rOpened.rHeading.strTitle + "\", boot option " +
         std::to_string(intBoot) + " (" + zelto::DFSBootWord(intBoot) + ")";
}

int RunFiles(TCliContext& rContext, const TCliArgs& rArgs) {
  const TROpenedObject rOpened = OpenObjectFiles(rContext, rArgs, "files", TCardAccess::Read, TListFiles::Yes);
  if (!rOpened.pZelto) return rOpened.intExit;
  std::cout << ShownLine(HeadingLine(rOpened), rArgs) << "\n";
  std::cout << Padded("Name", 10) << " L     Load     Exec   Length Sector\n";
  for (const zelto::TRObjectFile& f : rOpened.aFiles) {
    // A negative sector means there is none to show. Both forms fill six characters, five spaces
    // and a dash or two spaces and four digits, to match " Sector" in the title line.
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
