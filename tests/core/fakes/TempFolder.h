#pragma once
// A fresh folder below the system's temporary folder, removed with everything in it.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

class TTempFolder {
 public:
  TTempFolder() {
    std::random_device rd;
    FPath = std::filesystem::temp_directory_path() / ("zelto-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(FPath);
  }
  ~TTempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  // Writes the file (folders on the way are made) and returns its full path.
  std::string Write(const std::string& strRelative, const std::vector<std::uint8_t>& aBytes) const {
    const std::filesystem::path path = FPath / strRelative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(aBytes.data()), static_cast<std::streamsize>(aBytes.size()));
    return path.string();
  }
  // With the system's separators, as the programs name the paths they found.
  std::string Path(const std::string& strRelative) const {
    return (FPath / std::filesystem::path(strRelative).make_preferred()).string();
  }
  const std::filesystem::path& Root() const { return FPath; }

 private:
  std::filesystem::path FPath;
};
