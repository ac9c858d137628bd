#pragma once
// One row per preference: the field it fills, its name in the settings key, its
// kind, its default and the range a stored number must lie in. Reading, writing
// and the defaults all run over these rows, and the settings dialog binds its
// controls to them, so adding a setting means adding a field and a row.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>

#include "core/settings/Settings.h"

// In the order the rows are written to the key.
enum class TSettingId : std::uint8_t {
  MMCDrive,
  CacheSize,
  RewriteObjectHeader,
  UseDeletedObjects,
  ReuseDeletedSpace,
  TreeMaxNodeBreaks,
  AutoviewObjectDetails,
  ShowNumbersInHex,
  HexBytesTotal,
  HexBytesPerRow,
  EmulatorPath,
  EmulatorCLO,
  GuessDistributor,
  ImportOverwrite,
  ImportAskBeforeOverwrite,
  RestorePreFormat,
  CheckForUpdates,
  UpdateServer,
  Homepage,
};

enum class TSettingKind : std::uint8_t {
  Drive,   // a text; a missing value gets the drive picked at start
  Text,    // a text; a missing value gets strDefault
  YesNo,   // stored as 0/1; any non-zero stored number reads as yes
  Number,  // a stored number outside intMin..intMax (or no number) reads as intDefault
};

using TSettingField = std::variant<std::string TZeltoExplorerSettings::*, bool TZeltoExplorerSettings::*,
                                   std::uint8_t TZeltoExplorerSettings::*, std::uint16_t TZeltoExplorerSettings::*,
                                   std::uint32_t TZeltoExplorerSettings::*>;

struct TRSetting {
  TSettingId id;
  const char* strKeyName;
  TSettingKind kind;
  TSettingField pField;
  std::int64_t intDefault;  // yes/no (0/1) and numbers
  const char* strDefault;   // texts
  std::int64_t intMin;      // yes/no and numbers; 0..0 for texts
  std::int64_t intMax;
};

namespace setting_rows {

using S = TZeltoExplorerSettings;

constexpr TRSetting Drive(TSettingId id, const char* strKeyName, std::string S::*pField) {
  return {id, strKeyName, TSettingKind::Drive, pField, 0, "", 0, 0};
}
constexpr TRSetting Text(TSettingId id, const char* strKeyName, std::string S::*pField, const char* strDefault) {
  return {id, strKeyName, TSettingKind::Text, pField, 0, strDefault, 0, 0};
}
constexpr TRSetting YesNo(TSettingId id, const char* strKeyName, bool S::*pField, bool lDefault) {
  return {id, strKeyName, TSettingKind::YesNo, pField, lDefault ? 1 : 0, "", 0, 1};
}
// The range reaches the field type's largest value: a stored number that does
// not fit the field must not wrap into a surprising value.
template <typename T>
constexpr TRSetting Number(TSettingId id, const char* strKeyName, T S::*pField, std::int64_t intDefault,
                           std::int64_t intMin) {
  return {id,
          strKeyName,
          TSettingKind::Number,
          pField,
          intDefault,
          "",
          intMin,
          static_cast<std::int64_t>(std::numeric_limits<T>::max())};
}

}  // namespace setting_rows

inline constexpr std::size_t kSettingCount = static_cast<std::size_t>(TSettingId::Homepage) + 1;

