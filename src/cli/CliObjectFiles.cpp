#include "cli/CliObjectFiles.h"

#include <set>

#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliFiles.h"
#include "core/add/PCFile.h"
#include "core/card/ObjectName.h"
#include "core/common/TextCompare.h"
#include "core/formats/DFSSideImage.h"
#include "core/formats/InfFile.h"
#include "core/formats/TapeFiles.h"

void SplitObjectSide(const std::string& strArg, std::string& strObject, std::string& strSide) {
  const std::size_t intColon = strArg.rfind(':');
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
  if (r.pEntry && zelto::IsTapeImage(*r.pEntry) && !r.strSide.empty() && r.strSide != "0") {
    rMessages.Error("A tape has no sides; name the tape alone.");
    r.pEntry = nullptr;
  }
  return r;
}

namespace {

bool EndsWithInf(const std::string& str) {
  return str.size() > 4 && zelto::SameText(str.substr(str.size() - 4), ".inf");
}

bool HexOption(const TCliArgs& rArgs, const std::string& strCommand, const std::string& strOption,
               std::uint32_t& intValue) {
  const auto strText = rArgs.Value(strOption);
  if (!strText) return true;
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
  return HexOption(rArgs, strCommand, "--load", intLoad) && HexOption(rArgs, strCommand, "--exec", intExec);
}

std::optional<std::vector<zelto::TRNewFile>> FilesToPut(const std::vector<std::string>& aPaths, bool lTape,
                                                        std::uint32_t intLoad, std::uint32_t intExec,
                                                        TUserMessages& rMessages) {
  const std::set<std::string> aGiven(aPaths.begin(), aPaths.end());
  std::vector<zelto::TRNewFile> aFiles;
  for (const std::string& strPath : aPaths) {
    // A .inf named beside its file (as a shell's * names them) is that file's, not one to put.
    if (EndsWithInf(strPath) && aGiven.count(strPath.substr(0, strPath.size() - 4))) continue;
    zelto::TRNewFile rFile;
    std::string strReason;
    if (zelto::ReadPCFile(strPath, rFile.aData, strReason) != zelto::TPCFileRead::Read) {
      rMessages.Error("Could not read the file '" + strPath + "'." + (strReason.empty() ? "" : "\n" + strReason));
      return std::nullopt;
    }
    std::vector<std::uint8_t> aInf;
    std::optional<zelto::TRInfFile> rInf;
    if (zelto::ReadPCFile(strPath + ".inf", aInf, strReason) == zelto::TPCFileRead::Read) {
      rInf = zelto::ParseInf(std::string(aInf.begin(), aInf.end()));
      if (!rInf) {
        rMessages.Error("The file '" + strPath + ".inf' holds no name and load address.");
        return std::nullopt;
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
      rFile.intLoad = intLoad;
      rFile.intExec = intExec;
    }
    aFiles.push_back(std::move(rFile));
  }
  if (aFiles.empty()) {
    rMessages.Error("No files to put: only .inf files were named.");
    return std::nullopt;
  }
  return aFiles;
}

std::string PCNameOfFile(const std::string& strFile) {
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
  r.intExit = kExitFailure;
  TZelto* pZelto = rContext.OpenCard(TCardNeed::Catalogue, access);
  if (!pZelto) return r;
  r.rObject = FindObjectSide(*pZelto, rArgs.aPositional()[0], rFilter, rContext.Messages());
  if (!r.rObject.pEntry) return r;
  r.objFiles.emplace(*pZelto, rContext.Messages());
  if (list == TListFiles::Yes) {
    auto aFiles = r.objFiles->List(*r.rObject.pEntry, r.rObject.strSide, &r.rHeading);
    if (!aFiles) return r;
    r.aFiles = std::move(*aFiles);
  }
  r.pZelto = pZelto;
  r.intExit = kExitOK;
  return r;
}
