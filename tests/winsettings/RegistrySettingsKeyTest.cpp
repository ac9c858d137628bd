// The registry settings key, against the registry itself (Windows, or Wine): each
// kind of value comes back as written and is stored with the registry type that
// the explorer window and other tools expect; missing values give the defaults.

#include "winsettings/RegistrySettingsKey.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/settings/Settings.h"
#include "winsettings/IniSettingsKey.h"

namespace {

// Takes the text as UTF-8: by way of u8string the path converts it to UTF-16, whereas a plain
// narrow string would be read in the system's code page.
std::wstring Wide(const std::string& str) {
  return std::filesystem::path(std::u8string(str.begin(), str.end())).wstring();
}

// A key of the test's own under HKCU, removed afterwards.
class RegistrySettingsKeyTest : public ::testing::Test {
 protected:
  // The random number gives each test a key of its own, so values from another run, or one that
  // ended before TearDown, don't mix in.
  void SetUp() override { strSubKey = "Software\\Orvan\\ZeltoExplorerTest" + std::to_string(std::random_device()()); }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, Wide(strSubKey).c_str()); }

  struct TRStored {
    DWORD intType = REG_NONE;
    std::vector<BYTE> aBytes;
  };
  // The value as the registry holds it.
  TRStored Stored(const std::string& strName) const {
    // Asks twice, first without a buffer for the size, then for the bytes. RRF_RT_ANY accepts
    // whatever type is there, so the test can check it, and RRF_NOEXPAND leaves environment
    // variables in a text as they stand. The checks are EXPECT because ASSERT can't be used in a
    // function that returns a value.
    TRStored r;
    DWORD intSize = 0;
    EXPECT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_CURRENT_USER, Wide(strSubKey).c_str(), Wide(strName).c_str(),
                                          RRF_RT_ANY | RRF_NOEXPAND, &r.intType, nullptr, &intSize));
    r.aBytes.resize(intSize);
    EXPECT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_CURRENT_USER, Wide(strSubKey).c_str(), Wide(strName).c_str(),
                                          RRF_RT_ANY | RRF_NOEXPAND, &r.intType, r.aBytes.data(), &intSize));
    // The first size may be an overestimate, as RegGetValueW allows room for a missing terminator
    // in texts; the second call gives the true length.
    r.aBytes.resize(intSize);
    return r;
  }
  // Writes past the settings key class, so a test can plant types and bytes of its own choosing.
  // It also works before any key is opened, since RegSetKeyValueW creates the subkey. A failed
  // ASSERT leaves only this function, not the test that called it.
  void StoreRaw(const std::string& strName, DWORD intType, const void* pData, DWORD intSize) const {
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_CURRENT_USER, Wide(strSubKey).c_str(), Wide(strName).c_str(), intType,
                                             pData, intSize));
  }
  // Copies intSize bytes from the address of value. A size above sizeof(T) reads on past it, so
  // value must then be the first element of an array that long, as with the texts below: "E" is (1
  // + 1) * 2 = 4 bytes, 45 00 00 00.
  template <typename T>
  static std::vector<BYTE> Bytes(const T& value, std::size_t intSize = sizeof(T)) {
    std::vector<BYTE> a(intSize);
    std::memcpy(a.data(), &value, intSize);
    return a;
  }

  std::string strSubKey;
};

