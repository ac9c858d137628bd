// zelto demo FILE: the demo card image, made by the project's own code.

#include <filesystem>

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "core/commands/DemoCard.h"

namespace {

// Creates a demo card image at the given path through CreateDemoCard, refusing a path that is
// already taken.
int RunDemo(TCliContext& rContext, const TCliArgs& rArgs) {
  const std::string& strFile = rArgs.aPositional()[0];
  std::error_code ec;
  // With an error_code, exists does not throw. If the path can't be examined it returns false, and
  // the outcome is left to CreateDemoCard.
  if (std::filesystem::exists(strFile, ec)) {
    rContext.Messages().Error("The file '" + strFile + "' exists already; the demo card never replaces a file.");
    return kExitFailure;
  }
  return zelto::CreateDemoCard(strFile, rContext.Messages()) ? kExitOK : kExitFailure;
}

// Exactly one argument is required because RunDemo takes aPositional()[0] without testing for it.
const TCliCommandRegistration kDemo({
    .strName = "demo",
    .strArguments = "FILE",
    .strSummary = "create the demo card image",
    .strDescription = "Create FILE as a formatted card image holding a few objects of every kind:\n"
                      "DFS discs (full and squashed), a tape, filing-system ROMs, tools, and a\n"
                      "deleted object. An existing FILE is never replaced.\n",
    .aOptions = {},
    .intMinArgs = 1,
    .intMaxArgs = 1,
    .fnRun = RunDemo,
});

}  // namespace
