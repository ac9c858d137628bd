/*
 * Works out the path of the user's settings file and returns it only if no other file that could
 * supply values exists. The configuration folder comes from the environment, then the list of
 * other places is built and probed through fnExists; one hit gives nothing. The user's own file is
 * not probed, so the path returned may not exist yet.
 */
#include "core/settings/NativeSettingsFile.h"

#include <vector>

namespace {

constexpr char kOrganisation[] = "Orvan";
constexpr char kApplication[] = "ZeltoExplorer";

std::vector<std::string> SplitFolders(const std::string& strList) {
  std::vector<std::string> aFolders;
  std::size_t intStart = 0;
  while (intStart <= strList.size()) {
    std::size_t intEnd = strList.find(':', intStart);
    if (intEnd == std::string::npos) intEnd = strList.size();
    // Empty parts are skipped: "/a::/b" gives "/a" and "/b".
    if (intEnd > intStart) aFolders.push_back(strList.substr(intStart, intEnd - intStart));
    intStart = intEnd + 1;
  }
  return aFolders;
}

}  // namespace

std::optional<std::string> SoleNativeSettingsFile(const TRSettingsEnvironment& rEnvironment) {
  std::string strConfig;
  const std::optional<std::string> strXdgHome = rEnvironment.fnGetEnv("XDG_CONFIG_HOME");
  if (strXdgHome && !strXdgHome->empty()) {
    if (strXdgHome->front() != '/') return std::nullopt;
    strConfig = *strXdgHome;
  } else {
    const std::optional<std::string> strHome = rEnvironment.fnGetEnv("HOME");
    // A relative HOME would make the result depend on the current folder, so it is refused like a
    // missing one.
    if (!strHome || strHome->empty() || strHome->front() != '/') return std::nullopt;
    strConfig = *strHome + "/.config";
  }
  std::vector<std::string> aOthers = {strConfig + "/" + kOrganisation + ".conf"};
  std::vector<std::string> aSystem = {"/etc/xdg"};
  if (const std::optional<std::string> strDirs = rEnvironment.fnGetEnv("XDG_CONFIG_DIRS"))
    for (const std::string& strFolder : SplitFolders(*strDirs)) aSystem.push_back(strFolder);
  for (const std::string& strFolder : aSystem) {
    aOthers.push_back(strFolder + "/" + kOrganisation + "/" + kApplication + ".conf");
    aOthers.push_back(strFolder + "/" + kOrganisation + ".conf");
  }
  for (const std::string& strOther : aOthers)
    if (rEnvironment.fnExists(strOther)) return std::nullopt;
  return strConfig + "/" + kOrganisation + "/" + kApplication + ".conf";
}
