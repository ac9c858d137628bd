/*
 * Checks how the settings object and the window placement pass through a settings key, using an
 * in-memory key that logs each write with its type. Reading settings is also a write: missing or
 * unusable values become defaults, then the whole set is stored again in a fixed order. Window
 * placement uses the same key but loads without writing, and its values are saved separately. The
 * tests seed the key with SetInteger or SetText, which stay out of the log, run a read or write,
 * then compare the fields, the stored values and the log.
 */
#include "core/settings/Settings.h"

#include <gtest/gtest.h>

#include "core/settings/MemorySettingsKey.h"

namespace {

using TType = TMemorySettingsKey::TValueType;
using TWrite = TMemorySettingsKey::TRWrite;

// The complete log of one settings write, compared as a whole, so a new, missing, reordered or
// retyped value fails the tests that use it. Yes/no settings are stored as integers. Window
// placement values do not belong here.
const std::vector<TWrite> kSettingsWrites = {
    {"MMCDrive", TType::Text},
    {"CacheSize", TType::Integer},
    {"RewriteObjectHeader", TType::Integer},
    {"UseDeletedObjects", TType::Integer},
    {"ReuseDeletedSpace", TType::Integer},
    {"ViewerMaxNodebreaks", TType::Integer},
    {"ViewerAutoviewObjectDetails", TType::Integer},
    {"ViewerShowNumbersInHex", TType::Integer},
    {"HexviewerBytesTotal", TType::Integer},
    {"HexviewerBytesPerRow", TType::Integer},
    {"EmulatorPath", TType::Text},
    {"EmulatorCLO", TType::Text},
    {"ImportGuessDistributor", TType::Integer},
    {"ImportOverwriteExisting", TType::Integer},
    {"ImportAskBeforeOverwrite", TType::Integer},
    {"RestorePreFormat", TType::Integer},
    {"CheckForUpdates", TType::Integer},
    {"UpdateServer", TType::Text},
    {"Homepage", TType::Text},
};

// The drive is a parameter because it is the one default the caller supplies; the others are
// fixed. The cache default 262144 is 256 * 1024.
void ExpectDefaults(const TZeltoExplorerSettings& s, const std::string& strDrive) {
  EXPECT_EQ(s.strMMCDrive(), strDrive);
  EXPECT_EQ(s.intMMCCacheSize(), 262144u);
  EXPECT_TRUE(s.lReuseDeletedSpace());
  EXPECT_TRUE(s.lUseDeletedObjects());
  EXPECT_FALSE(s.lRewriteObjectHeader());
  EXPECT_EQ(s.intTreeMaxNodeBreaks(), 1);
  EXPECT_TRUE(s.lAutoviewObjectDetails());
  EXPECT_TRUE(s.lShowNumbersInHex());
  EXPECT_EQ(s.intHexBytesTotal(), 256);
  EXPECT_EQ(s.intHexBytesperrow(), 8);
  EXPECT_EQ(s.strEmulatorPath(), "");
  EXPECT_EQ(s.strEmulatorCLO(), "$img$");
  EXPECT_FALSE(s.lGuessDistributor());
  EXPECT_FALSE(s.lImportOverwrite());
  EXPECT_FALSE(s.lImportAskBeforeOverwrite());
  EXPECT_FALSE(s.lRestorePreFormat());
  EXPECT_FALSE(s.lCheckForUpdates());
  EXPECT_EQ(s.strUpdateServer(), ZELTO_UPDATE_SERVER);
  EXPECT_EQ(s.strHomepage(), ZELTO_HOMEPAGE);
}

// Construction does not apply the defaults: the cache size is 0 here and becomes 262144 after
// LoadDefaults or a successful read.
TEST(SettingsTest, CreatedObjectIsAllZeroUntilRead) {
  const TZeltoExplorerSettings s;
  EXPECT_EQ(s.strMMCDrive(), "");
  EXPECT_EQ(s.intMMCCacheSize(), 0u);
  EXPECT_FALSE(s.lUseDeletedObjects());
  EXPECT_EQ(s.intTreeMaxNodeBreaks(), 0);
  EXPECT_EQ(s.strEmulatorCLO(), "");
}

// With nothing stored, a read fills the fields with defaults and stores them all, so the key is
// complete after the first start.
TEST(SettingsTest, FirstStartWritesEveryDefaultInOrder) {
  TMemorySettingsKey key;
  TZeltoExplorerSettings s;
  s.ReadSettingsFromRegistry(key, "/dev/sdb");
  ExpectDefaults(s, "/dev/sdb");
  EXPECT_EQ(key.aWrites(), kSettingsWrites);
  // As many as kSettingsWrites has entries, each under its own name.
  EXPECT_EQ(key.aValues().size(), 19u);
  EXPECT_EQ(key.aValues().at("CacheSize").intNumber, 262144);
  EXPECT_EQ(key.aValues().at("ViewerMaxNodebreaks").intNumber, 1);
  EXPECT_EQ(key.aValues().at("UseDeletedObjects").intNumber, 1);
  EXPECT_EQ(key.aValues().at("RewriteObjectHeader").intNumber, 0);
  EXPECT_EQ(key.aValues().at("EmulatorCLO").strText, "$img$");
  EXPECT_EQ(key.aValues().at("MMCDrive").strText, "/dev/sdb");
  // The read closes the key itself, leaving nothing for the caller to close.
  EXPECT_FALSE(key.lOpen());
  // Reading the settings must not create placement values.
  EXPECT_EQ(key.aValues().count("PosWindowWidth"), 0u);
}

TEST(SettingsTest, NoCandidateDriveStoresAnEmptyDrive) {
  TMemorySettingsKey key;
  TZeltoExplorerSettings s;
  s.ReadSettingsFromRegistry(key, "");
  EXPECT_EQ(s.strMMCDrive(), "");
  // An empty drive is stored as a present, empty text. ASSERT stops the test here if it is absent,
  // since at() would throw.
  ASSERT_TRUE(key.ValueExists("MMCDrive"));
  EXPECT_EQ(key.aValues().at("MMCDrive").strText, "");
}

TEST(SettingsTest, OneStoredValueTheRestDefaults) {
  TMemorySettingsKey key;
  key.SetInteger("CacheSize", 65536);
  TZeltoExplorerSettings s;
  s.ReadSettingsFromRegistry(key, "");
  EXPECT_EQ(s.intMMCCacheSize(), 65536u);
  EXPECT_EQ(s.intTreeMaxNodeBreaks(), 1);
  EXPECT_EQ(s.strEmulatorCLO(), "$img$");
  // The value that was already stored is written again as well, so the log equals that of a first
  // start.
  EXPECT_EQ(key.aWrites(), kSettingsWrites);
  EXPECT_EQ(key.aValues().at("CacheSize").intNumber, 65536);
}

TEST(SettingsTest, StoredDriveWinsOverThePreselectedOne) {
  TMemorySettingsKey key;
  key.SetText("MMCDrive", "/dev/mmcblk0");
  TZeltoExplorerSettings s;
  s.ReadSettingsFromRegistry(key, "/dev/sdb");
  EXPECT_EQ(s.strMMCDrive(), "/dev/mmcblk0");
}

// Zero alone means no; negative numbers mean yes too. The write-back stores the field and not the
// number found, so 5 and -3 both become 1.
TEST(SettingsTest, AnyNonZeroNumberIsYesAndIsWrittenBackAsOne) {
  TMemorySettingsKey key;
  key.SetInteger("UseDeletedObjects", 5);
  key.SetInteger("CheckForUpdates", -3);
  key.SetInteger("ReuseDeletedSpace", 0);
  TZeltoExplorerSettings s;
  s.ReadSettingsFromRegistry(key, "");
  EXPECT_TRUE(s.lUseDeletedObjects());
  EXPECT_TRUE(s.lCheckForUpdates());
  EXPECT_FALSE(s.lReuseDeletedSpace());
  EXPECT_EQ(key.aValues().at("UseDeletedObjects").intNumber, 1);
  EXPECT_EQ(key.aValues().at("CheckForUpdates").intNumber, 1);
  EXPECT_EQ(key.aValues().at("ReuseDeletedSpace").intNumber, 0);
}

TEST(SettingsTest, KeyThatDoesNotOpenChangesAndWritesNothing) {
  TMemorySettingsKey key;
  key.SetInteger("CacheSize", 65536);
  // Makes opening fail although the key holds a CacheSize, which must then not reach the object.
  key.lRefuseOpen = true;
  TZeltoExplorerSettings s;
  s.ReadSettingsFromRegistry(key, "/dev/sdb");
  EXPECT_EQ(s.strMMCDrive(), "");
  // The field keeps its created value: neither the stored 65536 nor the default 262144 is applied.
  EXPECT_EQ(s.intMMCCacheSize(), 0u);
  EXPECT_TRUE(key.aWrites().empty());
  // Placement has no earlier object to leave untouched, so a key that will not open gives the
  // default placement.
  const TWindowPlacement r = LoadPositionAndSize(key);
  EXPECT_EQ(r.intWindowWidth, 750);
  SavePositionAndSize(key, TWindowPlacement{});
  EXPECT_TRUE(key.aWrites().empty());
}

// Each value assigned here differs from its default, so a field lost on the way out or back would
// return as its default and fail below. The update server and homepage are not set or compared.
TEST(SettingsTest, EveryFieldSurvivesAWriteAndARead) {
  TZeltoExplorerSettings a;
  a.strCZeltoDrive = "/dev/mmcblk1";
  // 300000 / 1024 is about 292.97, so rounding to whole KB anywhere would show up.
  a.intCMMCCacheSize = 300000;  // not a whole number of KB: used as it stands
  a.lPropertyReuseDeletedSpace = false;
  a.lPropertyUseDeletedObjects = false;
  a.lPropertyRewriteObjectHeader = true;
  a.intPropertyTreeMaxNodeBreaks = 7;
  a.lPropertyAutoviewObjectdetails = false;
  a.lPropertyShowNumbersInHex = false;
  a.intPropertyHexBytesTotal = 2048;
  a.intPropertyHexBytesPerRow = 32;
  a.strPropertyEmulatorPath = "/usr/bin/beebem";
  a.strPropertyEmulatorCLO = "-disc $img$ -boot";
  a.lPropertyGuessDistributor = true;
  a.lPropertyImportOverwrite = true;
  a.lPropertyImportAskBeforeOverwrite = true;
  a.lPropertyRestorePreFormat = true;
  a.lPropertyCheckForUpdates = true;
  TMemorySettingsKey key;
  a.WriteSettingsToRegistry(key);
  EXPECT_EQ(key.aWrites(), kSettingsWrites);

  TZeltoExplorerSettings b;
  // The other drive is passed in so that a result of /dev/mmcblk1 can come just from the key.
  b.ReadSettingsFromRegistry(key, "/dev/other");
  EXPECT_EQ(b.strMMCDrive(), "/dev/mmcblk1");
  EXPECT_EQ(b.intMMCCacheSize(), 300000u);
  EXPECT_FALSE(b.lReuseDeletedSpace());
  EXPECT_FALSE(b.lUseDeletedObjects());
  EXPECT_TRUE(b.lRewriteObjectHeader());
  EXPECT_EQ(b.intTreeMaxNodeBreaks(), 7);
  EXPECT_FALSE(b.lAutoviewObjectDetails());
  EXPECT_FALSE(b.lShowNumbersInHex());
  EXPECT_EQ(b.intHexBytesTotal(), 2048);
  EXPECT_EQ(b.intHexBytesperrow(), 32);
  EXPECT_EQ(b.strEmulatorPath(), "/usr/bin/beebem");
  EXPECT_EQ(b.strEmulatorCLO(), "-disc $img$ -boot");
  EXPECT_TRUE(b.lGuessDistributor());
  EXPECT_TRUE(b.lImportOverwrite());
  EXPECT_TRUE(b.lImportAskBeforeOverwrite());
  EXPECT_TRUE(b.lRestorePreFormat());
  EXPECT_TRUE(b.lCheckForUpdates());
}

// A hand-edited key: numbers that do not fit their field, and texts where numbers belong.
struct TRStoredCase {
  const char* strName;
  // Chooses which of the two stored members is put into the key; the other is ignored.
  bool lText;
  // 64 bits wide so that a case can store 4294967296, one more than an unsigned 32-bit field can
  // hold.
  std::int64_t intStored;
  const char* strStored;
  std::int64_t intExpected;  // the field afterwards, and what the write-back stores
};

// Brings numbers and flags to one type, so that a single expected number serves for the field and
// for the stored value. A flag becomes 0 or 1.
std::int64_t FieldOf(const TZeltoExplorerSettings& s, const std::string& strName) {
  if (strName == "CacheSize") return s.intMMCCacheSize();
  if (strName == "ViewerMaxNodebreaks") return s.intTreeMaxNodeBreaks();
  if (strName == "HexviewerBytesTotal") return s.intHexBytesTotal();
  if (strName == "HexviewerBytesPerRow") return s.intHexBytesperrow();
  if (strName == "UseDeletedObjects") return s.lUseDeletedObjects();
  if (strName == "CheckForUpdates") return s.lCheckForUpdates();
  ADD_FAILURE() << strName;
  // No case expects -1, so a name without a branch fails the comparison too.
  return -1;
}

// Empty because the cases need no shared setup; it exists to give TEST_P its parameter type.
class SettingsStoredValueTest : public ::testing::TestWithParam<TRStoredCase> {};

TEST_P(SettingsStoredValueTest, OutOfRangeOrForeignValuesFallBackToTheDefault) {
  const TRStoredCase& c = GetParam();
  TMemorySettingsKey key;
  if (c.lText)
    key.SetText(c.strName, c.strStored);
  else
    key.SetInteger(c.strName, c.intStored);
  TZeltoExplorerSettings s;
  s.ReadSettingsFromRegistry(key, "");
  EXPECT_EQ(FieldOf(s, c.strName), c.intExpected);
  // The write-back also repairs the type: the text "65536" is replaced by the integer 65536.
  EXPECT_EQ(key.aValues().at(c.strName).type, TType::Integer);
  EXPECT_EQ(key.aValues().at(c.strName).intNumber, c.intExpected);
}

// The rows sit on both sides of the limits: CacheSize accepts 1 to 4294967295, ViewerMaxNodebreaks
// 0 to 255, HexviewerBytesTotal up to 65535, and HexviewerBytesPerRow refuses 0. An excess value
// gives the default and is not cut to the field's width: 256 node breaks give 1, not 0.
// UseDeletedObjects with the text "no" gives 1 because that is its default, while "7" is read as a
// number and so means yes.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsStoredValueTest,
    ::testing::Values(
        TRStoredCase{"CacheSize", false, -1, "", 262144}, TRStoredCase{"CacheSize", false, 0, "", 262144},
        TRStoredCase{"CacheSize", false, 1, "", 1}, TRStoredCase{"CacheSize", false, 300000, "", 300000},
        TRStoredCase{"CacheSize", false, 4294967295LL, "", 4294967295LL},
        TRStoredCase{"CacheSize", false, 4294967296LL, "", 262144}, TRStoredCase{"CacheSize", true, 0, "65536", 65536},
        TRStoredCase{"CacheSize", true, 0, "lots", 262144}, TRStoredCase{"ViewerMaxNodebreaks", false, 0, "", 0},
        TRStoredCase{"ViewerMaxNodebreaks", false, 255, "", 255},
        TRStoredCase{"ViewerMaxNodebreaks", false, 256, "", 1}, TRStoredCase{"ViewerMaxNodebreaks", false, -1, "", 1},
        TRStoredCase{"HexviewerBytesTotal", false, 65535, "", 65535},
        TRStoredCase{"HexviewerBytesTotal", false, 65536, "", 256},
        TRStoredCase{"HexviewerBytesPerRow", false, 0, "", 8},
        TRStoredCase{"HexviewerBytesPerRow", false, 70000, "", 8},
        TRStoredCase{"HexviewerBytesPerRow", false, 40, "", 40}, TRStoredCase{"UseDeletedObjects", true, 0, "no", 1},
        TRStoredCase{"CheckForUpdates", true, 0, "7", 1}));

