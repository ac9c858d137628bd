#include <algorithm>
#include <exception>
#include <iostream>
#include <map>
#include <new>

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliTerminal.h"

namespace {

std::map<std::string, TCliCommand>& Commands() {
  static std::map<std::string, TCliCommand> aCommands;  // sorted by name for the help list
  return aCommands;
}

const std::vector<TCliOption>& CommonOptions() {
  static const std::vector<TCliOption> aOptions = {
      {"--device", "-d", "DEVICE", "the card: a device path or card image (default: the configured drive)"},
      {"--yes", "-y", "", "answer every question with yes"},
      {"--no", "-n", "", "answer every question with no"},
      {"--help", "-h", "", "show this help"},
  };
  return aOptions;
}

// Before the command name: the common options and --version.
std::vector<TCliOption> GlobalOptions() {
  std::vector<TCliOption> aOptions = CommonOptions();
  aOptions.push_back({"--version", "", "", "show the version"});
  return aOptions;
}

std::string UsageLine(const TCliCommand& r) {
  return "Usage: zelto [-d DEVICE] " + r.strName + (r.strArguments.empty() ? "" : " " + r.strArguments) + "\n";
}

std::string GeneralHelp() {
  std::string strText =
      "Usage: zelto [-d DEVICE] [--yes|--no] COMMAND [ARGS...]\n"
      "Work with a Zelto card: a device path, a card image file, or the drive\n"
      "configured in the ZeltoExplorer settings.\n\nCommands:\n";
  std::size_t intWidth = 0;
  for (const auto& [strName, r] : Commands()) intWidth = std::max(intWidth, strName.size());
  for (const auto& [strName, r] : Commands())
    strText += "  " + strName + std::string(intWidth - strName.size() + 2, ' ') + r.strSummary + "\n";
  strText += "\nOptions:\n" + OptionsHelp(GlobalOptions()) +
             "\nRun 'zelto COMMAND --help' for the options of a command.\n"
             "Exit status: 0 on success, 1 on failure, 2 on wrong usage.\n";
  return strText;
}

std::string CommandHelp(const TCliCommand& r) {
  std::vector<TCliOption> aOptions = r.aOptions;
  aOptions.insert(aOptions.end(), CommonOptions().begin(), CommonOptions().end());
  return UsageLine(r) + r.strDescription + "\nOptions:\n" + OptionsHelp(aOptions);
}

bool ArgumentCountFits(const TCliCommand& r, std::size_t intCount) {
  return intCount >= r.intMinArgs && (r.intMaxArgs == kAnyNumberOfArgs || intCount <= r.intMaxArgs);
}

}  // namespace

int CliUsageError(const std::string& strCommand, const std::string& strMessage) {
  const std::string strWho = strCommand.empty() ? "zelto" : "zelto " + strCommand;
  std::cerr << strWho << ": " << strMessage << "\nTry '" << strWho << " --help'.\n";
  return kExitUsage;
}

TCliCommandRegistration::TCliCommandRegistration(TCliCommand rCommand) {
  const std::string strName = rCommand.strName;
  Commands().emplace(strName, std::move(rCommand));
}

const TCliOption& TypeOption() {
  static const TCliOption rOption = {"--type", "-t", "TYPE",
                                     "only objects of this kind: fs:CODE, fs, tool, dfs, adfs, tape or deleted"};
  return rOption;
}

namespace {

int RunCommandLine(const std::vector<std::string>& aArgs) {
  TCliArgs rGlobal;
  std::string strError;
  std::size_t intCommand = 0;
  if (!rGlobal.Parse(aArgs, 0, GlobalOptions(), true, intCommand, strError)) return CliUsageError("", strError);
  if (intCommand >= aArgs.size()) {
    if (rGlobal.Has("--version")) {
      std::cout << "zelto " << ZELTO_VERSION << "\n";
      return kExitOK;
    }
    if (rGlobal.Has("--help")) {
      std::cout << GeneralHelp();
      return kExitOK;
    }
    std::cerr << GeneralHelp();
    return kExitUsage;
  }
  std::string strName = aArgs[intCommand];
  if (strName == "help") {
    if (intCommand + 1 >= aArgs.size()) {
      std::cout << GeneralHelp();
      return kExitOK;
    }
    strName = aArgs[intCommand + 1];
    const auto it = Commands().find(strName);
    if (it == Commands().end()) return CliUsageError("", "unknown command '" + strName + "'");
    std::cout << CommandHelp(it->second);
    return kExitOK;
  }
  const auto it = Commands().find(strName);
  if (it == Commands().end()) return CliUsageError("", "unknown command '" + strName + "'");
  const TCliCommand& rCommand = it->second;

  std::vector<TCliOption> aOptions = rCommand.aOptions;
  aOptions.insert(aOptions.end(), CommonOptions().begin(), CommonOptions().end());
  TCliArgs rArgs;
  std::size_t intEnd = 0;
  if (!rArgs.Parse(aArgs, intCommand + 1, aOptions, false, intEnd, strError)) return CliUsageError(strName, strError);
  if (rArgs.Has("--help") || rGlobal.Has("--help")) {
    std::cout << CommandHelp(rCommand);
    return kExitOK;
  }
  if (!ArgumentCountFits(rCommand, rArgs.aPositional().size())) {
    std::cerr << "zelto " << strName << ": wrong number of arguments\n" << UsageLine(rCommand);
    return kExitUsage;
  }

  TRCliGlobalOptions rOptions;
  for (const TCliArgs* p : {&rGlobal, &rArgs}) {
    if (auto strDevice = p->Value("--device")) rOptions.strDevice = *strDevice;
    if (p->Has("--yes")) rOptions.lYes = true;
    if (p->Has("--no")) rOptions.lNo = true;
  }
  if (rOptions.lYes && rOptions.lNo) return CliUsageError(strName, "--yes and --no exclude each other");
  if (rOptions.strDevice && rOptions.strDevice->empty()) return CliUsageError(strName, "the device name is empty");
  TCliContext rContext(rOptions);
  const int intExit = rCommand.fnRun(rContext, rArgs);
  // An error shown means the command did not do what was asked, whatever it returned.
  return intExit == kExitOK && rContext.intErrorsShown() > 0 ? kExitFailure : intExit;
}

}  // namespace

// Whatever a command throws ends here, after the card store has written what was
// complete when it was left: a clear message and the failure status, never an abort.
// What the command printed must have reached standard output as well.
int RunZelto(const std::vector<std::string>& aArgs) {
  int intExit = kExitFailure;
  try {
    intExit = RunCommandLine(aArgs);
  } catch (const std::bad_alloc&) {
    std::cerr << "zelto: there is not enough memory to finish the command.\n";
  } catch (const std::exception& e) {
    std::cerr << "zelto: the command failed: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "zelto: the command failed with an unexpected error.\n";
  }
  std::string strReason;
  if (StandardOutputWritten(strReason)) return intExit;
  std::cerr << "zelto: could not write to standard output" << (strReason.empty() ? "" : ": " + strReason) << "\n";
  return intExit == kExitUsage ? kExitUsage : kExitFailure;
}
