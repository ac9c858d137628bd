// zelto put OBJECT[:SIDE] PCFILE...: PC files into a disc side or onto a tape, named and
// addressed by their .inf files.

#include <iostream>
#include <set>

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliObjectFiles.h"
#include "core/add/PCFile.h"
#include "core/common/TextCompare.h"
#include "core/formats/InfFile.h"
#include "core/formats/TapeFiles.h"

namespace {

bool EndsWithInf(const std::string& str) {
  return str.size() > 4 && zelto::SameText(str.substr(str.size() - 4), ".inf");
}

bool HexOption(const TCliArgs& rArgs, const std::string& strOption, std::uint32_t& intValue) {
  const auto strText = rArgs.Value(strOption);
  if (!strText) return true;
  const auto r = zelto::ParseInf("X " + *strText);
  if (!r) {
    CliUsageError("put", strOption + " takes a hexadecimal address, not '" + *strText + "'");
    return false;
  }
  intValue = r->intLoad;
  return true;
}

int RunPut(TCliContext& rContext, const TCliArgs& rArgs) {
  std::uint32_t intDefaultLoad = 0, intDefaultExec = 0;
  if (!HexOption(rArgs, "--load", intDefaultLoad) || !HexOption(rArgs, "--exec", intDefaultExec)) return kExitUsage;
  const TROpenedObject rOpened = OpenObjectSide(rContext, rArgs, "put", TCardAccess::Write);
  if (!rOpened.pZelto) return rOpened.intExit;
  TZelto* pZelto = rOpened.pZelto;
  const TRObjectSide& r = rOpened.rObject;
  TUserMessages& rMessages = rContext.Messages();
  const bool lTape = zelto::IsTapeImage(*r.pEntry);

  const std::vector<std::string> aPaths(rArgs.aPositional().begin() + 1, rArgs.aPositional().end());
  const std::set<std::string> aGiven(aPaths.begin(), aPaths.end());
  std::vector<zelto::TRNewFile> aFiles;
  for (const std::string& strPath : aPaths) {
    // A .inf named beside its file (as a shell's * names them) is that file's, not one to put.
    if (EndsWithInf(strPath) && aGiven.count(strPath.substr(0, strPath.size() - 4))) continue;
    zelto::TRNewFile rFile;
    std::string strReason;
    if (zelto::ReadPCFile(strPath, rFile.aData, strReason) != zelto::TPCFileRead::Read) {
      rMessages.Error("Could not read the file '" + strPath + "'." + (strReason.empty() ? "" : "\n" + strReason));
      return kExitFailure;
    }
    std::vector<std::uint8_t> aInf;
    std::optional<zelto::TRInfFile> rInf;
    if (zelto::ReadPCFile(strPath + ".inf", aInf, strReason) == zelto::TPCFileRead::Read) {
      rInf = zelto::ParseInf(std::string(aInf.begin(), aInf.end()));
      if (!rInf) {
        rMessages.Error("The file '" + strPath + ".inf' holds no name and load address.");
        return kExitFailure;
      }
    }
    if (rInf) {
      rFile.strName = rInf->strName;
      // A tape has no directories: "$.NAME" goes onto it as NAME.
      if (lTape && rFile.strName.size() > 2 && rFile.strName[1] == '.') rFile.strName = rFile.strName.substr(2);
      rFile.intLoad = rInf->intLoad;
      rFile.intExec = rInf->intExec;
      rFile.lLocked = rInf->lLocked;
    } else {
      const std::string strBase = zelto::FileNameOf(strPath);
      rFile.strName = lTape ? zelto::CleanTapeName(strBase) : zelto::CleanDFSName(strBase);
      rFile.intLoad = intDefaultLoad;
      rFile.intExec = intDefaultExec;
    }
    aFiles.push_back(std::move(rFile));
  }
  if (aFiles.empty()) {
    rMessages.Error("No files to put: only .inf files were named.");
    return kExitFailure;
  }
  zelto::TObjectFiles objFiles(*pZelto, rMessages);
  if (!objFiles.Put(r.pEntry, r.strSide,
                    aFiles, rArgs.Has("--force") ? zelto::TReplaceFiles::Replace : zelto::TReplaceFiles::Ask))
    return kExitFailure;
  if (!rContext.FlushCard()) return kExitFailure;
  std::cout << aFiles.size() << (aFiles.size() == 1 ? " file" : " files") << " put on "
            << zelto::WhereText(*r.pEntry, r.strSide) << ".\n";
  return kExitOK;
}

const TCliCommandRegistration kPut({
    .strName = "put",
    .strArguments = "[--type TYPE] [--force] [--load ADDR] [--exec ADDR] OBJECT[:SIDE] PCFILE...",
    .strSummary = "put PC files into a DFS disc side or onto a tape",
    .strDescription = "Add the files PCFILE... to a DFS disc image's side or to the end of a tape\n"
                      "image. A file's PCFILE.inf, when there is one, gives its name, load and\n"
                      "execution address and lock; otherwise its PC name is cleaned to a DFS name\n"
                      "(or tape name) and the addresses are those of --load and --exec (hex, 0\n"
                      "without them). A file of the same name is replaced after a question, at once\n"
                      "with --force; a locked one never. The files go in together or not at all;\n"
                      "when they do not fit, the message says how many bytes are missing.\n",
    .aOptions = {TypeOption(),
                 {"--force", "-f", "", "replace files of the same name without asking"},
                 {"--load", "", "ADDR", "load address of files without a .inf (hex)"},
                 {"--exec", "", "ADDR", "execution address of files without a .inf (hex)"}},
    .intMinArgs = 2,
    .intMaxArgs = kAnyNumberOfArgs,
    .fnRun = RunPut,
});

}  // namespace
