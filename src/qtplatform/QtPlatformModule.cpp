/*
 * Offers the settings key and the UDisks2 broker as one constant table of plain functions, built
 * from lambdas that capture nothing. A caller takes an opaque pointer from NewSettings or
 * NewBroker, passes it back as the first argument of the other entries and ends with the matching
 * Free entry. The working entries run inside Guarded, and texts leave as malloc copies.
 */
#include "qtplatform/QtPlatformModule.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qtsettings/QtSettingsKey.h"
#ifdef ZELTO_HAVE_UDISKS
#include "qtudisks/UDisksBroker.h"
#endif

namespace {

// The extra byte carries the terminating zero along. The result is null when malloc fails.
char* CopyText(const std::string& str) {
  char* p = static_cast<char*>(std::malloc(str.size() + 1));
  if (p) std::memcpy(p, str.c_str(), str.size() + 1);
  return p;
}

TSettingsKey& Key(void* p) { return *static_cast<TSettingsKey*>(p); }

// No exception may leave the module: each entry answers as a failure instead.
template <class F, class R>
R Guarded(F fn, R failure) {
  try {
    return fn();
  } catch (...) {
    return failure;
  }
}

// The initializers are matched to the fields of TRQtPlatformApi by position, so the order must
// follow the struct, and both branches of the #ifdef must fill the same four places.
const TRQtPlatformApi kApi = {
    [](const char* pIniFile) -> void* {
      return Guarded([&]() -> void* {
        if (pIniFile) return new TQtSettingsKey(pIniFile);
        return new TQtSettingsKey();
      }, static_cast<void*>(nullptr));
    },
    [](void* p) { delete static_cast<TSettingsKey*>(p); },
    [](void* p) { return Guarded([&] { return Key(p).OpenKey() ? 1 : 0; }, 0); },
    [](void* p) { Guarded([&] { Key(p).CloseKey(); return 0; }, 0); },
    [](void* p, const char* pName) { return Guarded([&] { return Key(p).ValueExists(pName) ? 1 : 0; }, 0); },
    [](void* p, const char* pName) {
      return Guarded([&] { return CopyText(Key(p).ReadString(pName)); }, static_cast<char*>(nullptr));
    },
    [](void* p, const char* pName, long long* pValue) {
      return Guarded([&] {
        // std::int64_t may be long rather than long long, and a reference cannot bind across the
        // two, so a local takes the value. *pValue stays untouched on failure.
        std::int64_t intValue = 0;
        if (!Key(p).TryReadInteger(pName, intValue)) return 0;
        *pValue = intValue;
        return 1;
      }, 0);
    },
    [](void* p, const char* pName, const char* pValue) {
      Guarded([&] { Key(p).WriteString(pName, pValue); return 0; }, 0);
    },
    [](void* p, const char* pName, long long intValue) {
      Guarded([&] { Key(p).WriteInteger(pName, intValue); return 0; }, 0);
    },
    [](char* p) { std::free(p); },
#ifdef ZELTO_HAVE_UDISKS
    []() -> void* { return Guarded([]() -> void* { return new TUDisksBroker(); }, static_cast<void*>(nullptr)); },
    [](void* p) { delete static_cast<TUDisksBroker*>(p); },
    [](void* p, const char* pPath, int lWrite, int lExclusive, int* pHandle, char** ppReason) {
      return Guarded([&] {
        std::string strReason;
        const auto result =
            static_cast<TUDisksBroker*>(p)->OpenDevice(pPath, lWrite != 0, lExclusive != 0, *pHandle, strReason);
        // An opened device leaves *ppReason alone. For a device in use the reason is an empty
        // text, because OpenDevice gives none.
        if (result == TDeviceAccessBroker::TOpenResult::Opened) return 0;
        *ppReason = CopyText(strReason);
        return result == TDeviceAccessBroker::TOpenResult::InUse ? 1 : 2;
      }, 2);
    },
    [](void* p, char** ppDrives) {
      return Guarded([&] {
        std::vector<std::string> aDrives;
        if (!static_cast<TUDisksBroker*>(p)->ListRemovableDrives(aDrives)) return 0;
        std::string strLines;
        // Each path ends with a newline, the last one too: /dev/sdb and /dev/sdc give two complete
        // lines. No drives give an empty text and still 1, which differs from a missing service.
        for (const std::string& strDrive : aDrives) strLines += strDrive + "\n";
        *ppDrives = CopyText(strLines);
        return *ppDrives ? 1 : 0;
      }, 0);
    },
#else
    []() -> void* { return nullptr; },
    [](void*) {},
    [](void*, const char*, int, int, int*, char**) { return 2; },
    [](void*, char**) { return 0; },
#endif
};

}  // namespace

// The table is static, so the caller never frees it. C linkage keeps the symbol name as
// kQtPlatformApiSymbol spells it.
extern "C" __attribute__((visibility("default"))) const TRQtPlatformApi* ZeltoQtPlatformApi() { return &kApi; }
