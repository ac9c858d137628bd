// Windows: a drive letter opens the raw volume "\\.\E:"; anything else is a card image file.
//
// The claim. A volume held for writing is locked with FSCTL_LOCK_VOLUME, which
// fails while Windows or another program has it (or a file on it) open, and
// which leaves the volume usable only through the handle that locked it: so that
// handle is the data handle, kept past Close() until the claim ends. Readers
// leave a volume unlocked. An image file is claimed with a byte-range lock on a
// handle of its own, opened to share reading and writing so that it never stands
// in the way of our own data handle; the locked byte lies far beyond any card
// image, so the lock never blocks reading or writing the data.
#ifdef _WIN32

#include <windows.h>
#include <winioctl.h>

#include <cctype>
#include <cstdint>
#include <memory>
#include <string>

#include "core/card/BlockDevice.h"

namespace {

const char* const kInUseByProgram = "Another program is reading or changing it.";
const char* const kInUseBySystem = "The system or another program has it, or a file on it, open.";

std::string ErrorText(DWORD intError) {
  char* pText = nullptr;
  FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 intError, 0, reinterpret_cast<LPSTR>(&pText), 0, nullptr);
  std::string strText = pText ? pText : "error " + std::to_string(intError);
  if (pText) LocalFree(pText);
  while (!strText.empty() && (strText.back() == '\n' || strText.back() == '\r')) strText.pop_back();
  return strText;
}

std::string LastErrorText() { return ErrorText(GetLastError()); }

// The claimed byte of an image file: offset 0x7FFFFFFF00000000, inside the
// signed range that every file system and redirector accepts for locks.
OVERLAPPED ClaimRange() {
  OVERLAPPED at{};
  at.Offset = 0;
  at.OffsetHigh = 0x7FFFFFFF;
  return at;
}

bool IsDriveLetter(const std::string& strName) {
  return strName.size() == 1 && std::isalpha(static_cast<unsigned char>(strName[0]));
}

std::wstring Widen(const std::string& strText) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, strText.c_str(), -1, nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n > 0 ? n - 1 : 0), L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, strText.c_str(), -1, w.data(), n);
  return w;
}

// Raw volume or plain file, both through a Windows handle.
class TWindowsBlockDevice final : public TBlockDevice {
 public:
  TWindowsBlockDevice(std::string strName, bool lVolume) : FstrName(std::move(strName)), FlVolume(lVolume) {}
  ~TWindowsBlockDevice() override {
    ReleaseClaim();
    Close();
  }
  TWindowsBlockDevice(const TWindowsBlockDevice&) = delete;
  TWindowsBlockDevice& operator=(const TWindowsBlockDevice&) = delete;

  bool Open(std::string& strReason) override {
    if (FlOpen) return true;
    // A locked volume kept its handle: a new one would be refused.
    if (FhHandle == INVALID_HANDLE_VALUE && !OpenHandle(strReason)) return false;
    FlOpen = true;
    return true;
  }
  void Close() override {
    FlOpen = false;
    if (FlVolumeLocked) return;
    if (FhHandle != INVALID_HANDLE_VALUE) CloseHandle(FhHandle);
    FhHandle = INVALID_HANDLE_VALUE;
  }
  bool IsOpen() const override { return FlOpen; }

  bool QueryLength(std::uint64_t& intLength) override {
    if (!FlVolume) {
      LARGE_INTEGER size{};
      if (!GetFileSizeEx(FhHandle, &size)) return false;
      intLength = static_cast<std::uint64_t>(size.QuadPart);
      return true;
    }
    PARTITION_INFORMATION_EX info{};
    DWORD intReturned = 0;
    if (!DeviceIoControl(FhHandle, IOCTL_DISK_GET_PARTITION_INFO_EX, nullptr, 0, &info, sizeof info, &intReturned,
                         nullptr)) {
      return false;
    }
    intLength = static_cast<std::uint64_t>(info.PartitionLength.QuadPart);
    return true;
  }

  bool QuerySectorSize(std::uint32_t& intSectorSize) override {
    if (!FlVolume) {
      intSectorSize = 512;
      return true;
    }
    DISK_GEOMETRY geometry{};
    DWORD intReturned = 0;
    if (!DeviceIoControl(FhHandle, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &geometry, sizeof geometry, &intReturned,
                         nullptr)) {
      return false;
    }
    intSectorSize = geometry.BytesPerSector;
    return true;
  }

  std::int64_t Read(std::uint64_t intOffset, void* pBuffer, std::size_t intCount, std::string& strReason) override {
    if (!Seek(intOffset, strReason)) return -1;
    DWORD intRead = 0;
    if (!ReadFile(FhHandle, pBuffer, static_cast<DWORD>(intCount), &intRead, nullptr)) {
      strReason = LastErrorText();
      return -1;
    }
    return intRead;
  }

  bool Write(std::uint64_t intOffset, const void* pBuffer, std::size_t intCount, std::string& strReason) override {
    if (!Seek(intOffset, strReason)) return false;
    DWORD intWritten = 0;
    if (!WriteFile(FhHandle, pBuffer, static_cast<DWORD>(intCount), &intWritten, nullptr) || intWritten != intCount) {
      strReason = LastErrorText();
      return false;
    }
    return true;
  }

  bool Sync(std::string& strReason) override {
    if (!FlOpen) return true;
    if (!FlushFileBuffers(FhHandle)) {
      strReason = LastErrorText();
      return false;
    }
    return true;
  }

