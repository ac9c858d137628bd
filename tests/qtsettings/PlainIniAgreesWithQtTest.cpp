// The plain reading of a settings file (core/settings/PlainIniSettings.h) must say what
// QSettings says of the same file, value for value: the zelto command reads plain
// files by itself, and the explorer reads them with QSettings.
#include <gtest/gtest.h>

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <fstream>

#include "core/settings/PlainIniSettings.h"
#include "qtsettings/QtSettingsKey.h"

namespace {

class PlainIniAgreesWithQt : public ::testing::Test {
 protected:
  // The text in a file of its own: QSettings keeps what it read of a file name.
  std::string FileWith(const std::string& strText) {
    const std::string strPath = FDir.filePath(QString("s%1.ini").arg(FintFiles++)).toStdString();
    std::ofstream(strPath, std::ios::binary) << strText;
    return strPath;
  }
  QTemporaryDir FDir;
  int FintFiles = 0;
};

TEST_F(PlainIniAgreesWithQt, OnEveryValueThatItReads) {
  const std::string aValues[] = {
      "",          "0",           "262144",       "-7",         "true",        "FALSE",      "yes",
      "/dev/sdb",  "$img$",       "-0 $img$ -b",  "a  b",       "a\tb",        "#x",         "a#b",
      "%41",       "x'y",         "(a)[b]{c}",    "a!&*?<>|^",  "`a`",         "a@b",        "~/cards/x.img",
      "C:/x",      "+5",          "007",          "1e3",        "0x10",        "5 5",        "99999999999999999999",
  };
  std::string strText = "[General]\n";
  std::vector<std::string> aNames;
  for (std::size_t k = 0; k < std::size(aValues); ++k) {
    aNames.push_back("V" + std::to_string(k));
    strText += aNames.back() + "=" + aValues[k] + "\n";
  }
  strText += "[Other]\nV0=elsewhere\n";
  const std::string strFile = FileWith(strText);
  const auto aPlain = ReadPlainIniValues(strText);
  ASSERT_TRUE(aPlain.has_value());

  QSettings qt(QString::fromStdString(strFile), QSettings::IniFormat);
  QStringList aTopLevel;
  for (const QString& strKey : qt.allKeys())
    if (!strKey.contains('/')) aTopLevel << strKey;
  EXPECT_EQ(static_cast<std::size_t>(aTopLevel.size()), aPlain->size());
  TQtSettingsKey qtKey(strFile);
  ASSERT_TRUE(qtKey.OpenKey());
  TPlainIniSettingsKey plainKey(*aPlain, [&] { return std::make_unique<TQtSettingsKey>(strFile); });
  ASSERT_TRUE(plainKey.OpenKey());
  for (const std::string& strName : aNames) {
    EXPECT_EQ(aPlain->at(strName), qtKey.ReadString(strName)) << strName;
    EXPECT_EQ(plainKey.ValueExists(strName), qtKey.ValueExists(strName)) << strName;
    std::int64_t intQt = -1, intPlain = -1;
    const bool lQt = qtKey.TryReadInteger(strName, intQt);
    EXPECT_EQ(plainKey.TryReadInteger(strName, intPlain), lQt) << aPlain->at(strName);
    if (lQt) {
      EXPECT_EQ(intPlain, intQt) << aPlain->at(strName);
    }
  }
  qtKey.CloseKey();
  plainKey.CloseKey();
}

// Files that QSettings reads otherwise than line by line are not read plainly at all.
TEST_F(PlainIniAgreesWithQt, LeavesOtherFilesToQt) {
  const std::string aTexts[] = {
      "[General]\nA=\"a, b\"\n", "[General]\nA=a, b\n",   "[General]\nA=a;b\n",
      "[General]\nA=@ByteArray(x)\n", "[General]\nA=a\\\\b\n", "[General]\nA= a\n",
  };
  for (const std::string& strText : aTexts) EXPECT_FALSE(ReadPlainIniValues(strText).has_value()) << strText;
}

// A write that changes a value goes through QSettings, which keeps the file's other
// values and lines as it always does.
TEST_F(PlainIniAgreesWithQt, WritesThroughQt) {
  const std::string strText = "[General]\nA=1\nB=/dev/sdb\n";
  const std::string strFile = FileWith(strText);
  {
    TPlainIniSettingsKey key(*ReadPlainIniValues(strText), [&] { return std::make_unique<TQtSettingsKey>(strFile); });
    ASSERT_TRUE(key.OpenKey());
    key.WriteInteger("A", 1);
    key.WriteString("B", "/dev/sdc");
    key.WriteInteger("C", 7);
    key.CloseKey();
  }
  std::ifstream in(strFile, std::ios::binary);
  const std::string strWritten((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(strWritten, "[General]\nA=1\nB=/dev/sdc\nC=7\n");
}

}  // namespace
