// zelto backup INDEX: every object of the card into image files beside an index file.

#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "core/commands/Backup.h"
#include "core/commands/BackupIndex.h"

namespace {

// Now, as the user's locale writes a date and a time.
std::string LocalDateTimeText() {
  const std::time_t intNow = std::time(nullptr);
  const std::tm* pNow = std::localtime(&intNow);
  if (!pNow) return {};
  std::ostringstream strm;
  try {
    strm.imbue(std::locale(""));
  } catch (const std::exception&) {
    // a locale the system does not know: the classic one
  }
  strm << std::put_time(pNow, "%x %X");
  return strm.str();
}

int RunBackup(TCliContext& rContext, const TCliArgs& rArgs) {
  std::string strIndex = rArgs.aPositional()[0];
  // As the save dialog does: a name without extension gets ".txt", so that the image
  // folder, named like the index without its extension, has a name of its own.
  if (zelto::BackupImageFolder(strIndex) == strIndex) strIndex += ".txt";
  const bool lForce = rArgs.Has("--force");
  TUserMessages& rMessages = rContext.Messages();
  // Everything that can be checked is, before the card is opened or anything written.
  const std::string strFolder = zelto::BackupImageFolder(strIndex);
  if (const std::string strProblem = zelto::BackupTargetProblem(strIndex, lForce, rContext.Settings().strMMCDrive());
      !strProblem.empty()) {
    const bool lInUse = strProblem == zelto::BackupFolderInUseText(strFolder);
    const bool lExists = strProblem == "The file '" + strIndex + "' exists already.";
    rMessages.Error(strProblem + (lExists  ? " Use --force to replace it."
                                  : lInUse ? "\nUse --force to replace the backup that is there."
                                           : ""));
    return kExitFailure;
  }
  TZelto* pZelto = rContext.OpenCard(TCardNeed::Catalogue, TCardAccess::Read);
  if (!pZelto) return kExitFailure;
  if (pZelto->intTotalObjects() == 0) {
    rMessages.Error("There are no objects on the card to back up.");
    return kExitFailure;
  }
  const TRBackupReport rReport =
      BackupZelto(*pZelto, strIndex, LocalDateTimeText(), lForce, rContext.Progress(), rMessages);
  return rReport.result == TBackupResult::Done ? kExitOK : kExitFailure;
}

const TCliCommandRegistration kBackup({
    .strName = "backup",
    .strArguments = "[--force] INDEX",
    .strSummary = "back up every object to image files and an index file",
    .strDescription = "Back up the card: the index file INDEX lists every object (deleted objects\n"
                      "excepted) with its kind, size, address, image file and name, and the folder\n"
                      "named like INDEX without its extension (made when missing) receives one image\n"
                      "file per object, IMG00000.bin, IMG00001.bin and so on. The card is only read.\n"
                      "INDEX without an extension gets \".txt\". An existing index file, or an image\n"
                      "folder that holds files, is replaced only with --force: the new backup is then\n"
                      "built beside the old one, which it replaces once it is complete. A folder that\n"
                      "holds anything a backup did not write, or that another index file beside\n"
                      "INDEX names, is never replaced.\n",
    .aOptions = {{"--force", "-f", "", "replace an existing backup once the new one is complete"}},
    .intMinArgs = 1,
    .intMaxArgs = 1,
    .fnRun = RunBackup,
});

}  // namespace