  // A second call in the same mode answers Locked again; in the other mode it
  // gives up the claim first and asks anew, so a refused change holds nothing.
  TLockResult Lock(bool lExclusive, std::string& strReason) override {
    if (FClaim != TClaim::None) {
      if ((FClaim == TClaim::Exclusive) == lExclusive) return TLockResult::Locked;
      ReleaseClaim();
    }
    const TLockResult result = FlVolume ? LockVolume(lExclusive, strReason) : LockImage(lExclusive, strReason);
    if (result == TLockResult::Locked) FClaim = lExclusive ? TClaim::Exclusive : TClaim::Shared;
    return result;
  }

 private:
  enum class TClaim { None, Shared, Exclusive };

  bool OpenHandle(std::string& strReason) {
    const std::wstring strPath = FlVolume ? L"\\\\.\\" + Widen(FstrName) + L":" : Widen(FstrName);
    FhHandle = CreateFileW(strPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (FhHandle == INVALID_HANDLE_VALUE) {
      strReason = LastErrorText();
      return false;
    }
    return true;
  }

  TLockResult LockVolume(bool lExclusive, std::string& strReason) {
    if (!lExclusive) return TLockResult::Locked;  // readers leave the volume to everyone
    const bool lOpenedHere = FhHandle == INVALID_HANDLE_VALUE;
    if (lOpenedHere && !OpenHandle(strReason)) return TLockResult::Failed;
    DWORD intReturned = 0;
    if (DeviceIoControl(FhHandle, FSCTL_LOCK_VOLUME, nullptr, 0, nullptr, 0, &intReturned, nullptr)) {
      FlVolumeLocked = true;
      return TLockResult::Locked;
    }
    const DWORD intError = GetLastError();
    if (lOpenedHere) {
      CloseHandle(FhHandle);
      FhHandle = INVALID_HANDLE_VALUE;
    }
    if (intError == ERROR_ACCESS_DENIED || intError == ERROR_SHARING_VIOLATION) {
      strReason = kInUseBySystem;
      return TLockResult::InUse;
    }
    strReason = ErrorText(intError);
    return TLockResult::Failed;
  }

  TLockResult LockImage(bool lExclusive, std::string& strReason) {
    FhClaim = CreateFileW(Widen(FstrName).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (FhClaim == INVALID_HANDLE_VALUE) {
      const DWORD intError = GetLastError();
      const bool lHeld = intError == ERROR_SHARING_VIOLATION;  // another program opened it without sharing
      strReason = lHeld ? kInUseByProgram : ErrorText(intError);
      return lHeld ? TLockResult::InUse : TLockResult::Failed;
    }
    OVERLAPPED at = ClaimRange();
    const DWORD intFlags = LOCKFILE_FAIL_IMMEDIATELY | (lExclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (LockFileEx(FhClaim, intFlags, 0, 1, 0, &at)) return TLockResult::Locked;
    const DWORD intError = GetLastError();
    CloseHandle(FhClaim);
    FhClaim = INVALID_HANDLE_VALUE;
    const bool lHeld = intError == ERROR_LOCK_VIOLATION;
    strReason = lHeld ? kInUseByProgram : ErrorText(intError);
    return lHeld ? TLockResult::InUse : TLockResult::Failed;
  }

  void ReleaseClaim() {
    if (FlVolumeLocked) {
      DWORD intReturned = 0;
      DeviceIoControl(FhHandle, FSCTL_UNLOCK_VOLUME, nullptr, 0, nullptr, 0, &intReturned, nullptr);
      FlVolumeLocked = false;
      if (!FlOpen) {
        CloseHandle(FhHandle);
        FhHandle = INVALID_HANDLE_VALUE;
      }
    }
    if (FhClaim != INVALID_HANDLE_VALUE) {
      // Unlocked explicitly: closing the handle frees the lock only when Windows gets round to it.
      OVERLAPPED at = ClaimRange();
      UnlockFileEx(FhClaim, 0, 1, 0, &at);
      CloseHandle(FhClaim);
      FhClaim = INVALID_HANDLE_VALUE;
    }
    FClaim = TClaim::None;
  }

  bool Seek(std::uint64_t intOffset, std::string& strReason) {
    LARGE_INTEGER pos{};
    pos.QuadPart = static_cast<LONGLONG>(intOffset);
    if (!SetFilePointerEx(FhHandle, pos, nullptr, FILE_BEGIN)) {
      strReason = LastErrorText();
      return false;
    }
    return true;
  }

  std::string FstrName;
  bool FlVolume;
  HANDLE FhHandle = INVALID_HANDLE_VALUE;  // data handle; for a locked volume also the claim
  bool FlOpen = false;
  bool FlVolumeLocked = false;
  HANDLE FhClaim = INVALID_HANDLE_VALUE;  // an image file's claim
  TClaim FClaim = TClaim::None;
};

}  // namespace

std::unique_ptr<TBlockDevice> OpenPlatformBlockDevice(const std::string& strDrivename) {
  return std::make_unique<TWindowsBlockDevice>(strDrivename, IsDriveLetter(strDrivename));
}

std::string DriveDisplayName(const std::string& strDrivename) {
  return IsDriveLetter(strDrivename) ? strDrivename + ":" : strDrivename;
}

#endif  // _WIN32
