#include "core/settings/Settings.h"

#include <limits>
#include <type_traits>
#include <variant>

#include "core/settings/SettingTable.h"

namespace {

// A stored number that does not fit the field (or lies below intMin) gets the
// default: a hand-edited key must not wrap into a surprising value.
template <typename T>
T ReadNumber(TSettingsKey& key, const char* strName, T intDefault, std::int64_t intMin) {
  std::int64_t intValue = 0;
  if (!key.TryReadInteger(strName, intValue)) return intDefault;
  if (intValue < intMin || intValue > static_cast<std::int64_t>(std::numeric_limits<T>::max())) return intDefault;
  return static_cast<T>(intValue);
}

int ReadPlacement(TSettingsKey& key, const char* strName, int intDefault) {
  return ReadNumber<int>(key, strName, intDefault, std::numeric_limits<int>::min());
}

void LoadDefault(TZeltoExplorerSettings& s, const TRSetting& r, const std::string& strPreselectedDrive) {
  switch (r.kind) {
    case TSettingKind::Drive:
      SetSettingText(s, r, strPreselectedDrive);
      break;
    case TSettingKind::Text:
      SetSettingText(s, r, r.strDefault);
      break;
    case TSettingKind::YesNo:
    case TSettingKind::Number:
      SetSettingNumber(s, r, r.intDefault);
      break;
  }
}

// A missing value, or one that does not hold a number in the row's range,
// leaves the default in place.
void ReadSetting(TZeltoExplorerSettings& s, const TRSetting& r, TSettingsKey& key) {
  std::int64_t intValue = 0;
  switch (r.kind) {
    case TSettingKind::Drive:
    case TSettingKind::Text:
      if (key.ValueExists(r.strKeyName)) SetSettingText(s, r, key.ReadString(r.strKeyName));
      break;
    case TSettingKind::YesNo:
      if (key.TryReadInteger(r.strKeyName, intValue)) SetSettingNumber(s, r, intValue != 0 ? 1 : 0);
      break;
    case TSettingKind::Number:
      if (key.TryReadInteger(r.strKeyName, intValue)) SetSettingNumber(s, r, intValue);
      break;
  }
}

void WriteSetting(const TZeltoExplorerSettings& s, const TRSetting& r, TSettingsKey& key) {
  switch (r.kind) {
    case TSettingKind::Drive:
    case TSettingKind::Text:
      key.WriteString(r.strKeyName, SettingText(s, r));
      break;
    case TSettingKind::YesNo:
      key.WriteBool(r.strKeyName, SettingNumber(s, r) != 0);
      break;
    case TSettingKind::Number:
      key.WriteInteger(r.strKeyName, SettingNumber(s, r));
      break;
  }
}

}  // namespace

std::int64_t SettingNumber(const TZeltoExplorerSettings& s, const TRSetting& r) {
  return std::visit(
      [&s](auto pField) -> std::int64_t {
        using TField = std::remove_cvref_t<decltype(s.*pField)>;
        if constexpr (std::is_same_v<TField, std::string>)
          return 0;
        else
          return static_cast<std::int64_t>(s.*pField);
      },
      r.pField);
}

bool SetSettingNumber(TZeltoExplorerSettings& s, const TRSetting& r, std::int64_t intValue) {
  if (!lSettingInRange(r, intValue)) return false;
  return std::visit(
      [&s, intValue](auto pField) {
        using TField = std::remove_cvref_t<decltype(s.*pField)>;
        if constexpr (std::is_same_v<TField, std::string>) {
          return false;
        } else if constexpr (std::is_same_v<TField, bool>) {
          s.*pField = intValue != 0;
          return true;
        } else {
          // The range never reaches past the field type, so this does not wrap.
          s.*pField = static_cast<TField>(intValue);
          return true;
        }
      },
      r.pField);
}

const std::string& SettingText(const TZeltoExplorerSettings& s, const TRSetting& r) {
  static const std::string strNone;
  const auto* pField = std::get_if<std::string TZeltoExplorerSettings::*>(&r.pField);
  return pField ? s.**pField : strNone;
}

void SetSettingText(TZeltoExplorerSettings& s, const TRSetting& r, const std::string& strValue) {
  if (const auto* pField = std::get_if<std::string TZeltoExplorerSettings::*>(&r.pField)) s.** pField = strValue;
}

void TZeltoExplorerSettings::LoadDefaults(const std::string& strPreselectedDrive) {
  for (const TRSetting& r : kaSettings) LoadDefault(*this, r, strPreselectedDrive);
}

void TZeltoExplorerSettings::ReadSettingsFromRegistry(TSettingsKey& key, const std::string& strPreselectedDrive) {
  if (key.OpenKey()) {
    LoadDefaults(strPreselectedDrive);
    for (const TRSetting& r : kaSettings) ReadSetting(*this, r, key);
    key.CloseKey();
  }
  // Afterwards the key holds every value, the defaults included.
  WriteSettingsToRegistry(key);
}

void TZeltoExplorerSettings::WriteSettingsToRegistry(TSettingsKey& key) const {
  if (!key.OpenKey()) return;
  for (const TRSetting& r : kaSettings) WriteSetting(*this, r, key);
  key.CloseKey();
}

void SavePositionAndSize(TSettingsKey& key, const TWindowPlacement& rPlacement) {
  if (!key.OpenKey()) return;
  key.WriteInteger("PosWindowState", rPlacement.wsWindowState & 0xFF);
  key.WriteInteger("PosWindowLeft", rPlacement.intWindowLeft);
  key.WriteInteger("PosWindowTop", rPlacement.intWindowTop);
  key.WriteInteger("PosWindowWidth", rPlacement.intWindowWidth);
  key.WriteInteger("PosWindowHeight", rPlacement.intWindowHeight);
  key.WriteInteger("PosSplitterLeft", rPlacement.intSplitterLeft);
  key.CloseKey();
}

TWindowPlacement LoadPositionAndSize(TSettingsKey& key) {
  TWindowPlacement rPlacement;
  if (!key.OpenKey()) return rPlacement;
  std::int64_t intState = 0;
  if (key.TryReadInteger("PosWindowState", intState)) rPlacement.wsWindowState = static_cast<int>(intState & 0xFF);
  rPlacement.intWindowLeft = ReadPlacement(key, "PosWindowLeft", rPlacement.intWindowLeft);
  rPlacement.intWindowTop = ReadPlacement(key, "PosWindowTop", rPlacement.intWindowTop);
  rPlacement.intWindowWidth = ReadPlacement(key, "PosWindowWidth", rPlacement.intWindowWidth);
  rPlacement.intWindowHeight = ReadPlacement(key, "PosWindowHeight", rPlacement.intWindowHeight);
  rPlacement.intSplitterLeft = ReadPlacement(key, "PosSplitterLeft", rPlacement.intSplitterLeft);
  key.CloseKey();
  return rPlacement;
}