inline constexpr std::array<TRSetting, kSettingCount> kaSettings = [] {
  using namespace setting_rows;
  using I = TSettingId;
  return std::array<TRSetting, kSettingCount>{
      Drive(I::MMCDrive, "MMCDrive", &S::strCZeltoDrive),
      // The store needs a cache of at least one byte.
      Number(I::CacheSize, "CacheSize", &S::intCMMCCacheSize, 262144, 1),
      YesNo(I::RewriteObjectHeader, "RewriteObjectHeader", &S::lPropertyRewriteObjectHeader, false),
      YesNo(I::UseDeletedObjects, "UseDeletedObjects", &S::lPropertyUseDeletedObjects, true),
      YesNo(I::ReuseDeletedSpace, "ReuseDeletedSpace", &S::lPropertyReuseDeletedSpace, true),
      Number(I::TreeMaxNodeBreaks, "ViewerMaxNodebreaks", &S::intPropertyTreeMaxNodeBreaks, 1, 0),
      YesNo(I::AutoviewObjectDetails, "ViewerAutoviewObjectDetails", &S::lPropertyAutoviewObjectdetails, true),
      YesNo(I::ShowNumbersInHex, "ViewerShowNumbersInHex", &S::lPropertyShowNumbersInHex, true),
      Number(I::HexBytesTotal, "HexviewerBytesTotal", &S::intPropertyHexBytesTotal, 256, 0),
      // The hex view needs at least one byte per row.
      Number(I::HexBytesPerRow, "HexviewerBytesPerRow", &S::intPropertyHexBytesPerRow, 8, 1),
      Text(I::EmulatorPath, "EmulatorPath", &S::strPropertyEmulatorPath, ""),
      Text(I::EmulatorCLO, "EmulatorCLO", &S::strPropertyEmulatorCLO, "$img$"),
      YesNo(I::GuessDistributor, "ImportGuessDistributor", &S::lPropertyGuessDistributor, false),
      YesNo(I::ImportOverwrite, "ImportOverwriteExisting", &S::lPropertyImportOverwrite, false),
      YesNo(I::ImportAskBeforeOverwrite, "ImportAskBeforeOverwrite", &S::lPropertyImportAskBeforeOverwrite, false),
      YesNo(I::RestorePreFormat, "RestorePreFormat", &S::lPropertyRestorePreFormat, false),
      YesNo(I::CheckForUpdates, "CheckForUpdates", &S::lPropertyCheckForUpdates, false),
      Text(I::UpdateServer, "UpdateServer", &S::strPropertyUpdateServer, ZELTO_UPDATE_SERVER),
      Text(I::Homepage, "Homepage", &S::strPropertyHomepage, ZELTO_HOMEPAGE),
  };
}();

// Each row's kind matches its field, and each row sits at its own id.
constexpr bool lSettingRowsConsistent() {
  for (std::size_t i = 0; i < kaSettings.size(); ++i) {
    const TRSetting& r = kaSettings[i];
    if (static_cast<std::size_t>(r.id) != i) return false;
    const bool lText = std::holds_alternative<std::string TZeltoExplorerSettings::*>(r.pField);
    const bool lYesNo = std::holds_alternative<bool TZeltoExplorerSettings::*>(r.pField);
    switch (r.kind) {
      case TSettingKind::Drive:
      case TSettingKind::Text:
        if (!lText) return false;
        break;
      case TSettingKind::YesNo:
        if (!lYesNo) return false;
        break;
      case TSettingKind::Number:
        if (lText || lYesNo) return false;
        break;
    }
  }
  return true;
}
static_assert(lSettingRowsConsistent());

constexpr const TRSetting& SettingRow(TSettingId id) { return kaSettings[static_cast<std::size_t>(id)]; }

constexpr bool lSettingInRange(const TRSetting& r, std::int64_t intValue) {
  return intValue >= r.intMin && intValue <= r.intMax;
}

// The value of a yes/no (0/1) or number row.
std::int64_t SettingNumber(const TZeltoExplorerSettings& s, const TRSetting& r);
// False, leaving the field as it was, when intValue lies outside the row's range.
bool SetSettingNumber(TZeltoExplorerSettings& s, const TRSetting& r, std::int64_t intValue);
// The value of a text or drive row.
const std::string& SettingText(const TZeltoExplorerSettings& s, const TRSetting& r);
void SetSettingText(TZeltoExplorerSettings& s, const TRSetting& r, const std::string& strValue);
