/*
 * Turns the arguments of commands on files inside discs and tapes into an opened object.
 * OpenObjectFiles runs the steps in order: type filter, card, object with optional side, view of
 * its files, and the file list if asked for. FindObjectSide relies on SplitObjectSide for the text
 * and on the lookup by name for the entry, then refuses entries that hold no files. The address
 * and PC name helpers stand apart from that path.
 */
#include "cli/CliObjectFiles.h"

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliFiles.h"
#include "core/card/ObjectName.h"
#include "core/formats/InfFile.h"

void SplitObjectSide(const std::string& strArg, std::string& strObject, std::string& strSide) {
  const std::size_t intColon = strArg.rfind(':');
  // The last colon must be the second character from the end and be followed by a digit. "DISC:2"
  // has its colon at 4 and size 6, so it splits into "DISC" and "2"; "DISC:12" has size 7 and
  // stays one name.
  if (intColon != std::string::npos && intColon + 2 == strArg.size() && strArg.back() >= '0' && strArg.back() <= '9') {
    strObject = strArg.substr(0, intColon);
    strSide = strArg.substr(intColon + 1);
  } else {
    strObject = strArg;
    strSide.clear();
  }
}

TRObjectSide FindObjectSide(const TZelto& rZelto, const std::string& strArg, const TRTypeFilter& rFilter,
                            TUserMessages& rMessages) {
  TRObjectSide r;
  std::string strObject;
  SplitObjectSide(strArg, strObject, r.strSide);
  // A name that ends in ":digit" itself is taken whole when no object has the shorter name.
  if (!r.strSide.empty() && FindObjects(rZelto, strObject, rFilter).empty() &&
      !FindObjects(rZelto, strArg, rFilter).empty()) {
    strObject = strArg;
    r.strSide.clear();
  }
  r.pEntry = FindSingleObject(rZelto, strObject, rFilter, rMessages);
  if (r.pEntry && !zelto::IsDFSImage(*r.pEntry) && !zelto::IsTapeImage(*r.pEntry)) {
    rMessages.Error("The object '" + zelto::PrintableText(zelto::EntryName(*r.pEntry)) +
                    "' holds no files: only DFS disc images and tape images do.");
    r.pEntry = nullptr;
  }
  // Side "0" is accepted for a tape, as it can only mean the tape itself; any other digit is
  // refused.
  if (r.pEntry && zelto::IsTapeImage(*r.pEntry) && !r.strSide.empty() && r.strSide != "0") {
    rMessages.Error("A tape has no sides; name the tape alone.");
    r.pEntry = nullptr;
  }
  return r;
}

namespace {

bool HexOption(const TCliArgs& rArgs, const std::string& strCommand, const std::string& strOption,
               std::uint32_t& intValue) {
  const auto strText = rArgs.Value(strOption);
  if (!strText) return true;
  // Borrows the .inf parser by putting a dummy name "X" in front, so the option's text lands in
  // the load address field. This holds for --exec as well, which is why intLoad is read for both.
  const auto r = zelto::ParseInf("X " + *strText);
  if (!r) {
    CliUsageError(strCommand, strOption + " takes a hexadecimal address, not '" + *strText + "'");
    return false;
  }
  intValue = r->intLoad;
  return true;
}

}  // namespace

bool AddressOptions(const TCliArgs& rArgs, const std::string& strCommand, std::uint32_t& intLoad,
                    std::uint32_t& intExec) {
  // The second option is not looked at when the first fails, so one usage message is printed at
  // most. intLoad may already be changed when --exec is the one refused.
  return HexOption(rArgs, strCommand, "--load", intLoad) && HexOption(rArgs, strCommand, "--exec", intExec);
}

std::string PCNameOfFile(const std::string& strFile) {
  // The size test keeps a bare "$." from becoming an empty name. "$.MENU" gives "MENU", while
  // "A.MENU" keeps its directory letter.
  const std::string strName = strFile.size() > 2 && strFile.rfind("$.", 0) == 0 ? strFile.substr(2) : strFile;
  return SafeFileName(strName);
}

TROpenedObject OpenObjectFiles(TCliContext& rContext, const TCliArgs& rArgs, const std::string& strCommand,
                               TCardAccess access, TListFiles list) {
  TROpenedObject r;
  TRTypeFilter rFilter;
  if (!TypeFilterFromArgs(rArgs, strCommand, rFilter)) {
    r.intExit = kExitUsage;
    return r;
  }
  // From here on every early return means failure; only the last lines change it to success.
  r.intExit = kExitFailure;
  TZelto* pZelto = rContext.OpenCard(TCardNeed::Catalogue, access);
  if (!pZelto) return r;
  // Reads the first positional argument unchecked, so a command that calls this must require at
  // least one.
  r.rObject = FindObjectSide(*pZelto, rArgs.aPositional()[0], rFilter, rContext.Messages());
  if (!r.rObject.pEntry) return r;
  r.objFiles.emplace(*pZelto, rContext.Messages());
  if (list == TListFiles::Yes) {
    auto aFiles = r.objFiles->List(*r.rObject.pEntry, r.rObject.strSide, &r.rHeading);
    if (!aFiles) return r;
    r.aFiles = std::move(*aFiles);
  }
  // Set only after every step has worked, so a caller can test pZelto alone before using the rest.
  r.pZelto = pZelto;
  r.intExit = kExitOK;
  return r;
}
