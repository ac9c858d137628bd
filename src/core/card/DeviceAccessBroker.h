#pragma once
// A system service that opens devices the program may not open itself (on Linux,
// UDisks2: it asks the user, through polkit, for permission) and knows which
// drives are removable. The program's front ends supply one; the core only asks.

#include <string>
#include <vector>

#include "core/card/BlockDevice.h"

class TDeviceAccessBroker {
 public:
  virtual ~TDeviceAccessBroker() = default;

  enum class TOpenResult { Opened, InUse, Failed };
  // A descriptor of its own for the device at strPath: for reading and writing, or
  // for reading only; lExclusive asks for the device's exclusive claim as well.
  // InUse when that claim is held elsewhere; on InUse and Failed strReason says
  // why (a full sentence).
  virtual TOpenResult OpenDevice(const std::string& strPath, bool lWrite, bool lExclusive, int& intHandle,
                                 std::string& strReason) = 0;
  // The whole disks of removable drives that hold no mounted file system and are
  // not the system's, as device paths sorted by name. False when the service is
  // not there; the caller then looks for itself.
  virtual bool ListRemovableDrives(std::vector<std::string>& aDrives) = 0;
};

// The platform's factory, with the broker (may be null) asked whenever the system
// refuses to open a block device.
TBlockDeviceFactory PlatformBlockDeviceFactory(TDeviceAccessBroker* pBroker);
