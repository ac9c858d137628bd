#pragma once
// The card as the store sees it: a volume of whole sectors. Implementations exist
// for card image files, Linux and macOS block devices and Windows volumes; tests
// use a memory device.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TBlockDevice {
 public:
  virtual ~TBlockDevice() = default;

  // Opens for reading and writing. On failure strReason holds the system's reason.
  virtual bool Open(std::string& strReason) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;

  // Length of the volume in bytes; false when the medium does not answer.
  virtual bool QueryLength(std::uint64_t& intLength) = 0;
  virtual bool QuerySectorSize(std::uint32_t& intSectorSize) = 0;

  // Reads up to intCount bytes at a sector-aligned offset. Returns the bytes read
  // (fewer at the end of the medium), or -1 on failure with strReason set.
  virtual std::int64_t Read(std::uint64_t intOffset, void* pBuffer, std::size_t intCount, std::string& strReason) = 0;
  // Writes whole sectors; true only when all bytes were accepted.
  virtual bool Write(std::uint64_t intOffset, const void* pBuffer, std::size_t intCount, std::string& strReason) = 0;
  // Makes every accepted write durable.
  virtual bool Sync(std::string& strReason) = 0;

  // Claims the card for as long as this object lives (whether or not it is open
  // at the moment): shared for readers, exclusive for a writer. Never waits.
  // InUse when another holder is in the way (another program, or a file system
  // the system has mounted from the device), with strReason saying so; Failed
  // when the claim could not be asked for. Devices without a notion of sharing
  // answer Locked.
  enum class TLockResult { Locked, InUse, Failed };
  virtual TLockResult Lock(bool lExclusive, std::string& strReason) {
    (void)lExclusive;
    (void)strReason;
    return TLockResult::Locked;
  }
};

// Creates the device for a configured drive name (device path or image file).
using TBlockDeviceFactory = std::function<std::unique_ptr<TBlockDevice>(const std::string& strDrivename)>;

// The platform's factory: a card image file, a raw block device or a Windows volume letter.
std::unique_ptr<TBlockDevice> OpenPlatformBlockDevice(const std::string& strDrivename);

// How a drive name appears in messages: "E:" for a Windows letter, the path elsewhere.
std::string DriveDisplayName(const std::string& strDrivename);
