/*
 * Reads PC files into memory and gives each a name, addresses and a lock for storing on a disc
 * side or tape. For each path it reads the file's bytes, looks for a second file with ".inf" added
 * to the path, and takes the name and addresses from there or from the PC name and the caller's
 * defaults. The first error ends the run, and files read before it are dropped.
 */
#include "core/files/FilesFromPC.h"

#include <set>

#include "core/add/PCFile.h"
#include "core/common/TextCompare.h"
#include "core/formats/DFSSideImage.h"
#include "core/formats/InfFile.h"
#include "core/formats/TapeFiles.h"

namespace zelto {
namespace {

// More than four characters are asked for, so a path that is just ".inf" does not count.
bool EndsWithInf(const std::string& str) { return str.size() > 4 && SameText(str.substr(str.size() - 4), ".inf"); }

}  // namespace

std::optional<std::vector<TRNewFile>> FilesFromPC(const std::vector<std::string>& aPaths, bool lTape,
                                                  std::uint32_t intLoad, std::uint32_t intExec,
                                                  TUserMessages& rMessages) {
  // Holds the paths exactly as given: GAME.inf is skipped when GAME is listed too, while a lone
  // GAME.inf is read as a file of its own.
  const std::set<std::string> aGiven(aPaths.begin(), aPaths.end());
  std::vector<TRNewFile> aFiles;
  for (const std::string& strPath : aPaths) {
    // A .inf named beside its file (as a shell's * names them) is that file's, not one to put.
    if (EndsWithInf(strPath) && aGiven.count(strPath.substr(0, strPath.size() - 4))) continue;
    TRNewFile rFile;
    std::string strReason;
    if (ReadPCFile(strPath, rFile.aData, strReason) != TPCFileRead::Read) {
      rMessages.Error("Could not read the file '" + strPath + "'." + (strReason.empty() ? "" : "\n" + strReason));
      return std::nullopt;
    }
    std::vector<std::uint8_t> aInf;
    std::optional<TRInfFile> rInf;
    if (ReadPCFile(strPath + ".inf", aInf, strReason) == TPCFileRead::Read) {
      rInf = ParseInf(std::string(aInf.begin(), aInf.end()));
      if (!rInf) {
        rMessages.Error("The file '" + strPath + ".inf' holds no name and load address.");
        return std::nullopt;
      }
    }
    if (rInf) {
      // A name from an .inf is taken over without the cleaning that a PC name gets below.
      rFile.strName = rInf->strName;
      // A tape has no directories: "$.NAME" goes onto it as NAME.
      if (lTape && rFile.strName.size() > 2 && rFile.strName[1] == '.') rFile.strName = rFile.strName.substr(2);
      rFile.intLoad = rInf->intLoad;
      rFile.intExec = rInf->intExec;
      rFile.lLocked = rInf->lLocked;
    } else {
      const std::string strBase = FileNameOf(strPath);
      rFile.strName = lTape ? CleanTapeName(strBase) : CleanDFSName(strBase);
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

}  // namespace zelto
