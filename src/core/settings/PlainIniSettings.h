#pragma once
// The settings file read without the settings library, for a command that would
// otherwise spend most of its time loading that library. Only the plainest form of
// the file is read here: lines "Name=value" whose names and values need no escaping
// in the library's INI format. Any other file, any other value, and any write that
// changes what the file holds go to the full store, made when first needed, so the
// two never disagree about what a file says.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/settings/SettingsKey.h"

namespace zelto {
// A stored number as the library reads one (decimal, an optional sign, spaces around
// it), or a yes/no word ("true"/"false") as another tool may write it.
bool ParseSettingInteger(const std::string& strText, std::int64_t& intValue);
}  // namespace zelto

// The top-level values of an INI text, or nothing when any line is not in the plain
// form: a name of letters, digits and '_'; a value of printable ASCII characters
// other than '"', '\\', ';', ',' and '=', with spaces or tabs only between them
// and no leading '@'; "[General]" or another plain section header; blank lines. A
// name given twice, or twice in different case, also makes the text not plain.
std::optional<std::map<std::string, std::string>> ReadPlainIniValues(const std::string& strText);

class TPlainIniSettingsKey final : public TSettingsKey {
 public:
  // fnFullStore makes the full store of the same file, for writes; it may fail
  // (null), and then writes are dropped.
  using TFullStore = std::function<std::unique_ptr<TSettingsKey>()>;
  TPlainIniSettingsKey(std::map<std::string, std::string> aValues, TFullStore fnFullStore);
  ~TPlainIniSettingsKey() override;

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

  // Whether the full store has been asked for (tests).
  bool lUsedFullStore() const { return FlFullStoreMade; }

 private:
  // The full store, opened as this key is; null when it could not be made. Once
  // made, it answers reads too, so that they see what was written.
  TSettingsKey* FullStore();
  void WriteText(const std::string& strName, const std::string& strText, const std::function<void(TSettingsKey&)>& fnWrite);

  std::map<std::string, std::string> FaValues;
  TFullStore FfnFullStore;
  std::unique_ptr<TSettingsKey> FpFullStore;
  bool FlFullStoreMade = false;
  bool FlOpen = false;
};
