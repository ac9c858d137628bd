#pragma once
// A settings key held in memory, for tests: it stores texts and numbers with
// their type, can refuse to open, and logs every write in order.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/settings/SettingsKey.h"

class TMemorySettingsKey final : public TSettingsKey {
 public:
  enum class TValueType { Text, Integer };
  struct TRValue {
    TValueType type = TValueType::Text;
    std::string strText;
    std::int64_t intNumber = 0;
  };
  struct TRWrite {
    std::string strName;
    TValueType type;
    bool operator==(const TRWrite&) const = default;
  };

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

  // Test control and inspection.
  void SetText(const std::string& strName, const std::string& strValue);
  void SetInteger(const std::string& strName, std::int64_t intValue);
  void Remove(const std::string& strName) { FaValues.erase(strName); }
  const std::map<std::string, TRValue>& aValues() const { return FaValues; }
  const std::vector<TRWrite>& aWrites() const { return FaWrites; }
  void ClearWrites() { FaWrites.clear(); }
  bool lOpen() const { return FlOpen; }
  int intOpenCount() const { return FintOpenCount; }
  // A key that can be neither opened nor created.
  bool lRefuseOpen = false;

 private:
  std::map<std::string, TRValue> FaValues;
  std::vector<TRWrite> FaWrites;
  bool FlOpen = false;
  int FintOpenCount = 0;
};
