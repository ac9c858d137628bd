#include "core/settings/SettingTable.h"

#include <gtest/gtest.h>

#include <set>

#include "core/settings/MemorySettingsKey.h"

namespace {

using TType = TMemorySettingsKey::TValueType;

bool lTextRow(const TRSetting& r) { return r.kind == TSettingKind::Drive || r.kind == TSettingKind::Text; }

// A value unlike the default: the far end of the range, or a text with spaces,
// punctuation and a non-ASCII letter.
void SetOtherThanDefault(TZeltoExplorerSettings& s, const TRSetting& r) {
  if (lTextRow(r)) {
    SetSettingText(s, r, std::string("C:\\Emu Dir\\b,e \"m\" \xC3\xBC ") + r.strKeyName);
    return;
  }
  const std::int64_t intValue = r.intDefault == r.intMax ? r.intMin : r.intMax;
  ASSERT_TRUE(SetSettingNumber(s, r, intValue)) << r.strKeyName;
}

TEST(SettingTableTest, EveryDefaultLiesInItsRangeAndKeyNamesAreUnique) {
  std::set<std::string> aNames;
  for (const TRSetting& r : kaSettings) {
    EXPECT_TRUE(aNames.insert(r.strKeyName).second) << r.strKeyName;
    EXPECT_EQ(&SettingRow(r.id), &r) << r.strKeyName;
    if (lTextRow(r)) continue;
    EXPECT_LE(r.intMin, r.intMax) << r.strKeyName;
    EXPECT_TRUE(lSettingInRange(r, r.intDefault)) << r.strKeyName;
  }
  // The window placement shares the key.
  for (const char* strName :
       {"PosWindowState", "PosWindowLeft", "PosWindowTop", "PosWindowWidth", "PosWindowHeight", "PosSplitterLeft"})
    EXPECT_EQ(aNames.count(strName), 0u) << strName;
}

TEST(SettingTableTest, LoadDefaultsPutsEveryRowAtItsDefault) {
  TZeltoExplorerSettings s;
  s.LoadDefaults("/dev/sdd");
  for (const TRSetting& r : kaSettings) {
    if (r.kind == TSettingKind::Drive)
      EXPECT_EQ(SettingText(s, r), "/dev/sdd");
    else if (r.kind == TSettingKind::Text)
      EXPECT_EQ(SettingText(s, r), r.strDefault) << r.strKeyName;
    else
      EXPECT_EQ(SettingNumber(s, r), r.intDefault) << r.strKeyName;
  }
}

// Each row on its own, set away from its default and every other row left at
// its default, goes through the key and back; the key holds it with its type.
TEST(SettingTableTest, EveryRowSurvivesAWriteAndARead) {
  for (const TRSetting& r : kaSettings) {
    TZeltoExplorerSettings a;
    a.LoadDefaults("/dev/sdd");
    SetOtherThanDefault(a, r);
    TMemorySettingsKey key;
    a.WriteSettingsToRegistry(key);
    ASSERT_EQ(key.aValues().size(), kaSettings.size());
    const TMemorySettingsKey::TRValue& rStored = key.aValues().at(r.strKeyName);
    if (lTextRow(r)) {
      EXPECT_EQ(rStored.type, TType::Text) << r.strKeyName;
      EXPECT_EQ(rStored.strText, SettingText(a, r)) << r.strKeyName;
    } else {
      EXPECT_EQ(rStored.type, TType::Integer) << r.strKeyName;
      EXPECT_EQ(rStored.intNumber, SettingNumber(a, r)) << r.strKeyName;
    }

    TZeltoExplorerSettings b;
    b.ReadSettingsFromRegistry(key, "/dev/other");
    for (const TRSetting& rEach : kaSettings) {
      if (lTextRow(rEach))
        EXPECT_EQ(SettingText(b, rEach), SettingText(a, rEach)) << r.strKeyName << " / " << rEach.strKeyName;
      else
        EXPECT_EQ(SettingNumber(b, rEach), SettingNumber(a, rEach)) << r.strKeyName << " / " << rEach.strKeyName;
    }
  }
}

// Just outside the range a stored number reads as the default, and the field
// keeps its value when the dialog tries to set it there.
TEST(SettingTableTest, NumbersJustOutsideTheRangeReadAsTheDefault) {
  for (const TRSetting& r : kaSettings) {
    if (r.kind != TSettingKind::Number) continue;
    for (const std::int64_t intStored : {r.intMin - 1, r.intMax + 1}) {
      TMemorySettingsKey key;
      key.SetInteger(r.strKeyName, intStored);
      TZeltoExplorerSettings s;
      s.ReadSettingsFromRegistry(key, "");
      EXPECT_EQ(SettingNumber(s, r), r.intDefault) << r.strKeyName << " " << intStored;
      EXPECT_EQ(key.aValues().at(r.strKeyName).intNumber, r.intDefault) << r.strKeyName;
      EXPECT_FALSE(SetSettingNumber(s, r, intStored)) << r.strKeyName;
      EXPECT_EQ(SettingNumber(s, r), r.intDefault) << r.strKeyName;
    }
  }
}

}  // namespace
