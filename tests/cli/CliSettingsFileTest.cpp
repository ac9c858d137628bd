// The settings file is written when a run brings something new to it, and left as it
// is otherwise: rewriting and syncing it on every start cost each command a disk sync.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "CliTestSupport.h"

namespace {

class CliSettingsFileTest : public TCliTest {};

#ifndef _WIN32
struct TFileStamp {
  ino_t intInode = 0;
  std::int64_t intModified = 0;
};

TFileStamp StampOf(const std::filesystem::path& rPath) {
  struct stat st {};
  if (::stat(rPath.string().c_str(), &st) != 0) return {};
  return {st.st_ino, static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

TEST_F(CliSettingsFileTest, ARunThatChangesNoSettingLeavesTheFileAlone) {
  const std::string strCard = MakeCard();
  // The first run completes the file with every setting's default.
  ASSERT_EQ(Run({"-d", strCard, "info"}).intExit, 0);
  const std::string strComplete = ReadSettings();
  EXPECT_NE(strComplete.find("CacheSize=262144"), std::string::npos) << strComplete;
  const TFileStamp before = StampOf(Path("settings.ini"));
  ASSERT_NE(before.intInode, 0u);

  ASSERT_EQ(Run({"-d", strCard, "info"}).intExit, 0);
  ASSERT_EQ(Run({"-d", strCard, "ls"}).intExit, 0);
  const TFileStamp after = StampOf(Path("settings.ini"));
  EXPECT_EQ(after.intInode, before.intInode);  // a rewrite replaces the file
  EXPECT_EQ(after.intModified, before.intModified);
  EXPECT_EQ(ReadSettings(), strComplete);

  // A value edited by hand is kept, and a missing one is written again.
  std::string strEdited = strComplete;
  strEdited.replace(strEdited.find("CacheSize=262144"), 16, "CacheSize=524288");
  strEdited.erase(strEdited.find("ViewerShowNumbersInHex=1\n"), 25);
  WriteSettings(strEdited);
  ASSERT_EQ(Run({"-d", strCard, "info"}).intExit, 0);
  const std::string strAfter = ReadSettings();
  EXPECT_NE(strAfter.find("CacheSize=524288"), std::string::npos) << strAfter;
  EXPECT_NE(strAfter.find("ViewerShowNumbersInHex=1"), std::string::npos) << strAfter;
}
#endif

}  // namespace
