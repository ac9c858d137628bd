#pragma once
// The commands of zelto. Each command lives in one file under commands/ and
// registers itself with a file-level TCliCommandRegistration; the dispatcher
// (RunZelto) finds it by name, parses its options, checks the number of its
// arguments, answers --help and runs it.
//
//   namespace {
//   int RunCat(TCliContext& rContext, const TCliArgs& rArgs) { ... return kExitOK; }
//   const TCliCommandRegistration kCat({.strName = "cat", .strArguments = "NAME", ...,
//                                       .intMinArgs = 1, .intMaxArgs = 1, .fnRun = RunCat});
//   }

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "cli/CliOptions.h"

class TCliContext;

inline constexpr int kExitOK = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr std::size_t kAnyNumberOfArgs = static_cast<std::size_t>(-1);

struct TCliCommand {
  std::string strName;
  std::string strArguments;          // after the name in the usage line, e.g. "[--permanent] NAME..."
  std::string strSummary;            // one line in "zelto --help"
  std::string strDescription;        // the paragraph of "zelto COMMAND --help"; lines end with "\n"
  std::vector<TCliOption> aOptions;  // the command's own; -d, --yes, --no and --help come with every command
  std::size_t intMinArgs = 0;
  std::size_t intMaxArgs = 0;
  std::function<int(TCliContext&, const TCliArgs&)> fnRun;
};

class TCliCommandRegistration {
 public:
  explicit TCliCommandRegistration(TCliCommand rCommand);
};

// The whole program: returns the exit status.
int RunZelto(const std::vector<std::string>& aArgs);

// Prints "zelto COMMAND: message" and the pointer to the help; returns kExitUsage.
int CliUsageError(const std::string& strCommand, const std::string& strMessage);

// The --type option of the commands that take object names.
const TCliOption& TypeOption();
