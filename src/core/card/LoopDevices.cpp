/*
 * Matches card image files with the loop devices over them by asking the kernel through /sys, in
 * both directions: from a file to its devices and from a device to its file. Both lookups read the
 * same backing_file entry, and neither reports an error: what can't be examined gives an empty
 * answer. On systems other than Linux both answer empty.
 */
#include "core/card/LoopDevices.h"

#ifdef __linux__

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <memory>

namespace zelto {

namespace {

// The kernel's one-line answer in a /sys file, without its line break.
std::string SysLine(const std::string& strPath) {
  std::ifstream in(strPath);
  // Stays empty when the file can't be opened, which both callers take as no backing file.
  std::string strLine;
  std::getline(in, strLine);
  return strLine;
}

}  // namespace

std::vector<std::string> LoopDevicesOver(const std::string& strPath) {
  std::vector<std::string> aDevices;
  struct stat rFile {};
  if (::stat(strPath.c_str(), &rFile) != 0 || !S_ISREG(rFile.st_mode)) return aDevices;
  const std::unique_ptr<DIR, int (*)(DIR*)> pDir(::opendir("/sys/block"), ::closedir);
  if (!pDir) return aDevices;
  while (const dirent* pEntry = ::readdir(pDir.get())) {
    const std::string strName = pEntry->d_name;
    if (strName.rfind("loop", 0) != 0) continue;
    // Unbound loop devices have no backing file; a deleted one no longer stats.
    const std::string strBacking = SysLine("/sys/block/" + strName + "/loop/backing_file");
    struct stat rBacking {};
    if (strBacking.empty() || ::stat(strBacking.c_str(), &rBacking) != 0) continue;
    // Inode numbers are unique only within one file system, so the device numbers must agree too.
    if (rBacking.st_dev == rFile.st_dev && rBacking.st_ino == rFile.st_ino) aDevices.push_back("/dev/" + strName);
  }
  return aDevices;
}

std::string LoopBackingFile(const std::string& strPath) {
  struct stat rDevice {};
  if (::stat(strPath.c_str(), &rDevice) != 0 || !S_ISBLK(rDevice.st_mode)) return {};
  // Looked up by device number, as in /sys/dev/block/7:0, so a symlink to the device works as
  // well.
  return SysLine("/sys/dev/block/" + std::to_string(major(rDevice.st_rdev)) + ":" +
                 std::to_string(minor(rDevice.st_rdev)) + "/loop/backing_file");
}

}  // namespace zelto

#else

namespace zelto {

std::vector<std::string> LoopDevicesOver(const std::string&) { return {}; }
std::string LoopBackingFile(const std::string&) { return {}; }

}  // namespace zelto

#endif
