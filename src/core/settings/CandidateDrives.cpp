/*
 * Builds the list of drives that may hold the card and picks one as the default. On Linux the
 * mount, swap and mountinfo tables are first gathered into one set of names and numbers in use;
 * the disks under the block folder are then tested against that set and their own sysfs files. A
 * broker's list, where there is one, replaces that scan, and Windows supplies drive letters
 * instead. Whatever the source, the list ends in PreselectDrive, which opens devices to see which
 * ones answer.
 */
#include "core/settings/CandidateDrives.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>

#include "core/card/DeviceAccessBroker.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cwchar>
#include <cwctype>
#include <iterator>
#endif

namespace fs = std::filesystem;

std::string TRCandidateDrives::strPreselectedDrive() const {
  return intPreselected < aDrives.size() ? aDrives[intPreselected] : std::string();
}

namespace {

bool DeviceAnswers(const std::string& strDrive, const TBlockDeviceFactory& fnDeviceFactory) {
  std::unique_ptr<TBlockDevice> pDevice = fnDeviceFactory(strDrive);
  if (!pDevice) return false;
  std::string strReason;
  if (!pDevice->Open(strReason)) return false;
  std::uint64_t intLength = 0;
  const bool lAnswered = pDevice->QueryLength(intLength);
  pDevice->Close();
  return lAnswered;
}

// A file that cannot be opened gives an empty string, so callers can compare with "1" or "5"
// without a separate test. Trailing blanks and line ends are cut so that such exact comparisons
// hold.
std::string FirstLine(const fs::path& path) {
  std::ifstream file(path);
  std::string strLine;
  std::getline(file, strLine);
  while (!strLine.empty() && (strLine.back() == '\n' || strLine.back() == ' ' || strLine.back() == '\r'))
    strLine.pop_back();
  return strLine;
}

// is_empty gives false when it fails, so a folder that exists but cannot be read counts as having
// entries, and DiskInUse then treats the disk as held.
bool DirectoryHasEntries(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec) && !fs::is_empty(path, ec);
}

bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }

// /proc/mounts writes a space in a device name as "\040".
std::string UnescapeMountField(const std::string& str) {
  std::string strOut;
  for (std::size_t i = 0; i < str.size(); ++i) {
    if (str[i] == '\\' && i + 3 < str.size() && IsOctalDigit(str[i + 1]) && IsOctalDigit(str[i + 2]) &&
        IsOctalDigit(str[i + 3])) {
      // Three octal digits make one byte: for "\040" this is 0*64 + 4*8 + 0 = 32, a space. Adding
      // 3 to i, with the loop's own step, passes all four characters.
      strOut += static_cast<char>((str[i + 1] - '0') * 64 + (str[i + 2] - '0') * 8 + (str[i + 3] - '0'));
      i += 3;
    } else {
      strOut += str[i];
    }
  }
  return strOut;
}

struct TRInUse {
  std::set<std::string> aNames;    // kernel block names, e.g. "sda1"
  std::set<std::string> aNumbers;  // "major:minor"
};

// The kernel name behind a device source such as "/dev/sdb1" or "/dev/mapper/x".
void AddSourceName(const std::string& strSource, const std::string& strDevDir, TRInUse& rInUse) {
  constexpr std::string_view kDev = "/dev/";
  if (strSource.compare(0, kDev.size(), kDev) != 0) return;
  const std::string strRest = strSource.substr(kDev.size());
  std::error_code ec;
  fs::path path = fs::path(strDevDir) / strRest;
  // A mapper name is often a link to the real node, for example "/dev/mapper/x" to "/dev/dm-0",
  // and only the last part of the resolved path matches the names under the block folder. If
  // resolving fails, the unresolved name is kept.
  if (fs::is_symlink(path, ec)) {
    const fs::path target = fs::canonical(path, ec);
    if (!ec) path = target;
  }
  rInUse.aNames.insert(path.filename().string());
}

void ReadDeviceList(const std::string& strFile, std::size_t intSkipLines, const std::string& strDevDir,
                    TRInUse& rInUse) {
  std::ifstream file(strFile);
  std::string strLine;
  for (std::size_t i = 0; std::getline(file, strLine); ++i) {
    if (i < intSkipLines) continue;
    std::istringstream fields(strLine);
    std::string strSource;
    if (fields >> strSource) AddSourceName(UnescapeMountField(strSource), strDevDir, rInUse);
  }
}

