/*
 * Collects closed but unsynced files and, on commit, syncs their file system once before renaming
 * them. Add takes a file over from its TNewPCFile, Commit names the files in the order they were
 * added, and Discard removes what is still unnamed. Only the first file's path selects the file
 * system to sync, so the pending files must share one.
 */
#include "core/pcfiles/DurableBatch.h"

#include <filesystem>
#include <system_error>

#include "core/add/PCFile.h"
#include "core/pcfiles/NewPCFile.h"

#ifdef __linux__
#include <fcntl.h>
#include <unistd.h>
#endif

namespace zelto {

namespace {

// Makes every file of the file system that holds strPath durable.
bool SyncFileSystemOf(const std::string& strPath, std::string& strReason) {
#ifdef __linux__
  const int intHandle = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (intHandle < 0) {
    strReason = LastSystemError();
    return false;
  }
  // syncfs reports write-back errors of the file system since Linux 5.8.
  const bool lOK = ::syncfs(intHandle) == 0;
  // Read before the close, which may change errno.
  if (!lOK) strReason = LastSystemError();
  ::close(intHandle);
  return lOK;
#else
  (void)strPath;
  strReason = "not available";
  return false;
#endif
}

}  // namespace

TDurableBatch::~TDurableBatch() { Discard(); }

bool TDurableBatch::lAvailable() {
#ifdef __linux__
  return true;
#else
  return false;
#endif
}

bool TDurableBatch::Add(TNewPCFile& rFile, const std::string& strFinal, std::uint64_t intBytes,
                        std::string& strReason) {
  // CloseUnsynced clears the path, so it is copied first.
  const std::string strPassing = rFile.strPath();
  if (!rFile.CloseUnsynced(strReason)) return false;
  FaPending.push_back({strPassing, strFinal});
  FintPendingBytes += intBytes;
  return true;
}

std::size_t TDurableBatch::Commit(std::string& strFailed, std::string& strReason) {
  std::size_t intNamed = 0;
  // An empty batch also returns 0 but leaves strFailed untouched, so 0 alone does not mean
  // failure.
  if (FaPending.empty()) return 0;
  if (!SyncFileSystemOf(FaPending.front().strPassing, strReason)) {
    strFailed = FaPending.front().strFinal;
    Discard();
    return 0;
  }
  for (; intNamed < FaPending.size(); ++intNamed) {
    const TRPending& r = FaPending[intNamed];
    std::error_code ec;
    std::filesystem::rename(PathFromText(r.strPassing), PathFromText(r.strFinal), ec);
    if (ec) {
      strFailed = r.strFinal;
      strReason = ec.message();
      break;
    }
  }
  // One sync of the folder makes all the new names durable.
  if (intNamed > 0) SyncFolderOf(FaPending[intNamed - 1].strFinal);
  // Named files leave the list before Discard removes the rest. If the third of 5 renames fails,
  // intNamed is 2: two files keep their final names, three are removed and 2 is returned.
  FaPending.erase(FaPending.begin(), FaPending.begin() + static_cast<std::ptrdiff_t>(intNamed));
  Discard();
  return intNamed;
}

void TDurableBatch::Discard() {
  for (const TRPending& r : FaPending) {
    std::error_code ec;
    std::filesystem::remove(PathFromText(r.strPassing), ec);
  }
  FaPending.clear();
  FintPendingBytes = 0;
}

}  // namespace zelto
