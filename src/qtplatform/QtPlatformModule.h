#pragma once
// The Qt-based parts of the platform (the settings store, the UDisks2 broker) as one
// module. The zelto command loads it only when a run needs one of them, so that a
// command on a card image starts without loading Qt at all.
//
// The module is reached through plain C functions only: zelto carries its own C++
// runtime (it starts faster so), and the module uses the system's, which Qt needs, so
// no C++ object, string or exception may cross between them. Texts are UTF-8, and a
// text the module returns is freed with FreeText.

extern "C" {

struct TRQtPlatformApi {
  // The settings store of the INI file pIniFile, or the application's native store
  // when pIniFile is null; null when it could not be made.
  void* (*NewSettings)(const char* pIniFile);
  void (*FreeSettings)(void* pSettings);
  int (*OpenKey)(void* pSettings);  // 1 opened, 0 not
  void (*CloseKey)(void* pSettings);
  int (*ValueExists)(void* pSettings, const char* pName);
  char* (*ReadString)(void* pSettings, const char* pName);  // null only when out of memory
  int (*TryReadInteger)(void* pSettings, const char* pName, long long* pValue);
  void (*WriteString)(void* pSettings, const char* pName, const char* pValue);
  void (*WriteInteger)(void* pSettings, const char* pName, long long intValue);
  void (*FreeText)(char* pText);

  // The UDisks2 broker; null where the module was built without it.
  void* (*NewBroker)();
  void (*FreeBroker)(void* pBroker);
  // 0 opened (*pHandle set), 1 in use, 2 failed; *ppReason is set on 1 and 2.
  int (*OpenDevice)(void* pBroker, const char* pPath, int lWrite, int lExclusive, int* pHandle, char** ppReason);
  // 1 with *ppDrives the drives' paths, one a line; 0 when the service is not there.
  int (*ListRemovableDrives)(void* pBroker, char** ppDrives);
};

using TQtPlatformApiFunction = const TRQtPlatformApi* (*)();
}

inline constexpr char kQtPlatformModuleFile[] = "libzelto_qtplatform.so";
inline constexpr char kQtPlatformApiSymbol[] = "ZeltoQtPlatformApi";
