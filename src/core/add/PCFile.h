#pragma once
// PC files as the add list sees them: paths held as UTF-8 text, and files opened for
// reading without blocking (a pipe or device is refused, never waited on), read whole
// or in pieces, with the reason for any failure kept for the message.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zelto {

std::filesystem::path PathFromText(const std::string& strPath);
std::string TextFromPath(const std::filesystem::path& rPath);

// The largest file an object can be made of: object lengths on the card are 32-bit.
inline constexpr std::uint64_t kMaxPCFileLength = 0xFFFFFFFFu;

// Why a FIFO, device or socket is not taken.
inline constexpr const char* kNotARegularFile = "Not a regular file";

enum class TPCFileRead {
  Read,        // the file is open (TPCFile) or aBytes holds the whole file (ReadPCFile)
  Missing,     // there is no such file
  CannotOpen,  // it exists but cannot be opened or is not a plain file; strReason says why
  TooLarge,    // longer than kMaxPCFileLength; nothing was read
  ReadFailed,  // opened, but not every byte could be read; strReason says why
};

// One PC file open for reading. The kind and length come from the open descriptor, so
// whatever is swapped in under the name after a check is what gets checked.
class TPCFile {
 public:
  TPCFile() = default;
  ~TPCFile();
  TPCFile(const TPCFile&) = delete;
  TPCFile& operator=(const TPCFile&) = delete;

  TPCFileRead Open(const std::string& strPath, std::string& strReason);
  std::uint64_t intLength() const { return FintLength; }
  // The next intCount bytes. False (strReason set) when not all of them can be read.
  bool Read(std::uint8_t* pBuffer, std::size_t intCount, std::string& strReason);
  void Close();

 private:
  int Ffd = -1;
  std::uint64_t FintLength = 0;
};

// Reads the whole file. aBytes is emptied on any failure.
TPCFileRead ReadPCFile(const std::string& strPath, std::vector<std::uint8_t>& aBytes, std::string& strReason);

// The file's name with its extension, and without it.
std::string FileNameOf(const std::string& strPath);
std::string BaseNameOf(const std::string& strPath);

}  // namespace zelto
