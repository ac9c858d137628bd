// zelto drives: the drives that may hold a card.

#include <iostream>

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "core/settings/CandidateDrives.h"

namespace {

// Lists the drives on which a card may be found, one per line, with a mark before the preselected
// one. The search gets the platform's way to open a device and the context's device broker; no
// card is opened through the context.
int RunDrives(TCliContext& rContext, const TCliArgs&) {
  const TRCandidateDrives rCandidates =
      EnumeratePossibleMMCDrives("", OpenPlatformBlockDevice, rContext.DeviceBroker());
  // An empty list is an answer, not a failure: the loop prints nothing and the command still exits
  // with kExitOK.
  if (rCandidates.aDrives.empty()) rContext.Messages().Information("No removable drive was found.");
  for (std::size_t i = 0; i < rCandidates.aDrives.size(); ++i)
    std::cout << (i == rCandidates.intPreselected ? "* " : "  ") << rCandidates.aDrives[i] << "\n";
  return kExitOK;
}

const TCliCommandRegistration kDrives({
    .strName = "drives",
    .strArguments = "",
    .strSummary = "list the drives that may hold a card",
    .strDescription = "List the removable drives that may hold a card (on Linux: the removable drives\n"
                      "UDisks2 reports, or without it removable, USB or SD/MMC disks; never one that\n"
                      "holds a mounted file system or the system). The drive marked '*' is the one a\n"
                      "first start preselects: the last that answers, or else the first.\n",
    .aOptions = {},
    .intMinArgs = 0,
    .intMaxArgs = 0,
    .fnRun = RunDrives,
});

}  // namespace
