#include "core/settings/UDisksDrives.h"

#include <algorithm>
#include <set>

std::vector<std::string> SelectUDisksCardDrives(const std::vector<TRUDisksBlock>& aBlocks,
                                                const std::vector<TRUDisksDrive>& aDrives) {
  std::set<std::string> aRemovable;
  for (const TRUDisksDrive& rDrive : aDrives)
    if (rDrive.lRemovable || rDrive.lMediaRemovable) aRemovable.insert(rDrive.strObject);
  // A drive that any of its blocks ties to the running system is never offered.
  std::set<std::string> aInUse;
  for (const TRUDisksBlock& rBlock : aBlocks)
    if (rBlock.lHintSystem || !rBlock.aMountPoints.empty()) aInUse.insert(rBlock.strDrive);
  std::vector<std::string> aDevices;
  for (const TRUDisksBlock& rBlock : aBlocks) {
    if (rBlock.lPartition || rBlock.strDevice.empty()) continue;
    if (aRemovable.count(rBlock.strDrive) && !aInUse.count(rBlock.strDrive)) aDevices.push_back(rBlock.strDevice);
  }
  std::sort(aDevices.begin(), aDevices.end());
  return aDevices;
}
