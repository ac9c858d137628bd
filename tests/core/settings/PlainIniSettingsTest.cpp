// The settings file read without the settings library: only files in the plainest
// form are read so, and anything else, including a write that changes a value, goes
// to the full store.
#include "core/settings/PlainIniSettings.h"

#include <gtest/gtest.h>

#include "core/settings/MemorySettingsKey.h"

namespace {

using TValues = std::map<std::string, std::string>;

struct TPlainCase {
  const char* pWhat;
  std::string strText;
  std::optional<TValues> aValues;  // nothing: not plain
};

// An empty map and no value are different answers. The first is a plain file without top-level
// values, such as one holding just [X] and [Y]; the second sends the caller to the full store.
// Lines before any header and lines under [General] share one top level, so A in both is a
// duplicate, while A under [X] and again under [Y] is not.
TEST(PlainIniSettings, ReadsOnlyThePlainForm) {
  const TPlainCase aCases[] = {
      {"empty file", "", TValues{}},
      {"as the library writes it", "[General]\nCacheSize=262144\nMMCDrive=/dev/sdb\nUpdateServer=\n",
       TValues{{"CacheSize", "262144"}, {"MMCDrive", "/dev/sdb"}, {"UpdateServer", ""}}},
      {"CR LF line ends and blank lines", "[General]\r\n\r\nA=1\r\nB=x\r\n", TValues{{"A", "1"}, {"B", "x"}}},
      {"no header, no last line end", "A=1\nB=$img$ -disc", TValues{{"A", "1"}, {"B", "$img$ -disc"}}},
      {"spaces inside a value", "EmulatorCLO=-0 $img$  -b", TValues{{"EmulatorCLO", "-0 $img$  -b"}}},
      {"printable marks", "P=~/cards/a_b.img#(1)[2]{3}!&*?<>|'`^%", TValues{{"P", "~/cards/a_b.img#(1)[2]{3}!&*?<>|'`^%"}}},
      {"another section is not top-level", "[General]\nA=1\n[Other]\nA=2\nB=3\n", TValues{{"A", "1"}}},
      {"a name again in another section", "[X]\nA=1\n[Y]\nA=2\n", TValues{}},
      {"quoted value", "A=\"x\"\n", std::nullopt},
      {"escaped value", "A=a\\nb\n", std::nullopt},
      {"list of values", "A=a,b\n", std::nullopt},
      {"comment", "; note\nA=1\n", std::nullopt},
      {"value with '='", "A=b=c\n", std::nullopt},
      {"typed value", "A=@Variant(\\0\\0\\0\\x7f)\n", std::nullopt},
      {"space around '='", "A = 1\n", std::nullopt},
      {"trailing space", "A=1 \n", std::nullopt},
      {"tab at the start of a value", "A=\t1\n", std::nullopt},
      {"escaped name", "A%20B=1\n", std::nullopt},
      {"name with a group", "G/A=1\n", std::nullopt},
      {"non-ASCII value", "A=caf\xC3\xA9\n", std::nullopt},
      {"byte order mark", "\xEF\xBB\xBF[General]\nA=1\n", std::nullopt},
      {"line without '='", "[General]\nA\n", std::nullopt},
      {"empty name", "=1\n", std::nullopt},
      {"odd section header", "[Gen eral]\nA=1\n", std::nullopt},
      {"name given twice", "A=1\nA=2\n", std::nullopt},
      {"name given twice, in another case", "CacheSize=1\ncachesize=2\n", std::nullopt},
      {"top-level twice, before and under [General]", "A=1\n[General]\nA=2\n", std::nullopt},
  };
  for (const TPlainCase& c : aCases) EXPECT_EQ(ReadPlainIniValues(c.strText), c.aValues) << c.pWhat;
}

// A full store that counts how often it was made.
struct TFullStore {
  // Not owned: the key under test holds the store. The write test still reads through this pointer
  // after CloseKey, so closing must not destroy the store.
  TMemorySettingsKey* pKey = nullptr;
  int intMade = 0;
  // The returned factory captures this object by pointer, so the TFullStore has to outlive the
  // key; the tests declare it first for that reason. The held values are captured by copy and
  // remain valid after the call.
  TPlainIniSettingsKey::TFullStore Factory(std::map<std::string, std::string> aHeld) {
    return [this, aHeld] {
      ++intMade;
      auto p = std::make_unique<TMemorySettingsKey>();
      // Held values go in as text, even numbers. They do not show up in the write log that the
      // test compares later.
      for (const auto& [strName, strValue] : aHeld) p->SetText(strName, strValue);
      // The raw pointer is taken before the move, which leaves p null.
      pKey = p.get();
      return std::unique_ptr<TSettingsKey>(std::move(p));
    };
  }
};

struct TNumberCase {
  const char* pText;
  // When false, the read must fail and the number beside it is not used.
  bool lNumber;
  std::int64_t intValue;
};

// Each reading is QSettings' own (tests/qtsettings checks the same values against it).
TEST(PlainIniSettings, ReadsNumbersAsTheLibraryDoes) {
  // Leading zeros stay decimal, so 007 is 7. The words true and false count as 1 and 0 in either
  // case, but yes is no number. Twenty nines exceed the 64-bit range and fail instead of being
  // clamped.
  const TNumberCase aCases[] = {
      {"262144", true, 262144}, {"0", true, 0},      {"-7", true, -7},      {"+5", true, 5},
      {"007", true, 7},         {"TRUE", true, 1},   {"false", true, 0},    {"/dev/sdb", false, 0},
      {"", false, 0},           {"yes", false, 0},   {"1e3", false, 0},     {"0x10", false, 0},
      {"5 5", false, 0},        {"99999999999999999999", false, 0},
  };
  for (const TNumberCase& c : aCases) {
    TFullStore full;
    TPlainIniSettingsKey key({{"N", c.pText}}, full.Factory({}));
    ASSERT_TRUE(key.OpenKey());
    // No row expects -1, so it shows both that a failed read leaves the output alone and that a
    // successful one really sets it.
    std::int64_t intValue = -1;
    EXPECT_EQ(key.TryReadInteger("N", intValue), c.lNumber) << c.pText;
    EXPECT_EQ(intValue, c.lNumber ? c.intValue : -1) << c.pText;
    EXPECT_EQ(full.intMade, 0) << c.pText;
  }
}

TEST(PlainIniSettings, WritesOnlyWhatChangesAndThroughTheFullStore) {
  TFullStore full;
  // The key's own values and those of the store start out equal, as two readings of one file
  // would.
  TPlainIniSettingsKey key({{"CacheSize", "262144"}, {"MMCDrive", "/dev/sdb"}, {"Hex", "1"}},
                           full.Factory({{"CacheSize", "262144"}, {"MMCDrive", "/dev/sdb"}, {"Hex", "1"}}));
  ASSERT_TRUE(key.OpenKey());
  EXPECT_EQ(key.ReadString("MMCDrive"), "/dev/sdb");
  EXPECT_TRUE(key.ValueExists("Hex"));
  EXPECT_FALSE(key.ValueExists("Missing"));
  EXPECT_TRUE(key.ReadBool("Hex"));
  // The same values again: nothing to write, so no store is made.
  key.WriteInteger("CacheSize", 262144);
  key.WriteString("MMCDrive", "/dev/sdb");
  // True matches the held text "1", so this counts as unchanged.
  key.WriteBool("Hex", true);
  key.CloseKey();
  EXPECT_EQ(full.intMade, 0);
  EXPECT_FALSE(key.lUsedFullStore());

  // A missing value and a changed one go to the store, which is opened as the key is.
  ASSERT_TRUE(key.OpenKey());
  key.WriteInteger("Missing", 5);
  ASSERT_EQ(full.intMade, 1);
  // Checked with ASSERT because the lines below dereference the pointer.
  ASSERT_NE(full.pKey, nullptr);
  EXPECT_TRUE(full.pKey->lOpen());
  key.WriteString("MMCDrive", "/dev/sdc");
  key.WriteBool("Hex", false);
  using W = TMemorySettingsKey::TRWrite;
  using T = TMemorySettingsKey::TValueType;
  // The log holds the three differing writes in call order. CacheSize is missing from it because
  // its equal value was dropped before any store existed.
  EXPECT_EQ(full.pKey->aWrites(), (std::vector<W>{{"Missing", T::Integer}, {"MMCDrive", T::Text}, {"Hex", T::Integer}}));
  EXPECT_EQ(full.pKey->aValues().at("Missing").intNumber, 5);
  EXPECT_EQ(full.pKey->aValues().at("MMCDrive").strText, "/dev/sdc");
  EXPECT_EQ(full.pKey->aValues().at("Hex").intNumber, 0);
  // Still the seeded text; a rewrite through WriteInteger would have stored a number.
  EXPECT_EQ(full.pKey->aValues().at("CacheSize").strText, "262144");  // left as it was
  // From then on the store answers: it holds what was written.
  EXPECT_EQ(key.ReadString("MMCDrive"), "/dev/sdc");
  EXPECT_EQ(key.ReadInteger("Missing"), 5);
  key.CloseKey();
  EXPECT_FALSE(full.pKey->lOpen());
  // Three writes and two later reads shared the one store; a second one would lack the earlier
  // writes.
  EXPECT_EQ(full.intMade, 1);
}

TEST(PlainIniSettings, WithoutAFullStoreReadsStillAnswerAndWritesAreDropped) {
  // This factory yields a null store, which the key has to survive on the first changed write.
  TPlainIniSettingsKey key({{"A", "12"}, {"B", "x"}}, [] { return std::unique_ptr<TSettingsKey>(); });
  ASSERT_TRUE(key.OpenKey());
  key.WriteInteger("A", 13);
  key.WriteString("C", "new");
  // Still 12, not 13: a dropped write must not alter the values already read, or the key would
  // report something that was never stored.
  EXPECT_EQ(key.ReadInteger("A"), 12);
  EXPECT_EQ(key.ReadString("B"), "x");
  EXPECT_FALSE(key.ValueExists("C"));
  key.CloseKey();
}

}  // namespace
