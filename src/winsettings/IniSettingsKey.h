#pragma once
// A settings key kept in an INI file, in the layout QSettings writes: the values in
// the [General] section, texts quoted and escaped where QSettings would. Used on
// Windows when ZELTO_SETTINGS_FILE names a file; the file is written when the key
// is closed, and only when a value changed.

#include <filesystem>
#include <map>
#include <string>

#include "core/settings/PlainIniSettings.h"
#include "core/settings/SettingsKey.h"

class TIniSettingsKey final : public TSettingsKey {
 public:
  explicit TIniSettingsKey(std::filesystem::path pathFile);
  ~TIniSettingsKey() override;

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
  std::filesystem::path FpathFile;
  bool FlOpen = false;
  bool FlChanged = false;
  std::map<std::string, std::string> FaValues;  // [General], decoded
  std::string FstrOtherSections;                // kept as they were read
};

namespace zelto {
// A value as an INI line holds it, and back (quotes, backslash escapes; a comma
// outside quotes stays a comma).
std::string EncodeIniValue(const std::string& strValue);
std::string DecodeIniValue(const std::string& strRaw);
}  // namespace zelto