TEST_F(RegistrySettingsKeyTest, NumbersAreDwordsAndTextsAreStrings) {
  // Numbers that fit in 32 signed bits become REG_DWORD, both limits included, and larger ones
  // REG_QWORD. Bytes run from the lowest up: 262144 is 0x00040000, so 00 00 04 00. A stored FF FF
  // FF FF has to read back as -1, not 4294967295, so reading must keep the sign.
  const struct {
    std::int64_t intValue;
    DWORD intType;
    std::vector<BYTE> aBytes;
  } aNumbers[] = {
      {0, REG_DWORD, {0, 0, 0, 0}},
      {262144, REG_DWORD, {0x00, 0x00, 0x04, 0x00}},
      {-1, REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}},
      {2147483647, REG_DWORD, {0xFF, 0xFF, 0xFF, 0x7F}},
      {-2147483648LL, REG_DWORD, {0x00, 0x00, 0x00, 0x80}},
      {0x123456789ALL, REG_QWORD, {0x9A, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x00}},
  };
  // The left side is UTF-8, the right the UTF-16 that the registry holds. The last text covers
  // two, three and four byte characters; the four byte one, U+1F4BE, becomes a surrogate pair, two
  // units in the registry.
  const struct {
    std::string strValue;
    std::u16string strStored;
  } aTexts[] = {
      {"", u""},
      {"E", u"E"},
      {"C:\\Emulators\\beebem.exe", u"C:\\Emulators\\beebem.exe"},
      {"-disc \"$img$\", -boot", u"-disc \"$img$\", -boot"},
      {"Z\xC3\xBCrich \xE2\x9C\x93 \xF0\x9F\x92\xBE", u"Z\u00FCrich \u2713 \U0001F4BE"},
  };
  {
    // The block ends the key's life before the raw reads, so these see what is left in the
    // registry once the writer is gone.
    TRegistrySettingsKey key(strSubKey);
    ASSERT_TRUE(key.OpenKey());
    for (std::size_t i = 0; i < std::size(aNumbers); ++i)
      key.WriteInteger("N" + std::to_string(i), aNumbers[i].intValue);
    for (std::size_t i = 0; i < std::size(aTexts); ++i) key.WriteString("T" + std::to_string(i), aTexts[i].strValue);
    key.WriteBool("Yes", true);
    key.WriteBool("No", false);
  }
  for (std::size_t i = 0; i < std::size(aNumbers); ++i) {
    SCOPED_TRACE(aNumbers[i].intValue);
    const TRStored r = Stored("N" + std::to_string(i));
    EXPECT_EQ(r.intType, aNumbers[i].intType);
    EXPECT_EQ(r.aBytes, aNumbers[i].aBytes);
  }
  for (std::size_t i = 0; i < std::size(aTexts); ++i) {
    SCOPED_TRACE(aTexts[i].strValue);
    const TRStored r = Stored("T" + std::to_string(i));
    EXPECT_EQ(r.intType, static_cast<DWORD>(REG_SZ));
    const std::u16string& str = aTexts[i].strStored;
    EXPECT_EQ(r.aBytes, Bytes(*str.c_str(), (str.size() + 1) * 2));  // with its terminating zero
  }
  EXPECT_EQ(Stored("Yes").intType, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(Stored("Yes").aBytes, (std::vector<BYTE>{1, 0, 0, 0}));
  EXPECT_EQ(Stored("No").aBytes, (std::vector<BYTE>{0, 0, 0, 0}));

  // A key opened afresh reads every value back.
  TRegistrySettingsKey key(strSubKey);
  ASSERT_TRUE(key.OpenKey());
  for (std::size_t i = 0; i < std::size(aNumbers); ++i)
    EXPECT_EQ(key.ReadInteger("N" + std::to_string(i)), aNumbers[i].intValue);
  for (std::size_t i = 0; i < std::size(aTexts); ++i)
    EXPECT_EQ(key.ReadString("T" + std::to_string(i)), aTexts[i].strValue);
  EXPECT_TRUE(key.ReadBool("Yes"));
  EXPECT_FALSE(key.ReadBool("No"));
  EXPECT_TRUE(key.ValueExists("T0"));  // an empty text is still a value
  EXPECT_FALSE(key.ValueExists("Missing"));
  std::int64_t intValue = 7;
  EXPECT_FALSE(key.TryReadInteger("Missing", intValue));
  // A missing value reads the same as a stored "" or 0 here; only ValueExists and TryReadInteger
  // tell them apart.
  EXPECT_EQ(key.ReadString("Missing"), "");
  EXPECT_EQ(key.ReadInteger("Missing"), 0);
}

// Values another tool or a hand edit left with another type.
TEST_F(RegistrySettingsKeyTest, ValuesOfOtherTypesAreReadAsTheirMeaning) {
  // The blanks around the number are deliberate: reading must skip them. Sizes are in bytes with
  // the terminator, here (7 + 1) * 2 = 16.
  const std::u16string strNumber = u" 65536 ", strTrue = u"true", strWord = u"many";
  StoreRaw("TextNumber", REG_SZ, strNumber.c_str(), static_cast<DWORD>((strNumber.size() + 1) * 2));
  StoreRaw("TextTrue", REG_SZ, strTrue.c_str(), static_cast<DWORD>((strTrue.size() + 1) * 2));
  StoreRaw("TextWord", REG_SZ, strWord.c_str(), static_cast<DWORD>((strWord.size() + 1) * 2));
  // Four bytes are just the two letters with no terminating zero, so the reader has to go by the
  // stored size and must not drop the last letter as if it were the terminator.
  StoreRaw("Unterminated", REG_SZ, u"ab", 4);
  const DWORD intDword = 42;
  StoreRaw("Dword", REG_DWORD, &intDword, sizeof intDword);
  StoreRaw("Binary", REG_BINARY, "\x01\x02", 2);

  TRegistrySettingsKey key(strSubKey);
  ASSERT_TRUE(key.OpenKey());
  std::int64_t intValue = 0;
  EXPECT_TRUE(key.TryReadInteger("TextNumber", intValue));
  EXPECT_EQ(intValue, 65536);
  EXPECT_TRUE(key.ReadBool("TextTrue"));
  // Text without a number, and binary data, must report failure rather than pass for 0.
  EXPECT_FALSE(key.TryReadInteger("TextWord", intValue));
  EXPECT_FALSE(key.TryReadInteger("Binary", intValue));
  EXPECT_EQ(key.ReadString("Unterminated"), "ab");
  EXPECT_EQ(key.ReadString("Dword"), "42");
}

