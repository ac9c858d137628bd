/*
 * Keeps typed values in one map and a separate log of writes. The Write methods go through SetText
 * or SetInteger and then add to the log, while a direct Set call changes the value unlogged, so
 * tests can prepare data without disturbing aWrites. Reads convert between the two types, and
 * being open or closed is only recorded: it blocks neither reads nor writes.
 */
#include "core/settings/MemorySettingsKey.h"

#include <charconv>

bool TMemorySettingsKey::OpenKey() {
  if (lRefuseOpen) return false;
  FlOpen = true;
  // Refused opens are not counted, and opening again without a close counts again.
  ++FintOpenCount;
  return true;
}

void TMemorySettingsKey::CloseKey() { FlOpen = false; }

bool TMemorySettingsKey::ValueExists(const std::string& strName) { return FaValues.count(strName) != 0; }

std::string TMemorySettingsKey::ReadString(const std::string& strName) {
  const auto it = FaValues.find(strName);
  if (it == FaValues.end()) return {};
  return it->second.type == TValueType::Text ? it->second.strText : std::to_string(it->second.intNumber);
}

bool TMemorySettingsKey::TryReadInteger(const std::string& strName, std::int64_t& intValue) {
  const auto it = FaValues.find(strName);
  if (it == FaValues.end()) return false;
  if (it->second.type == TValueType::Integer) {
    intValue = it->second.intNumber;
    return true;
  }
  const std::string& str = it->second.strText;
  std::int64_t intParsed = 0;
  // The whole text must be a number: "12" gives 12, while "12a", " 12" or a value out of range
  // fails and leaves intValue as it was.
  const auto [pEnd, ec] = std::from_chars(str.data(), str.data() + str.size(), intParsed);
  if (ec != std::errc() || pEnd != str.data() + str.size() || str.empty()) return false;
  intValue = intParsed;
  return true;
}

std::int64_t TMemorySettingsKey::ReadInteger(const std::string& strName) {
  std::int64_t intValue = 0;
  return TryReadInteger(strName, intValue) ? intValue : 0;
}

bool TMemorySettingsKey::ReadBool(const std::string& strName) { return ReadInteger(strName) != 0; }

void TMemorySettingsKey::SetText(const std::string& strName, const std::string& strValue) {
  FaValues[strName] = TRValue{TValueType::Text, strValue, 0};
}

void TMemorySettingsKey::SetInteger(const std::string& strName, std::int64_t intValue) {
  FaValues[strName] = TRValue{TValueType::Integer, {}, intValue};
}

void TMemorySettingsKey::WriteString(const std::string& strName, const std::string& strValue) {
  SetText(strName, strValue);
  FaWrites.push_back({strName, TValueType::Text});
}

void TMemorySettingsKey::WriteInteger(const std::string& strName, std::int64_t intValue) {
  SetInteger(strName, intValue);
  FaWrites.push_back({strName, TValueType::Integer});
}

void TMemorySettingsKey::WriteBool(const std::string& strName, bool lValue) { WriteInteger(strName, lValue ? 1 : 0); }
