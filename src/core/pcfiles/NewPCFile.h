#pragma once
// PC files that a backup creates: always new (never an existing file, never through a
// symbolic link planted in their place), written, made durable, and only then given
// their final name, so that no name ever stands for half a file.

#include <cstddef>
#include <cstdint>
#include <string>

namespace zelto {

class TNewPCFile {
 public:
  TNewPCFile() = default;
  ~TNewPCFile();
  TNewPCFile(const TNewPCFile&) = delete;
  TNewPCFile& operator=(const TNewPCFile&) = delete;

  // Creates strPath; false (strReason says why) when anything is there already.
  bool Create(const std::string& strPath, std::string& strReason);
  // Creates strBase + "~" + a number that is free, for a file that is renamed later.
  bool CreateBeside(const std::string& strBase, std::string& strReason);
  bool Write(const void* pData, std::size_t intCount, std::string& strReason);
  // Writes at a place of the file's own choosing, or gives it a length (a longer file
  // reads as zeros behind what was written), for files that are not written in order.
  bool WriteAt(std::uint64_t intOffset, const void* pData, std::size_t intCount, std::string& strReason);
  bool SetLength(std::uint64_t intLength, std::string& strReason);
  // Makes the bytes durable, closes the file and gives it the name strFinal, replacing
  // what had that name (a link is replaced, not followed), or with lReplace false
  // failing (EEXIST) when anything has it.
  bool Finish(const std::string& strFinal, std::string& strReason, bool lReplace = true);
  // Closes the file without making it durable and without naming it: it stays under
  // its passing name, strPath() before the call, and belongs to the caller from then
  // on. False (strReason says why, the file removed) when closing failed.
  bool CloseUnsynced(std::string& strReason);
  // Closes and removes a file that will not be finished.
  void Discard();
  const std::string& strPath() const { return FstrPath; }

 private:
  void StartWriteback(std::size_t intCount);

  int FintHandle = -1;
  std::string FstrPath;
  std::uint64_t FintWritten = 0;        // bytes handed to Write
  std::uint64_t FintWritebackFrom = 0;  // where the bytes not yet sent to writeback start
};

// Makes a rename or a new file in strPath's folder durable; where folders cannot be
// synced it does nothing.
void SyncFolderOf(const std::string& strPath);

// Gives strFrom the name strTo, replacing what had that name, and makes it durable.
bool RenamePCFile(const std::string& strFrom, const std::string& strTo, std::string& strReason);
// The same, but failing (EEXIST) when anything has the name strTo by then.
bool RenamePCFileNoReplace(const std::string& strFrom, const std::string& strTo, std::string& strReason);

// Makes a folder strBase + "~" + a number that is free; its path, or empty (strReason says why).
std::string MakeFolderBeside(const std::string& strBase, std::string& strReason);

// The text of the last system error.
std::string LastSystemError();

}  // namespace zelto