// The settings on an empty key are the defaults, written back with their types; a
// number the key holds as text that is no number gives the default too.
TEST_F(RegistrySettingsKeyTest, SettingsOnAnEmptyKeyAreTheDefaultsAndComeBack) {
  TZeltoExplorerSettings rDefaults;
  rDefaults.LoadDefaults("E");
  {
    // The key is handed over unopened, and the test never writes to it: the values checked after
    // this block exist only because ReadSettingsFromRegistry opens the key and stores the defaults
    // itself.
    TRegistrySettingsKey key(strSubKey);
    TZeltoExplorerSettings s;
    s.ReadSettingsFromRegistry(key, "E");
    EXPECT_EQ(s.intMMCCacheSize(), rDefaults.intMMCCacheSize());
    EXPECT_EQ(s.strMMCDrive(), "E");
    EXPECT_EQ(s.lReuseDeletedSpace(), rDefaults.lReuseDeletedSpace());
    EXPECT_EQ(s.strEmulatorCLO(), rDefaults.strEmulatorCLO());
  }
  EXPECT_EQ(Stored("CacheSize").intType, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(Stored("CacheSize").aBytes, Bytes(static_cast<std::int32_t>(rDefaults.intMMCCacheSize())));
  EXPECT_EQ(Stored("UseDeletedObjects").intType, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(Stored("MMCDrive").intType, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(Stored("EmulatorCLO").intType, static_cast<DWORD>(REG_SZ));

  const std::u16string strWord = u"lots";
  // Replaces the number stored above with text under the same name, so the type changes along with
  // the value.
  StoreRaw("CacheSize", REG_SZ, strWord.c_str(), static_cast<DWORD>((strWord.size() + 1) * 2));
  const DWORD intNo = 0;
  StoreRaw("ReuseDeletedSpace", REG_DWORD, &intNo, sizeof intNo);
  TRegistrySettingsKey key(strSubKey);
  TZeltoExplorerSettings s;
  // "F" is only the default drive. The "E" stored by the first read must win, which shows that the
  // value comes from the registry.
  s.ReadSettingsFromRegistry(key, "F");
  EXPECT_EQ(s.intMMCCacheSize(), rDefaults.intMMCCacheSize());
  EXPECT_FALSE(s.lReuseDeletedSpace());
  EXPECT_EQ(s.strMMCDrive(), "E");
}

// The INI layout QSettings writes, for ZELTO_SETTINGS_FILE: texts with commas, quotes
// or edge blanks are quoted, backslashes doubled, and everything reads back.
TEST(IniSettingsKeyTest, ValuesAreWrittenAsQSettingsWritesThemAndReadBack) {
  // Commas, semicolons, equals signs and edge blanks put quotes round the whole text. A quote mark
  // inside is only escaped with a backslash: say "hi" gets no outer quotes. UTF-8 letters stay as
  // they are.
  const struct {
    std::string strValue, strLine;
  } aCases[] = {
      {"", ""},
      {"card.img", "card.img"},
      {"C:\\cards\\a.img", "C:\\\\cards\\\\a.img"},
      {"-disc $img$, -boot", "\"-disc $img$, -boot\""},
      {" lead", "\" lead\""},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"a=b;c", "\"a=b;c\""},
      {"Z\xC3\xBCrich", "Z\xC3\xBCrich"},
  };
  // Each direction is compared with the table, not just with the other, so matching mistakes in
  // encoder and decoder can't cancel out.
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.strValue);
    EXPECT_EQ(zelto::EncodeIniValue(c.strValue), c.strLine);
    EXPECT_EQ(zelto::DecodeIniValue(c.strLine), c.strValue);
  }
  // Unquoted: blanks at the ends go, and a list's commas stay.
  EXPECT_EQ(zelto::DecodeIniValue("  a, b  "), "a, b");
}

}  // namespace