// mountinfo: "id parent major:minor root mountpoint options [tags] - type source superoptions".
void ReadMountInfo(const std::string& strFile, const std::string& strDevDir, TRInUse& rInUse) {
  std::ifstream file(strFile);
  std::string strLine;
  while (std::getline(file, strLine)) {
    std::istringstream fields(strLine);
    std::string strId, strParent, strNumbers, strField;
    if (!(fields >> strId >> strParent >> strNumbers)) continue;
    // The numbers are kept before the source is looked at, because a source such as "/dev/root"
    // may match no kernel name while its major:minor still identifies the partition.
    rInUse.aNumbers.insert(strNumbers);
    while (fields >> strField && strField != "-") {
    }
    std::string strType, strSource;
    if (fields >> strType >> strSource) AddSourceName(UnescapeMountField(strSource), strDevDir, rInUse);
  }
}

// The disk itself and each of its partitions (subfolders holding a "partition" file).
std::vector<fs::path> DiskAndPartitions(const fs::path& disk) {
  std::vector<fs::path> aParts{disk};
  std::error_code ec;
  for (fs::directory_iterator it(disk, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ecEntry;
    if (it->is_directory(ecEntry) && fs::exists(it->path() / "partition", ecEntry)) aParts.push_back(it->path());
  }
  return aParts;
}

// One hit on the disk or a partition is enough: with "sdb1" mounted, "sdb" is in use although its
// own name is not in the set. Names, numbers and holders are tested separately because a use may
// show in only one of them.
bool DiskInUse(const fs::path& disk, const TRInUse& rInUse) {
  for (const fs::path& part : DiskAndPartitions(disk)) {
    if (rInUse.aNames.count(part.filename().string())) return true;
    const std::string strNumbers = FirstLine(part / "dev");
    if (!strNumbers.empty() && rInUse.aNumbers.count(strNumbers)) return true;
    if (DirectoryHasEntries(part / "holders")) return true;
  }
  return false;
}

// Where the disk hangs in the device tree (the target of its /sys/block link).
std::string DevicePath(const fs::path& disk) {
  std::error_code ec;
  const fs::path target = fs::canonical(disk, ec);
  return (ec ? disk : target).generic_string();
}

bool AttachedThroughUsbOrMmc(const std::string& strDevicePath) {
  for (const fs::path& part : fs::path(strDevicePath)) {
    const std::string str = part.string();
    if (str.rfind("usb", 0) == 0 || str.rfind("mmc", 0) == 0) return true;
  }
  return false;
}

bool IsVirtual(const std::string& strDevicePath) {
  return strDevicePath.find("/devices/virtual/") != std::string::npos;
}

// "mmcblk0boot1", "mmcblk0rpmb": the boot and RPMB areas of an eMMC chip.
bool IsMmcSpecialArea(std::string_view strName) {
  constexpr std::string_view kMmc = "mmcblk";
  if (strName.substr(0, kMmc.size()) != kMmc) return false;
  std::size_t i = kMmc.size();
  const std::size_t intDigitsStart = i;
  while (i < strName.size() && std::isdigit(static_cast<unsigned char>(strName[i]))) ++i;
  if (i == intDigitsStart) return false;
  const std::string_view strRest = strName.substr(i);
  if (strRest == "rpmb") return true;
  // For "mmcblk0boot1" the digits end at index 7 and the rest is "boot1", whose tail "1" is all
  // digits, so the result is true. "mmcblk0" leaves an empty rest and "mmcblk0p1" leaves "p1", so
  // both give false.
  if (strRest.substr(0, 4) != "boot" || strRest.size() == 4) return false;
  return std::all_of(strRest.begin() + 4, strRest.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

bool IsCandidateDisk(const fs::path& disk, const TRInUse& rInUse) {
  if (IsMmcSpecialArea(disk.filename().string())) return false;
  const std::string strDevicePath = DevicePath(disk);
  if (IsVirtual(strDevicePath)) return false;                    // loop, RAM, zram, device mapper
  if (FirstLine(disk / "device" / "type") == "5") return false;  // optical drives
  if (FirstLine(disk / "removable") != "1" && !AttachedThroughUsbOrMmc(strDevicePath)) return false;
  return !DiskInUse(disk, rInUse);
}

#ifdef _WIN32
std::vector<std::string> ListWindowsRemovableDrives() {
  std::vector<std::string> aDrives;
  wchar_t aBuffer[512] = {};
  const DWORD intLength = GetLogicalDriveStringsW(static_cast<DWORD>(std::size(aBuffer) - 1), aBuffer);
  if (intLength == 0 || intLength >= std::size(aBuffer)) return aDrives;
  // The roots lie end to end, each closed by a null, with an empty one last: from "C:\" the step
  // is 3 + 1 characters to the next root.
  for (const wchar_t* pRoot = aBuffer; *pRoot != L'\0'; pRoot += std::wcslen(pRoot) + 1) {
    if (GetDriveTypeW(pRoot) != DRIVE_REMOVABLE) continue;
    const auto chLetter = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(pRoot[0])));
    if (chLetter < L'A' || chLetter > L'Z' || chLetter == L'A') continue;  // a floppy drive A: is never offered
    aDrives.emplace_back(1, static_cast<char>(chLetter));
  }
  return aDrives;
}
#endif

}  // namespace

