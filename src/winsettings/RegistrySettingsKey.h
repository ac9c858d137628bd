#pragma once
// The settings key in the Windows registry: HKCU\Software\Orvan\ZeltoExplorer, the
// key the explorer window and zelto share. Numbers and yes/no values are REG_DWORD
// (REG_QWORD beyond 32 bits), texts REG_SZ; value names are the settings' key names.

#include <memory>
#include <string>

#include "core/settings/SettingsKey.h"

class TRegistrySettingsKey final : public TSettingsKey {
 public:
  TRegistrySettingsKey();  // HKCU\Software\Orvan\ZeltoExplorer
  // Another key under HKEY_CURRENT_USER, e.g. "Software\Orvan\ZeltoExplorerTest".
  explicit TRegistrySettingsKey(const std::string& strSubKey);
  ~TRegistrySettingsKey() override;
  TRegistrySettingsKey(const TRegistrySettingsKey&) = delete;
  TRegistrySettingsKey& operator=(const TRegistrySettingsKey&) = delete;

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
  std::string FstrSubKey;
  void* FhKey = nullptr;  // the open HKEY
};

// The key the programs use: the INI file named by the environment variable
// ZELTO_SETTINGS_FILE when it is set (tests, portable use), else the registry key.
std::unique_ptr<TSettingsKey> OpenApplicationSettingsKey();
