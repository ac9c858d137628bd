#pragma once
// A raw block device (/dev/sdX, /dev/mmcblkN, /dev/rdiskN): length and sector
// size come from the device itself.

#include "core/card/FileBlockDevice.h"

class TRawBlockDevice : public TFileBlockDevice {
 public:
  using TFileBlockDevice::TFileBlockDevice;
  bool QueryLength(std::uint64_t& intLength) override;
  bool QuerySectorSize(std::uint32_t& intSectorSize) override;

 protected:
  // Linux: an exclusive claim also opens the device O_EXCL, which the kernel
  // refuses (EBUSY) while a file system on it, or on one of its partitions, is
  // mounted or another program holds it O_EXCL; and mounting it is refused while
  // we hold it. flock alone only keeps out programs that flock too.
  int LockOpenFlags(bool lExclusive) const override;
};