TRCandidateDrives PreselectDrive(std::vector<std::string> aDrives, const std::string& strMMCDrive,
                                 const TBlockDeviceFactory& fnDeviceFactory) {
  TRCandidateDrives rCandidates;
  for (std::size_t i = 0; i < aDrives.size(); ++i) {
    // The name is compared first, so with a drive set no other device is opened. There is no early
    // exit, so a later answer replaces an earlier one: of E, F and G with E and F answering and
    // nothing set, the index ends at 1, which is F.
    if ((strMMCDrive.empty() || strMMCDrive == aDrives[i]) && DeviceAnswers(aDrives[i], fnDeviceFactory))
      rCandidates.intPreselected = i;
  }
  rCandidates.aDrives = std::move(aDrives);
  return rCandidates;
}

std::vector<std::string> ListLinuxCardDisks(const TRLinuxDriveSources& rSources) {
  TRInUse rInUse;
  ReadDeviceList(rSources.strMounts, 0, rSources.strDevDir, rInUse);
  // The swap table starts with a line of column headings, which the 1 skips; the mount table has
  // none.
  ReadDeviceList(rSources.strSwaps, 1, rSources.strDevDir, rInUse);
  ReadMountInfo(rSources.strMountInfo, rSources.strDevDir, rInUse);

  std::vector<std::string> aNames;
  std::error_code ec;
  for (fs::directory_iterator it(rSources.strSysBlock, ec), end; !ec && it != end; it.increment(ec)) {
    if (IsCandidateDisk(it->path(), rInUse)) aNames.push_back(it->path().filename().string());
  }
  // Directory order is not specified; sorting gives the list a fixed order, and PreselectDrive's
  // choice of the last answering drive depends on that order.
  std::sort(aNames.begin(), aNames.end());
  std::vector<std::string> aDrives;
  for (const std::string& strName : aNames) aDrives.push_back(rSources.strDevDir + "/" + strName);
  return aDrives;
}

TRCandidateDrives EnumeratePossibleMMCDrives(const std::string& strMMCDrive, const TBlockDeviceFactory& fnDeviceFactory,
                                             TDeviceAccessBroker* pBroker) {
#if defined(_WIN32)
  (void)pBroker;
  return PreselectDrive(ListWindowsRemovableDrives(), strMMCDrive, fnDeviceFactory);
#elif defined(__linux__)
  std::vector<std::string> aDrives;
  // A failed broker call falls through to the scan, whose result replaces anything left in
  // aDrives.
  if (!pBroker || !pBroker->ListRemovableDrives(aDrives)) aDrives = ListLinuxCardDisks(TRLinuxDriveSources{});
  return PreselectDrive(std::move(aDrives), strMMCDrive, fnDeviceFactory);
#else
  (void)pBroker;
  return PreselectDrive({}, strMMCDrive, fnDeviceFactory);
#endif
}
