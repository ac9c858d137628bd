// Image files everywhere but Windows, and raw block devices on Linux and macOS.
#ifndef _WIN32

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/card/FileBlockDevice.h"
#include "core/card/LoopDevices.h"
#include "core/card/RawBlockDevice.h"

#ifdef __linux__
#include <linux/fs.h>
#endif
#ifdef __APPLE__
#include <sys/disk.h>
#endif

namespace {
// Reads errno, so call it before anything else that may change errno.
std::string Reason() { return std::strerror(errno); }

const char* const kInUseByProgram = "Another program is reading or changing it.";
const char* const kInUseBySystem = "The system has mounted it, or another program holds it exclusively.";
const char* const kWithoutAsking =
    "To open card readers without asking, join the 'disk' group (then log in again) or run the program as root.";

// What the system answers a user who may not open the device.
bool IsRefusal(int intError) { return intError == EACCES || intError == EPERM; }

// Sorts a failed open of a claim handle: EBUSY means that somebody holds the device and gives
// InUse, while any other error gives Failed with the system's own text.
TBlockDevice::TLockResult ClaimOpenResult(int intError, std::string& strReason) {
  const bool lBusy = intError == EBUSY;
  strReason = lBusy ? kInUseBySystem : std::strerror(intError);
  return lBusy ? TBlockDevice::TLockResult::InUse : TBlockDevice::TLockResult::Failed;
}
}  // namespace

// Opens the handle for data only. A claim has handles of its own, so opening and closing this one
// leaves the claim as it is.
bool TFileBlockDevice::Open(std::string& strReason) {
  if (FintHandle >= 0) return true;
  FintHandle = ::open(FstrPath.c_str(), O_RDWR | O_CLOEXEC);
  if (FintHandle < 0) {
    strReason = Reason();
    return false;
  }
  return true;
}

void TFileBlockDevice::Close() {
  if (FintHandle >= 0) ::close(FintHandle);
  FintHandle = -1;
}

bool TFileBlockDevice::QueryLength(std::uint64_t& intLength) {
  struct stat st {};
  if (FintHandle < 0 || ::fstat(FintHandle, &st) != 0) return false;
  intLength = static_cast<std::uint64_t>(st.st_size);
  return true;
}

bool TFileBlockDevice::QuerySectorSize(std::uint32_t& intSectorSize) {
  // An image file has no sector size to ask for, so 512 is assumed.
  intSectorSize = 512;
  return FintHandle >= 0;
}

// Loops because pread may deliver less than asked. The result falls short of intCount only at the
// end of the medium: 1024 bytes asked for at offset 512 of a 1000-byte file give 488. An error
// gives -1 even when earlier rounds delivered bytes.
std::int64_t TFileBlockDevice::Read(std::uint64_t intOffset, void* pBuffer, std::size_t intCount,
                                    std::string& strReason) {
  std::size_t intDone = 0;
  auto* p = static_cast<char*>(pBuffer);
  while (intDone < intCount) {
    const ssize_t n = ::pread(FintHandle, p + intDone, intCount - intDone, static_cast<off_t>(intOffset + intDone));
    if (n < 0) {
      // A signal came before any byte was moved; intDone is unchanged, so the same piece is tried
      // again.
      if (errno == EINTR) continue;
      strReason = Reason();
      return -1;
    }
    if (n == 0) break;  // end of the medium
    intDone += static_cast<std::size_t>(n);
  }
  return static_cast<std::int64_t>(intDone);
}

// Succeeds only when all bytes are written. After a failure the earlier pieces may already be on
// the medium.
bool TFileBlockDevice::Write(std::uint64_t intOffset, const void* pBuffer, std::size_t intCount,
                             std::string& strReason) {
  std::size_t intDone = 0;
  const auto* p = static_cast<const char*>(pBuffer);
  while (intDone < intCount) {
    const ssize_t n = ::pwrite(FintHandle, p + intDone, intCount - intDone, static_cast<off_t>(intOffset + intDone));
    if (n < 0) {
      if (errno == EINTR) continue;
      strReason = Reason();
      return false;
    }
    if (n == 0) {
      // A result of 0 sets no errno, so the text is given here; without leaving, the loop would go
      // on forever.
      strReason = "No space left on device";
      return false;
    }
    intDone += static_cast<std::size_t>(n);
  }
  return true;
}

