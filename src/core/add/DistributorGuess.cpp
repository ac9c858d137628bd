#include "core/add/DistributorGuess.h"

#include <vector>

#include "core/add/PCFile.h"

namespace zelto {

std::string GuessDistributor(const std::string& strFilePath) {
  const std::filesystem::path path = PathFromText(strFilePath);
  const std::string strBaseName = TextFromPath(path.stem());

  std::vector<std::string> aFolders;
  for (const std::filesystem::path& rPart : path.relative_path().parent_path()) {
    const std::string strPart = TextFromPath(rPart);
    if (!strPart.empty()) aFolders.push_back(strPart);
  }
  // A network path's share belongs to its root like a drive letter does.
  const std::string strRootName = TextFromPath(path.root_name());
  if (strRootName.size() > 2 && (strRootName.starts_with("\\\\") || strRootName.starts_with("//")) &&
      !aFolders.empty()) {
    aFolders.erase(aFolders.begin());
  }

  for (auto it = aFolders.rbegin(); it != aFolders.rend(); ++it) {
    if (*it != strBaseName) return *it;
  }
  return {};
}

}  // namespace zelto
