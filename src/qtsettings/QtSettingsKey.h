#pragma once
// The settings key on QSettings: "Orvan"/"ZeltoExplorer" in the native format
// (the registry key HKCU\Software\Orvan\ZeltoExplorer on Windows, the user's
// config file elsewhere), or an INI file named by the caller. Numbers and yes/no
// values are stored as integers, which the registry keeps as REG_DWORD.

#include <memory>
#include <string>

#include "core/settings/SettingsKey.h"

class QSettings;

class TQtSettingsKey final : public TSettingsKey {
 public:
  TQtSettingsKey();                                        // the application's native key
  explicit TQtSettingsKey(const std::string& strIniFile);  // an INI file instead
  ~TQtSettingsKey() override;

  bool OpenKey() override;
  void CloseKey() override;
  bool ValueExists(const std::string& strName) override;
  std::string ReadString(const std::string& strName) override;
  std::int64_t ReadInteger(const std::string& strName) override;
  bool ReadBool(const std::string& strName) override;
  void WriteString(const std::string& strName, const std::string& strValue) override;
  void WriteInteger(const std::string& strName, std::int64_t intValue) override;
  void WriteBool(const std::string& strName, bool lValue) override;
  bool TryReadInteger(const std::string& strName, std::int64_t& intValue) override;

 private:
  std::string FstrIniFile;  // empty: the native key
  std::unique_ptr<QSettings> FpSettings;
};

// The key the programs use: the INI file named by the environment variable
// ZELTO_SETTINGS_FILE when it is set (tests, portable use), else the native key.
std::unique_ptr<TSettingsKey> OpenApplicationSettingsKey();