bool TFileBlockDevice::Sync(std::string& strReason) {
  // With no open handle there is nothing to flush, so this counts as success.
  if (FintHandle < 0) return true;
  if (::fsync(FintHandle) != 0) {
    strReason = Reason();
    return false;
  }
  return true;
}

// Takes the claim in steps: open a handle for it, flock that handle, then claim the loop devices
// or the backing file that stand for the same card. Nothing here waits for another program's lock;
// a conflict comes back as InUse.
TBlockDevice::TLockResult TFileBlockDevice::Lock(bool lExclusive, std::string& strReason) {
  if (FintLockHandle >= 0) {
    if (FlLockExclusive == lExclusive) return TLockResult::Locked;
    // The old lock must go first, because flock treats a second open of the same file as a rival
    // even within one process. If the new mode is then refused, no claim is left.
    ReleaseLock();
  }
  int intHandle = -1;
  if (const TLockResult opened = OpenClaim(lExclusive, intHandle, strReason); opened != TLockResult::Locked)
    return opened;
  if (const TLockResult locked = FlockClaim(intHandle, lExclusive, strReason); locked != TLockResult::Locked)
    return locked;
  // Stored before the related claims are tried, so that ReleaseLock can undo the whole claim if
  // one of them fails.
  FintLockHandle = intHandle;
  FlLockExclusive = lExclusive;
  const TLockResult related = ClaimRelated(lExclusive, strReason);
  if (related != TLockResult::Locked) ReleaseLock();
  return related;
}

