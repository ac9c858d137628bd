#pragma once
// The zelto command's settings key and device broker where they live in the Qt module
// (qtplatform/QtPlatformModule.h): the module is loaded at the first call that needs
// it, so a run on a card image with a plain settings file never loads Qt.

#include <memory>
#include <string>

#include "core/card/DeviceAccessBroker.h"
#include "core/settings/SettingsKey.h"
#include "core/ui/UserMessages.h"

class TQtPlatformLoader {
 public:
  explicit TQtPlatformLoader(TUserMessages& rMessages) : FrMessages(rMessages) {}
  TQtPlatformLoader(const TQtPlatformLoader&) = delete;
  TQtPlatformLoader& operator=(const TQtPlatformLoader&) = delete;

  // The settings key of the INI file named by ZELTO_SETTINGS_FILE, or else the
  // application's native key. A plain file is read here; the module reads the rest
  // and writes every change.
  std::unique_ptr<TSettingsKey> OpenSettingsKey();
  // A broker that loads the module when it is first asked.
  std::unique_ptr<TDeviceAccessBroker> NewDeviceBroker();

  // The module's functions, or null with the reason in strError.
  const struct TRQtPlatformApi* Api(std::string& strError);

 private:
  // The module's store; null, with a warning shown, when it cannot be had.
  // lValuesRead: the values were read without it, only saving them needs it.
  std::unique_ptr<TSettingsKey> NewQtSettingsKey(const std::string& strIniFile, bool lValuesRead);

  TUserMessages& FrMessages;
  const struct TRQtPlatformApi* FpApi = nullptr;
  bool FlTried = false;
  std::string FstrLoadError;
};
