#pragma once
// Picks the card drives out of what UDisks2 reports: the whole disks of
// removable drives, leaving out every drive that the running system uses.

#include <string>
#include <vector>

// One org.freedesktop.UDisks2.Block object (a whole disk or a partition).
struct TRUDisksBlock {
  std::string strDevice;                  // "/dev/sdb"
  std::string strDrive;                   // the object path of its drive, "/" when it has none
  bool lPartition = false;                // it has the Partition interface
  bool lHintSystem = false;               // UDisks2 counts it as the system's
  std::vector<std::string> aMountPoints;  // of its Filesystem interface
};

// One org.freedesktop.UDisks2.Drive object.
struct TRUDisksDrive {
  std::string strObject;
  bool lRemovable = false;       // the drive itself can be unplugged
  bool lMediaRemovable = false;  // its medium (the card) can be taken out
};

// Device paths, sorted, of the whole-disk blocks whose drive is removable (either
// way) and none of whose blocks is the system's or holds a mounted file system.
std::vector<std::string> SelectUDisksCardDrives(const std::vector<TRUDisksBlock>& aBlocks,
                                                const std::vector<TRUDisksDrive>& aDrives);
