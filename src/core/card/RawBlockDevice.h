#pragma once
// A raw block device (/dev/sdX, /dev/mmcblkN, /dev/rdiskN): length and sector
// size come from the device itself. When the system refuses to open it (the user
// is not in the 'disk' group), the broker, where there is one, is asked for the
// descriptor instead.

#include "core/card/DeviceAccessBroker.h"
#include "core/card/FileBlockDevice.h"

class TRawBlockDevice : public TFileBlockDevice {
 public:
  explicit TRawBlockDevice(std::string strPath, TDeviceAccessBroker* pBroker = nullptr)
      : TFileBlockDevice(std::move(strPath)), FpBroker(pBroker) {}
  bool Open(std::string& strReason) override;
  bool QueryLength(std::uint64_t& intLength) override;
  bool QuerySectorSize(std::uint32_t& intSectorSize) override;

 protected:
  // Linux: an exclusive claim also opens the device O_EXCL, which the kernel
  // refuses (EBUSY) while a file system on it, or on one of its partitions, is
  // mounted or another program holds it O_EXCL; and mounting it is refused while
  // we hold it. flock alone only keeps out programs that flock too.
  int LockOpenFlags(bool lExclusive) const override;
  TLockResult OpenClaim(bool lExclusive, int& intHandle, std::string& strReason) override;
  // A loop device locks its backing file as an image file is locked.
  TLockResult ClaimRelated(bool lExclusive, std::string& strReason) override;

 private:
  // Asks the broker after the system refused (FstrRefusal); the refusal stays
  // in the reason, followed by what the broker said and what the user can do.
  TDeviceAccessBroker::TOpenResult OpenThroughBroker(bool lWrite, bool lExclusive, int& intHandle,
                                                     std::string& strReason);
  // A descriptor the broker handed over may be of a card image file.
  bool lRegularFile() const;

  TDeviceAccessBroker* FpBroker;
  std::string FstrRefusal;  // the system's refusal, once the broker has taken over
};

// An image file or, for a block or character device, a raw device that asks
// pBroker (may be null) when it is refused.
std::unique_ptr<TBlockDevice> OpenPosixBlockDevice(const std::string& strDrivename, TDeviceAccessBroker* pBroker);