// Each missing placement value gets its own default, so one stored width does not need the other
// five. Nothing is written back, unlike a settings read.
TEST(SettingsTest, PlacementDefaultsIndividually) {
  TMemorySettingsKey key;
  key.SetInteger("PosWindowWidth", 1024);
  const TWindowPlacement r = LoadPositionAndSize(key);
  EXPECT_EQ(r.wsWindowState, 0);
  EXPECT_EQ(r.intWindowLeft, 100);
  EXPECT_EQ(r.intWindowTop, 100);
  EXPECT_EQ(r.intWindowWidth, 1024);
  EXPECT_EQ(r.intWindowHeight, 580);
  EXPECT_EQ(r.intSplitterLeft, 260);
  EXPECT_TRUE(key.aWrites().empty());
}

TEST(SettingsTest, PlacementRoundTripKeepsTheStateInEightBits) {
  TMemorySettingsKey key;
  // 0x102 has the low eight bits 0x02, so the state is stored as 2. The negative left edge must
  // survive, as a window may start left of the screen's origin.
  SavePositionAndSize(key, TWindowPlacement{0x102, -20, 30, 800, 600, 300});
  const std::vector<TWrite> aExpected = {{"PosWindowState", TType::Integer},  {"PosWindowLeft", TType::Integer},
                                         {"PosWindowTop", TType::Integer},    {"PosWindowWidth", TType::Integer},
                                         {"PosWindowHeight", TType::Integer}, {"PosSplitterLeft", TType::Integer}};
  EXPECT_EQ(key.aWrites(), aExpected);
  EXPECT_EQ(key.aValues().at("PosWindowState").intNumber, 2);
  // SetInteger bypasses the cut made while saving, so loading has to make its own: 0x101 becomes
  // 1.
  key.SetInteger("PosWindowState", 0x101);  // a hand-edited state keeps its low eight bits too
  const TWindowPlacement r = LoadPositionAndSize(key);
  EXPECT_EQ(r.wsWindowState, 1);
  EXPECT_EQ(r.intWindowLeft, -20);
  EXPECT_EQ(r.intWindowTop, 30);
  EXPECT_EQ(r.intWindowWidth, 800);
  EXPECT_EQ(r.intWindowHeight, 600);
  EXPECT_EQ(r.intSplitterLeft, 300);
}

// Shares ExpectDefaults with the first-start test, so both ways to the defaults must agree; this
// one needs no key.
TEST(SettingsTest, LoadDefaultsMatchesAFirstStart) {
  TZeltoExplorerSettings s;
  s.LoadDefaults("/dev/sdc");
  ExpectDefaults(s, "/dev/sdc");
}

}  // namespace
