/*
 * Writes a file under a passing name and renames it once its bytes are synced. Create or
 * CreateBeside opens it, Write, WriteAt and SetLength fill it, and Finish or CloseUnsynced ends
 * it. FintHandle and FstrPath carry the ownership: while FstrPath is set, Discard, which the
 * destructor also calls, removes the file. The rename helpers sync the folder as well, since
 * syncing a file does not cover its name. Passing names lie beside the final one because a rename
 * cannot cross file systems.
 */
#include "core/pcfiles/NewPCFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/add/PCFile.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#endif

namespace zelto {

namespace {

constexpr int kMaxBesideTries = 1000;
#ifdef __linux__
constexpr std::uint64_t kWritebackPiece = 4 * 1024 * 1024;
#endif

int OpenNew(const std::string& strPath) {
#ifdef _WIN32
  // A new file is never opened through a link: _O_EXCL fails on anything present.
  return ::_wopen(PathFromText(strPath).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
  // O_CREAT with O_EXCL fails on anything that has the name, even a dangling link. The umask
  // narrows the mode 0666.
  return ::open(strPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
#endif
}

int CloseHandle(int intHandle) {
#ifdef _WIN32
  return ::_close(intHandle);
#else
  return ::close(intHandle);
#endif
}

}  // namespace

// Reads errno, so it has to be called before another system call can change it.
std::string LastSystemError() { return std::generic_category().message(errno); }

void SyncFolderOf(const std::string& strPath) {
#ifndef _WIN32
  const std::string strFolder = TextFromPath(PathFromText(strPath).parent_path());
  // A bare file name has an empty parent path, which stands for the current folder. A folder that
  // cannot be opened is passed over, and the caller is not told.
  const int intHandle = ::open(strFolder.empty() ? "." : strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (intHandle < 0) return;
  ::fsync(intHandle);
  ::close(intHandle);
#else
  (void)strPath;
#endif
}


TNewPCFile::~TNewPCFile() { Discard(); }

bool TNewPCFile::Create(const std::string& strPath, std::string& strReason) {
  // An unfinished file from an earlier Create is closed and removed first.
  Discard();
  FintHandle = OpenNew(strPath);
  FintWritten = FintWritebackFrom = 0;
  if (FintHandle < 0) {
    strReason = LastSystemError();
    return false;
  }
  // Set only after the open succeeded. Set earlier, a failed Create would let Discard remove a
  // file that belongs to someone else.
  FstrPath = strPath;
  return true;
}

bool TNewPCFile::CreateBeside(const std::string& strBase, std::string& strReason) {
  // For "a.img" this tries "a.img~0", then "a.img~1", up to "a.img~999". Only a taken name moves
  // on to the next number; another error ends the search at once.
  for (int i = 0; i < kMaxBesideTries; ++i) {
    if (Create(strBase + "~" + std::to_string(i), strReason)) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

bool TNewPCFile::Write(const void* pData, std::size_t intCount, std::string& strReason) {
  const char* p = static_cast<const char*>(pData);
  StartWriteback(intCount);
  while (intCount > 0) {
#ifdef _WIN32
    // _write returns an int, so a call is held to 1073741824 bytes and the loop does the rest.
    const int intChunk = static_cast<int>(std::min<std::size_t>(intCount, 1u << 30));
    const int intWritten = ::_write(FintHandle, p, static_cast<unsigned>(intChunk));
#else
    const ssize_t intWritten = ::write(FintHandle, p, intCount);
#endif
    if (intWritten < 0 && errno == EINTR) continue;
    // A write of 0 bytes would repeat forever, so it is reported as a full disk. The file stays
    // open and partly written; discarding it is left to the caller or the destructor.
    if (intWritten <= 0) {
      strReason = intWritten < 0 ? LastSystemError() : std::generic_category().message(ENOSPC);
      return false;
    }
    // The system may take fewer bytes than asked, so the loop goes on behind those it took.
    p += intWritten;
    intCount -= static_cast<std::size_t>(intWritten);
  }
  return true;
}

// Moves the file position for good: a later Write goes on behind these bytes.
bool TNewPCFile::WriteAt(std::uint64_t intOffset, const void* pData, std::size_t intCount, std::string& strReason) {
#ifdef _WIN32
  const bool lAt = ::_lseeki64(FintHandle, static_cast<__int64>(intOffset), SEEK_SET) >= 0;
#else
  const bool lAt = ::lseek(FintHandle, static_cast<off_t>(intOffset), SEEK_SET) >= 0;
#endif
  if (!lAt) {
    strReason = LastSystemError();
    return false;
  }
  return Write(pData, intCount, strReason);
}

bool TNewPCFile::SetLength(std::uint64_t intLength, std::string& strReason) {
#ifdef _WIN32
  const bool lOK = ::_chsize_s(FintHandle, static_cast<__int64>(intLength)) == 0;
#else
  const bool lOK = ::ftruncate(FintHandle, static_cast<off_t>(intLength)) == 0;
#endif
  if (!lOK) strReason = LastSystemError();
  return lOK;
}

// Asks the system to start writing what came before this write, so that the disk
// works while the next bytes are fetched and Finish's sync finds little left to do.
// Only a hint: the sync in Finish is what makes the file durable.
void TNewPCFile::StartWriteback(std::size_t intCount) {
#ifdef __linux__
  // With writes of 1 MiB, the first four only count. The fifth finds 4 MiB waiting and starts
  // writeback for them, before its own bytes are written.
  if (FintWritten - FintWritebackFrom >= kWritebackPiece) {
    ::sync_file_range(FintHandle, static_cast<off64_t>(FintWritebackFrom),
                      static_cast<off64_t>(FintWritten - FintWritebackFrom), SYNC_FILE_RANGE_WRITE);
    FintWritebackFrom = FintWritten;
  }
#endif
  FintWritten += intCount;
}

bool TNewPCFile::Finish(const std::string& strFinal, std::string& strReason, bool lReplace) {
#ifdef _WIN32
  bool lOK = ::_commit(FintHandle) == 0;
#else
  bool lOK = ::fsync(FintHandle) == 0;
#endif
  if (!lOK) strReason = LastSystemError();
  // The file is closed even when the sync failed, and the reason of the first failure is kept.
  if (CloseHandle(FintHandle) != 0 && lOK) {
    strReason = LastSystemError();
    lOK = false;
  }
  // The handle is given up even if closing failed, so that Discard does not close the same number
  // again.
  FintHandle = -1;
  if (!lOK || !(lReplace ? RenamePCFile(FstrPath, strFinal, strReason)
                         : RenamePCFileNoReplace(FstrPath, strFinal, strReason))) {
    Discard();
    return false;
  }
  // With the path cleared, Discard has nothing to remove and the finished file stays.
  FstrPath.clear();
  return true;
}

bool TNewPCFile::CloseUnsynced(std::string& strReason) {
  if (CloseHandle(FintHandle) != 0) {
    strReason = LastSystemError();
    FintHandle = -1;
    Discard();
    return false;
  }
  FintHandle = -1;
  // Ends the ownership without deleting. The caller needs a copy of strPath() from before the
  // call, or the file can no longer be found.
  FstrPath.clear();
  return true;
}

// May be called at any time and repeatedly: handle and path are reset, so a second call does
// nothing. An error while removing is ignored.
void TNewPCFile::Discard() {
  if (FintHandle >= 0) CloseHandle(FintHandle);
  FintHandle = -1;
  if (!FstrPath.empty()) {
    std::error_code ec;
    std::filesystem::remove(PathFromText(FstrPath), ec);
  }
  FstrPath.clear();
}

bool RenamePCFile(const std::string& strFrom, const std::string& strTo, std::string& strReason) {
  std::error_code ec;
  std::filesystem::rename(PathFromText(strFrom), PathFromText(strTo), ec);
  if (ec) {
    strReason = ec.message();
    return false;
  }
  SyncFolderOf(strTo);
  return true;
}

bool RenamePCFileNoReplace(const std::string& strFrom, const std::string& strTo, std::string& strReason) {
#ifdef _WIN32
  // _wrename never replaces an existing file.
  if (::_wrename(PathFromText(strFrom).c_str(), PathFromText(strTo).c_str()) != 0) {
    strReason = LastSystemError();
    return false;
  }
#else
#ifdef __linux__
  // The system checks for the name and renames in one step, so nothing can take the name in
  // between.
  if (::renameat2(AT_FDCWD, strFrom.c_str(), AT_FDCWD, strTo.c_str(), RENAME_NOREPLACE) == 0) {
    SyncFolderOf(strTo);
    return true;
  }
  // EINVAL means that the file system does not support the flag, ENOSYS that the kernel lacks the
  // call; both lead to the hard link below. Other errors, EEXIST among them, are final.
  if (errno != EINVAL && errno != ENOSYS) {
    strReason = LastSystemError();
    return false;
  }
#endif
  // A file system without an exclusive rename: a hard link fails on an existing name.
  if (::link(strFrom.c_str(), strTo.c_str()) == 0) {
    ::unlink(strFrom.c_str());
  } else if (errno == EEXIST) {
    strReason = LastSystemError();
    return false;
  } else {
    // Nor hard links (FAT): look, then rename.
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as taken. A status that
    // cannot be read is not not_found either and is refused too.
    if (std::filesystem::symlink_status(PathFromText(strTo), ec).type() != std::filesystem::file_type::not_found) {
      strReason = std::generic_category().message(EEXIST);
      return false;
    }
    return RenamePCFile(strFrom, strTo, strReason);
  }
#endif
  SyncFolderOf(strTo);
  return true;
}

std::string MakeFolderBeside(const std::string& strBase, std::string& strReason) {
  for (int i = 0; i < kMaxBesideTries; ++i) {
    const std::string strPath = strBase + "~" + std::to_string(i);
    std::error_code ec;
    // True only when this call made the folder. A folder already there gives false without an
    // error, and the next number is tried.
    if (std::filesystem::create_directory(PathFromText(strPath), ec)) return strPath;
    if (ec) {
      strReason = ec.message();
      return {};
    }
  }
  strReason = std::generic_category().message(EEXIST);
  return {};
}

}  // namespace zelto
