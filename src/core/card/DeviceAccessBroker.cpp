#include "core/card/DeviceAccessBroker.h"

#ifndef _WIN32
#include "core/card/RawBlockDevice.h"
#endif

TBlockDeviceFactory PlatformBlockDeviceFactory(TDeviceAccessBroker* pBroker) {
#ifdef _WIN32
  (void)pBroker;  // Windows volumes are opened by the program itself
  return OpenPlatformBlockDevice;
#else
  return [pBroker](const std::string& strDrivename) { return OpenPosixBlockDevice(strDrivename, pBroker); };
#endif
}
