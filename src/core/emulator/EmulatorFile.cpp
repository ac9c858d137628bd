/*
 * Turns a card object into a file on the PC that an emulator can load, and returns that file's
 * path. MakeEmulatorImage runs the steps in order: read the whole object, convert it in memory,
 * settle the folder, write the file. No state is kept between calls; a failed folder or write step
 * hands its reason back in strReason, and MakeEmulatorImage turns it into the message. The writing
 * step relies on the folder having passed EmulatorImageFolder first.
 */
#include "core/emulator/EmulatorFile.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "core/add/PCFile.h"
#include "core/card/ZeltoObjects.h"
#include "core/emulator/EmulatorImage.h"
#include "core/pcfiles/NewPCFile.h"
#include "core/pcfiles/OutputFile.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zelto {

namespace {

// An empty result stands for failure; the error_code overload keeps a missing temporary folder
// from throwing.
std::string SystemTempFolder() {
  std::error_code ec;
  const std::filesystem::path path = std::filesystem::temp_directory_path(ec);
  return ec ? std::string() : TextFromPath(path);
}

std::string Joined(const std::string& strFolder, const std::string& strName) {
  return TextFromPath(PathFromText(strFolder) / PathFromText(strName));
}

#ifndef _WIN32
// The folder at strPath is the user's own and closed to everyone else; lstat, so a
// link planted there is seen as the link.
bool IsPrivateFolder(const std::string& strPath, std::string& strReason) {
  struct stat rStat {};
  if (::lstat(strPath.c_str(), &rStat) != 0) {
    strReason = LastSystemError();
    return false;
  }
  // The mask 077 covers the group and other bits: mode 0700 leaves 0 and passes, while 0750 leaves
  // 050 and is refused.
  if (S_ISLNK(rStat.st_mode) || !S_ISDIR(rStat.st_mode))
    strReason = "'" + strPath + "' is not a folder";
  else if (rStat.st_uid != ::geteuid())
    strReason = "'" + strPath + "' belongs to another user";
  else if ((rStat.st_mode & 077) != 0)
    strReason = "'" + strPath + "' is open to other users";
  else
    return true;
  return false;
}
#endif

}  // namespace

bool EmulatorImageFolder(const std::string& strTempFolder, std::string& strFolder, std::string& strReason) {
  const std::string strBase = strTempFolder.empty() ? SystemTempFolder() : strTempFolder;
  if (strBase.empty()) {
    strReason = "No temporary folder";
    return false;
  }
#ifdef _WIN32
  // The user's own temporary folder is closed to other users already.
  strFolder = Joined(strBase, "ZeltoExplorer");
  std::error_code ec;
  // A folder that exists already is no error here, so the tests below judge one left by an earlier
  // run too.
  std::filesystem::create_directory(PathFromText(strFolder), ec);
  if (ec || std::filesystem::is_symlink(PathFromText(strFolder)) ||
      !std::filesystem::is_directory(PathFromText(strFolder))) {
    strReason = ec ? ec.message() : "'" + strFolder + "' is not a folder";
    return false;
  }
  return true;
#else
  // The user id keeps users apart in a shared temporary folder, for example ZeltoExplorer-1000 for
  // user 1000.
  strFolder = Joined(strBase, "ZeltoExplorer-" + std::to_string(::geteuid()));
  // EEXIST says nothing about what stands there, so IsPrivateFolder judges new and old folders
  // alike.
  if (::mkdir(strFolder.c_str(), 0700) != 0 && errno != EEXIST) {
    strReason = LastSystemError();
    return false;
  }
  return IsPrivateFolder(strFolder, strReason);
#endif
}

std::string WriteEmulatorImageFile(const std::string& strFolder, const std::string& strExtension,
                                   const std::vector<std::uint8_t>& aBytes, std::string& strReason,
                                   const std::string& strCardDevice) {
  const std::string strFinal = Joined(strFolder, kEmulatorImageName + strExtension);
  // The name is the program's own, in a folder of the user's alone: what stands there
  // is replaced by the rename, never followed; only the card itself is never replaced.
  if (const TROutputCheck rCheck = CheckOutputPath(strFinal, true, strCardDevice);
      rCheck.problem == TOutputProblem::IsTheCard) {
    strReason = rCheck.strText.substr(0, rCheck.strText.size() - 1);  // the message adds its own "."
    return {};
  }
  // The bytes go into a new file beside the target, which takes the final name only in Finish. The
  // first step that fails ends the chain, with its reason in strReason.
  TNewPCFile file;
  if (!file.CreateBeside(strFinal, strReason) || !file.Write(aBytes.data(), aBytes.size(), strReason) ||
      !file.Finish(strFinal, strReason))
    return {};
  return strFinal;
}

std::string MakeEmulatorImage(TZelto& rZelto, const TRZelto_CatalogueEntry& rEntry, const std::string& strTempFolder,
                              TUserMessages& rMessages) {
  std::vector<std::uint8_t> aObject;
  if (!ReadObjectWhole(rZelto, rEntry, rEntry.intSizeInBytes, aObject, rMessages)) return {};
  const TREmulatorImage rImage = EmulatorImage(rEntry, std::move(aObject));
  // strPath stays empty when either the folder or the write fails, so one test below covers both.
  std::string strFolder, strReason, strPath;
  if (EmulatorImageFolder(strTempFolder, strFolder, strReason))
    strPath = WriteEmulatorImageFile(strFolder, rImage.strExtension, rImage.aBytes, strReason, rZelto.strDeviceName());
  if (strPath.empty())
    rMessages.Error("Could not create temporary file '" + Joined(strFolder, kEmulatorImageName + rImage.strExtension) +
                    "'.\n\n" + strReason + ".");
  return strPath;
}

}  // namespace zelto
