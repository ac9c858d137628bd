// The user's settings file is read directly only when no other file could add values.
#include "core/settings/NativeSettingsFile.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// One made-up machine: its environment, the files that exist on it, and the answer wanted for the
// two together.
struct TNativeCase {
  const char* pWhat;
  std::map<std::string, std::string> aEnv;
  // A path absent from this set counts as missing, so the empty set describes a machine with no
  // settings file yet.
  std::set<std::string> aExisting;
  // No value means that the file must not be read directly.
  std::optional<std::string> strFile;
};

// The user's file need not exist to be the answer. An absolute XDG_CONFIG_HOME replaces
// $HOME/.config, an empty one counts as unset, and a relative one gives no answer instead of
// falling back to HOME.
TEST(NativeSettingsFile, IsTheUsersFileOnlyWhenItIsTheSoleOne) {
  const std::string strUser = "/home/u/.config/Orvan/ZeltoExplorer.conf";
  const TNativeCase aCases[] = {
      {"home", {{"HOME", "/home/u"}}, {strUser}, strUser},
      {"no file yet", {{"HOME", "/home/u"}}, {}, strUser},
      {"XDG_CONFIG_HOME", {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/cfg"}}, {}, "/cfg/Orvan/ZeltoExplorer.conf"},
      {"empty XDG_CONFIG_HOME", {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", ""}}, {}, strUser},
      {"relative XDG_CONFIG_HOME", {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "cfg"}}, {}, std::nullopt},
      {"no home", {}, {}, std::nullopt},
      {"relative home", {{"HOME", "u"}}, {}, std::nullopt},
      {"the organisation's file", {{"HOME", "/home/u"}}, {"/home/u/.config/Orvan.conf"}, std::nullopt},
      {"a system file", {{"HOME", "/home/u"}}, {"/etc/xdg/Orvan/ZeltoExplorer.conf"}, std::nullopt},
      {"the system's organisation file", {{"HOME", "/home/u"}}, {"/etc/xdg/Orvan.conf"}, std::nullopt},
      {"a file in XDG_CONFIG_DIRS",
       {{"HOME", "/home/u"}, {"XDG_CONFIG_DIRS", "/opt/a:/opt/b"}},
       {"/opt/b/Orvan/ZeltoExplorer.conf"},
       std::nullopt},
      {"other applications' files", {{"HOME", "/home/u"}}, {"/etc/xdg/Other.conf", "/home/u/.config/Orvan/X.conf"},
       strUser},
  };
  for (const TNativeCase& c : aCases) {
    const TRSettingsEnvironment env{[&](const char* pName) -> std::optional<std::string> {
                                      const auto it = c.aEnv.find(pName);
                                      // Unset and empty have to stay apart here: an unset variable
                                      // gives no value, an empty one gives an empty string, which
                                      // the empty XDG_CONFIG_HOME row depends on.
                                      if (it == c.aEnv.end()) return std::nullopt;
                                      return it->second;
                                    },
                                    [&](const std::string& strPath) { return c.aExisting.count(strPath) != 0; }};
    EXPECT_EQ(SoleNativeSettingsFile(env), c.strFile) << c.pWhat;
  }
}

}  // namespace
