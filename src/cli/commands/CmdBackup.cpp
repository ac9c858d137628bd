// zelto backup INDEX: every object of the card into image files beside an index file.

#include <ctime>
#include <filesystem>
#include <iomanip>
#include <locale>
#include <sstream>

#include "CliCommand.h"
#include "CliContext.h"
#include "add/PCFile.h"
#include "commands/Backup.h"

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
  const std::string& strIndex = rArgs.aPositional()[0];
  TZelto* pZelto = rContext.OpenCard(TCardNeed::Catalogue, TCardAccess::Read);
  if (!pZelto) return kExitFailure;
  TUserMessages& rMessages = rContext.Messages();
  if (pZelto->intTotalObjects() == 0) {
    rMessages.Error("There are no objects on the card to back up.");
    return kExitFailure;
  }
  std::error_code ec;
  if (!rArgs.Has("--force") &&
      std::filesystem::symlink_status(zelto::PathFromText(strIndex), ec).type() != std::filesystem::file_type::not_found) {
    rMessages.Error("The file '" + strIndex + "' exists already. Use --force to replace it.");
    return kExitFailure;
  }
  const TRBackupReport rReport = BackupZelto(*pZelto, strIndex, LocalDateTimeText(), rContext.Progress(), rMessages);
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
                      "An existing index file is replaced only with --force.\n",
    .aOptions = {{"--force", "-f", "", "replace an existing index file"}},
    .intMinArgs = 1,
    .intMaxArgs = 1,
    .fnRun = RunBackup,
});

}  // namespace
