/*
 * Decides whether a path names the card by comparing files, not path texts. The path is first
 * compared with the card's device name itself; on Linux a loop device is then traced through sysfs
 * to its image file, and that is compared too. An error in a comparison counts as no match.
 */
#include "core/pcfiles/CardIdentity.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/add/PCFile.h"

#ifdef __linux__
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

namespace zelto {

namespace {

bool SameFile(const std::string& strA, const std::string& strB) {
  std::error_code ec;
  return std::filesystem::equivalent(PathFromText(strA), PathFromText(strB), ec) && !ec;
}

#ifdef __linux__
// The file a loop device (or a partition of one) reads from; empty for any other device.
std::string LoopBackingFile(const std::string& strDevice) {
  struct stat rStat {};
  if (::stat(strDevice.c_str(), &rStat) != 0 || !S_ISBLK(rStat.st_mode)) return {};
  const std::string strSys =
      "/sys/dev/block/" + std::to_string(major(rStat.st_rdev)) + ":" + std::to_string(minor(rStat.st_rdev));
  // The first entry fits a whole loop device. The sysfs link of a partition leads into its
  // parent's directory, so ".." reaches the loop device.
  for (const char* strLoop : {"/loop/backing_file", "/../loop/backing_file"}) {
    std::ifstream file(strSys + strLoop);
    std::string strLine;
    if (!std::getline(file, strLine) || strLine.empty()) continue;
    constexpr std::string_view kDeleted = " (deleted)";
    // The kernel adds this suffix once the file is unlinked: "/a/x.img (deleted)" becomes
    // "/a/x.img".
    if (strLine.ends_with(kDeleted)) strLine.resize(strLine.size() - kDeleted.size());
    return strLine;
  }
  return {};
}
#endif

}  // namespace

bool IsTheCard(const std::string& strPath, const std::string& strCardDevice) {
  if (strCardDevice.empty()) return false;
  if (SameFile(strPath, strCardDevice)) return true;
#ifdef __linux__
  const std::string strBacking = LoopBackingFile(strCardDevice);
  if (!strBacking.empty() && SameFile(strPath, strBacking)) return true;
#endif
  return false;
}

}  // namespace zelto
