// zelto check: the card's problems, as text or JSON; --repair mends what it may.

#include <filesystem>
#include <iostream>

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliObjects.h"
#include "core/check/CardCheck.h"
#include "core/check/CardRepair.h"
#include "core/check/CatalogueArea.h"
#include "core/common/HexText.h"
#include "core/ui/Progress.h"

namespace {

// Checks the card, prints the findings as text or JSON and, when asked, repairs the catalogue and
// checks again. RunCheck makes one report and hands it to one of the two printers; the exit code
// comes from its error count, notes alone being no failure. With --repair control passes on to
// Repair, which works from a plan made from the card, not from the printed report. The check must
// have run to its end before a repair may start.
std::string JsonText(const std::string& str) {
  std::string strOut = "\"";
  for (const char c : str) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      strOut += '\\';
      strOut += c;
    } else if (b < 0x20 || b >= 0x7F) {
      // Names are 8-bit characters, not UTF-8: each byte is written as its code point.
      strOut += "\\u00" + zelto::HexText(b, 2);
    } else {
      strOut += c;
    }
  }
  return strOut + "\"";
}

// A negative value means that the finding has no entry or address: -1 becomes null, while 0 is a
// real value and is written as 0.
std::string JsonNumber(std::int64_t intValue) { return intValue < 0 ? "null" : std::to_string(intValue); }

void PrintJson(const TRCheckReport& rReport) {
  std::cout << "{\"errors\": " << rReport.intErrors() << ", \"notes\": " << rReport.intNotes();
  // The key is present only after a cancelled check, so whoever reads the JSON has to take its
  // absence as false.
  if (rReport.lCancelled) std::cout << ", \"cancelled\": true";
  std::cout << ", \"findings\": [";
  for (std::size_t k = 0; k < rReport.aFindings.size(); ++k) {
    const TRCheckFinding& r = rReport.aFindings[k];
    std::cout << (k ? ", " : "") << "{\"severity\": \"" << (r.severity == TFindingSeverity::Error ? "error" : "note")
              << "\", \"kind\": \"" << r.strKind << "\", \"entry\": " << JsonNumber(r.intEntry)
              << ", \"address\": " << JsonNumber(r.intAddress) << ", \"message\": " << JsonText(r.strMessage) << "}";
  }
  std::cout << "]}\n";
}

void PrintText(const TRCheckReport& rReport, const TCliArgs& rArgs) {
  for (const TRCheckFinding& r : rReport.aFindings)
    std::cout << ShownLine((r.severity == TFindingSeverity::Error ? "error: " : "note: ") + r.strMessage, rArgs)
              << "\n";
  if (rReport.intErrors() == 0 && rReport.intNotes() == 0) {
    std::cout << "No problems found.\n";
  } else {
    const std::size_t e = rReport.intErrors(), n = rReport.intNotes();
    std::cout << e << (e == 1 ? " error, " : " errors, ") << n << (n == 1 ? " note.\n" : " notes.\n");
  }
  // This can follow "No problems found.", which then holds only for the part that was checked.
  if (rReport.lCancelled) std::cout << "The check was cancelled: only part of the card was checked.\n";
}

// The three refusals come before any write: hidden objects first, then a catalogue beyond repair,
// then a plan without changes. Only a plan that passes them all reaches RunRepair.
int Repair(TCliContext& rContext, TZelto& rZelto, const TCliArgs& rArgs) {
  const TRRepairPlan rPlan = PlanRepair(rZelto);
  if (rPlan.intLostObjects > 0) {
    const std::size_t n = rPlan.intLostObjects;
    rContext.Messages().Error("Error - The card's header or count hides " + std::to_string(n) +
                              (n == 1 ? " object" : " objects") +
                              " from its catalogue, so it was not repaired: 'zelto recover' brings them back, "
                              "'zelto recover --forget' lets them go.");
    return kExitFailure;
  }
  if (!rPlan.lPossible) {
    rContext.Messages().Error(
        "Error - The card has no catalogue that can be repaired. 'zelto recover' finds the "
        "objects by their header blocks.");
    return kExitFailure;
  }
  if (!rPlan.lChanges()) {
    std::cout << "Nothing to repair.\n";
    // A plan without changes does not prove a card without errors, since some may be beyond what
    // the plan mends. A new check decides the exit code.
    return CheckCard(rZelto).intErrors() == 0 ? kExitOK : kExitFailure;
  }
  // With an error_code, current_path does not throw; on failure it returns an empty path, which
  // FreeBackupPath then receives.
  std::error_code ec;
  if (!RunRepair(rZelto, rPlan, zelto::FreeBackupPath(std::filesystem::current_path(ec)), rContext.Messages()))
    return kExitFailure;
  std::cout << "After the repair:\n";
  // The result is judged from the card as it is now: a repair that ran through but left errors
  // still exits with kExitFailure.
  const TRCheckReport rAfter = CheckCard(rZelto);
  PrintText(rAfter, rArgs);
  return rAfter.intErrors() == 0 ? kExitOK : kExitFailure;
}

int RunCheck(TCliContext& rContext, const TCliArgs& rArgs) {
  const bool lRepair = rArgs.Has("--repair");
  // Refused before the card is opened. Repair prints plain text to standard output, which would
  // follow the JSON object and spoil it for a parser.
  if (lRepair && rArgs.Has("--json")) return CliUsageError("check", "--json and --repair can't be used together.");
  // Write access is requested only for a repair; a plain check opens the card for reading.
  TZelto* pZelto = rContext.OpenCard(TCardNeed::Mending, lRepair ? TCardAccess::Write : TCardAccess::Read);
  if (!pZelto) return kExitFailure;
  TProgress& rProgress = rContext.Progress();
  rProgress.Start("Checking the card...", true, true);
  const TRCheckReport rReport = CheckCard(*pZelto, rProgress);
  rProgress.Finish();
  if (rArgs.Has("--json")) {
    PrintJson(rReport);
  } else {
    PrintText(rReport, rArgs);
  }
  // A cancelled check fails even with no error found, and it must not go on to the repair, which
  // the user would then start from a partial report.
  if (rReport.lCancelled) return kExitFailure;
  if (lRepair) return Repair(rContext, *pZelto, rArgs);
  return rReport.intErrors() == 0 ? kExitOK : kExitFailure;
}

const TCliCommandRegistration kCheck({
    .strName = "check",
    .strArguments = "[--json] [--repair [--yes]]",
    .strSummary = "check the card's header, catalogue and header blocks",
    .strDescription = "Check the card without changing it: the header (signature, count, free\n"
                      "pointer), the catalogue order, each entry against the card and against its\n"
                      "object header block. One line per finding, \"error: \" or \"note: \"; exits 0\n"
                      "when there is no error, 1 otherwise. --json prints the same report as JSON.\n"
                      "--repair then mends what needs no object's data: entries that point outside\n"
                      "the card leave the catalogue, the rest go back in order with the right count\n"
                      "and free pointer. It asks first (--yes answers) and saves the card's first\n"
                      "bytes to zelto-catalogue-backup.bin in the current folder before writing.\n",
    .aOptions = {{"--json", "", "", "print the report as JSON"},
                 {"--repair", "", "", "mend what can be mended"},
                 RawOption()},
    .intMinArgs = 0,
    .intMaxArgs = 0,
    .fnRun = RunCheck,
});

}  // namespace
