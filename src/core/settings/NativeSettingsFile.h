#pragma once
// Where the settings library keeps the application's settings on Linux and the like:
// the user's INI file "Orvan/ZeltoExplorer.conf" under $XDG_CONFIG_HOME (or
// ~/.config). The library also reads the organisation's file beside it and both
// files under each system configuration folder ($XDG_CONFIG_DIRS, /etc/xdg), taking
// any value the user's file lacks from them.

#include <functional>
#include <optional>
#include <string>

struct TRSettingsEnvironment {
  // A variable's value, or nothing when it is not set.
  std::function<std::optional<std::string>(const char* pName)> fnGetEnv;
  std::function<bool(const std::string& strPath)> fnExists;
};

// The user's settings file when it is the only file that can hold values; nothing
// when another one exists, or when the folders are not plain to work out (no home,
// a relative XDG_CONFIG_HOME), so that the library itself must read them.
std::optional<std::string> SoleNativeSettingsFile(const TRSettingsEnvironment& rEnvironment);
