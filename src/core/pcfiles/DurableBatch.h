#pragma once
// Finished files under passing names that get their final names together, after one
// sync of the file system that holds them: a backup of thousands of small objects
// then waits for the disk once per batch instead of twice per file. No final name
// ever stands for a file that is not durable. Where the system has no such sync
// (lAvailable false), files are not batched: TNewPCFile::Finish does it file by file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zelto {

class TNewPCFile;

class TDurableBatch {
 public:
  TDurableBatch() = default;
  ~TDurableBatch();
  TDurableBatch(const TDurableBatch&) = delete;
  TDurableBatch& operator=(const TDurableBatch&) = delete;

  // Whether this system can sync a whole file system at once.
  static bool lAvailable();

  // Closes rFile (written whole) and takes it over, to be named strFinal. False
  // (strReason says why, the file removed) when closing failed.
  bool Add(TNewPCFile& rFile, const std::string& strFinal, std::uint64_t intBytes, std::string& strReason);
  std::size_t intPending() const { return FaPending.size(); }
  std::uint64_t intPendingBytes() const { return FintPendingBytes; }

  // Syncs the file system, then names every file. Returns how many were named; on a
  // failure strFailed is the final name it concerns and strReason why, and the
  // files not named are removed.
  std::size_t Commit(std::string& strFailed, std::string& strReason);
  // Removes the files not named yet.
  void Discard();

 private:
  struct TRPending {
    std::string strPassing, strFinal;
  };
  std::vector<TRPending> FaPending;
  std::uint64_t FintPendingBytes = 0;
};

}  // namespace zelto