// On failure this closes intHandle, so the caller must not close it again. On success the handle
// stays open, as it carries the lock. Shared locks go together, while an exclusive one shuts out
// every other.
TBlockDevice::TLockResult TFileBlockDevice::FlockClaim(int intHandle, bool lExclusive, std::string& strReason) {
  while (::flock(intHandle, (lExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // A file system without locks (some network and FUSE ones) has no notion of
    // sharing; refusing its images would lock the user out of them.
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS) break;
    const bool lHeld = errno == EWOULDBLOCK;
    // The reason is taken before the handle is closed, since close may change errno.
    strReason = lHeld ? kInUseByProgram : Reason();
    ::close(intHandle);
    return lHeld ? TLockResult::InUse : TLockResult::Failed;
  }
  return TLockResult::Locked;
}

// The loop devices over the image. One that can't be opened (no access to loop
// devices) is left to its own claim, which locks this file.
TBlockDevice::TLockResult TFileBlockDevice::ClaimRelated(bool lExclusive, std::string& strReason) {
  for (const std::string& strLoop : zelto::LoopDevicesOver(FstrPath)) {
#ifdef __linux__
    const int intExclusive = lExclusive ? O_EXCL : 0;
#else
    const int intExclusive = 0;
#endif
    const int intHandle = ::open(strLoop.c_str(), O_RDONLY | O_CLOEXEC | intExclusive);
    if (intHandle < 0) {
      // Only EBUSY shows that somebody holds the loop device; other errors don't stop the claim.
      if (errno != EBUSY) continue;
      strReason = kInUseBySystem;
      return TLockResult::InUse;
    }
    if (const TLockResult locked = FlockClaim(intHandle, lExclusive, strReason); locked != TLockResult::Locked)
      return locked;
    // The hold lasts only while the descriptor is open. If a later loop device fails, Lock
    // releases the ones gathered so far.
    FaRelatedLockHandles.push_back(intHandle);
  }
  return TLockResult::Locked;
}

// Locked here means only that the handle is open; the flock follows in FlockClaim.
TBlockDevice::TLockResult TFileBlockDevice::OpenClaim(bool lExclusive, int& intHandle, std::string& strReason) {
  intHandle = ::open(FstrPath.c_str(), O_RDONLY | O_CLOEXEC | LockOpenFlags(lExclusive));
  return intHandle >= 0 ? TLockResult::Locked : ClaimOpenResult(errno, strReason);
}

// Works for a partly made claim and for none at all, which Lock relies on.
void TFileBlockDevice::ReleaseLock() {
  if (FintLockHandle >= 0) ::close(FintLockHandle);  // closing the last descriptor drops the flock
  FintLockHandle = -1;
  for (const int intHandle : FaRelatedLockHandles) ::close(intHandle);
  FaRelatedLockHandles.clear();
}

// Tries the system first and turns to the broker only when access is refused; other errors, such
// as a missing device, end here. FstrRefusal remembers the refusal, so later opens and claims go
// straight to the broker.
bool TRawBlockDevice::Open(std::string& strReason) {
  if (FintHandle >= 0) return true;
  if (FstrRefusal.empty()) {
    FintHandle = ::open(FstrPath.c_str(), O_RDWR | O_CLOEXEC);
    if (FintHandle >= 0) return true;
    // Kept in a variable because the calls below may change errno before it is tested.
    const int intError = errno;
    strReason = std::strerror(intError);
    if (!IsRefusal(intError)) return false;
    FstrRefusal = strReason;
  }
  return OpenThroughBroker(true, false, FintHandle, strReason) == TDeviceAccessBroker::TOpenResult::Opened;
}

// Shares FstrRefusal with Open, so a refusal met by either sends both to the broker. The claim
// asks for read access only, and passes lExclusive on to the broker.
TBlockDevice::TLockResult TRawBlockDevice::OpenClaim(bool lExclusive, int& intHandle, std::string& strReason) {
  if (FstrRefusal.empty()) {
    intHandle = ::open(FstrPath.c_str(), O_RDONLY | O_CLOEXEC | LockOpenFlags(lExclusive));
    if (intHandle >= 0) return TLockResult::Locked;
    const int intError = errno;
    if (!IsRefusal(intError)) return ClaimOpenResult(intError, strReason);
    FstrRefusal = std::strerror(intError);
  }
  switch (OpenThroughBroker(false, lExclusive, intHandle, strReason)) {
    case TDeviceAccessBroker::TOpenResult::Opened:
      return TLockResult::Locked;
    case TDeviceAccessBroker::TOpenResult::InUse:
      // OpenThroughBroker writes a reason only for Failed, so InUse gets its text here.
      strReason = kInUseBySystem;
      return TLockResult::InUse;
    case TDeviceAccessBroker::TOpenResult::Failed:
      break;
  }
  return TLockResult::Failed;
}

// A backing file this user can't open stays unclaimed; a writer of it meets the
// claim on this loop device instead.
TBlockDevice::TLockResult TRawBlockDevice::ClaimRelated(bool lExclusive, std::string& strReason) {
  const std::string strBacking = zelto::LoopBackingFile(FstrPath);
  // A device that is no loop device has nothing further to claim.
  if (strBacking.empty()) return TLockResult::Locked;
  // Without O_EXCL, which has a defined meaning only for block devices when no file is created; on
  // the backing file the flock is the whole claim.
  const int intHandle = ::open(strBacking.c_str(), O_RDONLY | O_CLOEXEC);
  if (intHandle < 0) return TLockResult::Locked;
  if (const TLockResult locked = FlockClaim(intHandle, lExclusive, strReason); locked != TLockResult::Locked)
    return locked;
  FaRelatedLockHandles.push_back(intHandle);
  return TLockResult::Locked;
}

TDeviceAccessBroker::TOpenResult TRawBlockDevice::OpenThroughBroker(bool lWrite, bool lExclusive, int& intHandle,
                                                                    std::string& strReason) {
  if (!FpBroker) {
    strReason = FstrRefusal + "\n" + kWithoutAsking;
    return TDeviceAccessBroker::TOpenResult::Failed;
  }
  // Collected apart from strReason, so that it can stand between the system's refusal and the
  // advice.
  std::string strBroker;
  const TDeviceAccessBroker::TOpenResult result =
      FpBroker->OpenDevice(FstrPath, lWrite, lExclusive, intHandle, strBroker);
  if (result == TDeviceAccessBroker::TOpenResult::Failed)
    strReason = FstrRefusal + "\n" + strBroker + "\n" + kWithoutAsking;
  return result;
}

bool TRawBlockDevice::lRegularFile() const {
  struct stat st {};
  return ::fstat(FintHandle, &st) == 0 && S_ISREG(st.st_mode);
}

bool TRawBlockDevice::QueryLength(std::uint64_t& intLength) {
  if (FintHandle < 0) return false;
  // The device ioctls below don't work on a regular file, whose length comes from fstat instead.
  if (lRegularFile()) return TFileBlockDevice::QueryLength(intLength);
#if defined(__linux__)
  std::uint64_t intBytes = 0;
  if (::ioctl(FintHandle, BLKGETSIZE64, &intBytes) != 0) return false;
  intLength = intBytes;
  return intBytes > 0;  // a reader without a card reports no medium
#elif defined(__APPLE__)
  std::uint32_t intBlockSize = 0;
  std::uint64_t intBlocks = 0;
  if (::ioctl(FintHandle, DKIOCGETBLOCKSIZE, &intBlockSize) != 0) return false;
  if (::ioctl(FintHandle, DKIOCGETBLOCKCOUNT, &intBlocks) != 0) return false;
  // The block count is 64 bits wide, so the product is too: 16777216 blocks of 512 bytes give
  // 8589934592, which 32 bits could not hold.
  intLength = intBlocks * intBlockSize;
  return intLength > 0;
#else
  return TFileBlockDevice::QueryLength(intLength);
#endif
}

bool TRawBlockDevice::QuerySectorSize(std::uint32_t& intSectorSize) {
  if (FintHandle < 0) return false;
  if (lRegularFile()) return TFileBlockDevice::QuerySectorSize(intSectorSize);
#if defined(__linux__)
  // BLKSSZGET fills in an int, so the value is checked to be positive before it becomes unsigned.
  int intSize = 0;
  if (::ioctl(FintHandle, BLKSSZGET, &intSize) != 0 || intSize <= 0) return false;
  intSectorSize = static_cast<std::uint32_t>(intSize);
  return true;
#elif defined(__APPLE__)
  std::uint32_t intBlockSize = 0;
  if (::ioctl(FintHandle, DKIOCGETBLOCKSIZE, &intBlockSize) != 0 || intBlockSize == 0) return false;
  intSectorSize = intBlockSize;
  return true;
#else
  return TFileBlockDevice::QuerySectorSize(intSectorSize);
#endif
}

int TRawBlockDevice::LockOpenFlags(bool lExclusive) const {
#if defined(__linux__)
  // A shared claim adds no flag, so a reader can still claim a device that is mounted.
  return lExclusive ? O_EXCL : 0;
#else
  (void)lExclusive;  // macOS: the flock is the claim
  return 0;
#endif
}

std::unique_ptr<TBlockDevice> OpenPosixBlockDevice(const std::string& strDrivename, TDeviceAccessBroker* pBroker) {
  struct stat st {};
  // stat follows symlinks, so a link to a device also gives a raw device. A path that can't be
  // examined becomes an image file, and its Open then reports the reason.
  if (::stat(strDrivename.c_str(), &st) == 0 && (S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode))) {
    return std::make_unique<TRawBlockDevice>(strDrivename, pBroker);
  }
  return std::make_unique<TFileBlockDevice>(strDrivename);
}

std::unique_ptr<TBlockDevice> OpenPlatformBlockDevice(const std::string& strDrivename) {
  // With no broker, a refused device fails with the system's reason and the advice on access.
  return OpenPosixBlockDevice(strDrivename, nullptr);
}

std::string DriveDisplayName(const std::string& strDrivename) { return strDrivename; }

#endif  // !_WIN32
