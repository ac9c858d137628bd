#pragma once
// The candidate card drives: the drives that may hold the card, with one of them
// preselected as the default of the "MMCDrive" setting. Built once at start-up.

#include <cstddef>
#include <string>
#include <vector>

#include "core/card/BlockDevice.h"

struct TRCandidateDrives {
  std::vector<std::string> aDrives;  // drive letters on Windows, device paths elsewhere
  std::size_t intPreselected = 0;    // meaningful only when aDrives is not empty
  // The preselected drive, or empty when there is no candidate.
  std::string strPreselectedDrive() const;
};

class TDeviceAccessBroker;

// The platform's candidates: Windows' removable drives (A: excluded); on Linux
// the drives pBroker lists, or where it is null or has no list the whole disks
// that ListLinuxCardDisks finds; elsewhere none.
TRCandidateDrives EnumeratePossibleMMCDrives(const std::string& strMMCDrive, const TBlockDeviceFactory& fnDeviceFactory,
                                             TDeviceAccessBroker* pBroker = nullptr);

// Preselects among aDrives: the last drive whose device opens and answers the
// length query while strMMCDrive is empty or names it; otherwise the first.
TRCandidateDrives PreselectDrive(std::vector<std::string> aDrives, const std::string& strMMCDrive,
                                 const TBlockDeviceFactory& fnDeviceFactory);

// Where the Linux listing looks; tests point these at a fake tree. A file that
// cannot be read counts as empty.
struct TRLinuxDriveSources {
  std::string strSysBlock = "/sys/block";
  std::string strMounts = "/proc/self/mounts";        // "source mountpoint type ..."
  std::string strMountInfo = "/proc/self/mountinfo";  // gives major:minor too ("/dev/root")
  std::string strSwaps = "/proc/swaps";
  std::string strDevDir = "/dev";
};

// Whole disks that are removable or attached through USB or an MMC/SD host,
// sorted by name, as device paths (strDevDir + "/" + name). A disk is left out
// when it or one of its partitions is mounted, used as swap, or held by another
// block device (device mapper, RAID): it belongs to the running system.
std::vector<std::string> ListLinuxCardDisks(const TRLinuxDriveSources& rSources);
