#pragma once
// A card image file: any regular file, 512-byte sectors, length from its size.

#include <vector>

#include "core/card/BlockDevice.h"

class TFileBlockDevice : public TBlockDevice {
 public:
  explicit TFileBlockDevice(std::string strPath) : FstrPath(std::move(strPath)) {}
  ~TFileBlockDevice() override {
    Close();
    ReleaseLock();
  }
  TFileBlockDevice(const TFileBlockDevice&) = delete;
  TFileBlockDevice& operator=(const TFileBlockDevice&) = delete;

  bool Open(std::string& strReason) override;
  void Close() override;
  bool IsOpen() const override { return FintHandle >= 0; }
  bool QueryLength(std::uint64_t& intLength) override;
  bool QuerySectorSize(std::uint32_t& intSectorSize) override;
  std::int64_t Read(std::uint64_t intOffset, void* pBuffer, std::size_t intCount, std::string& strReason) override;
  bool Write(std::uint64_t intOffset, const void* pBuffer, std::size_t intCount, std::string& strReason) override;
  bool Sync(std::string& strReason) override;

  // The claim is an flock on a descriptor of its own, so it outlives Close() of
  // the data descriptor. A second call in the same mode answers Locked again; in
  // the other mode it gives up the claim first and asks anew (flock's own
  // conversion is not atomic either, and a raw device needs a new descriptor for
  // O_EXCL), so a refused change leaves this object holding nothing.
  // An image file also claims the loop devices over it (O_EXCL for a writer, so
  // none can be mounted meanwhile, and an flock), and a loop device its backing
  // file: a writer through either is refused while the other is claimed.
  TLockResult Lock(bool lExclusive, std::string& strReason) override;

 protected:
  // Extra open() flags for the claim's descriptor.
  virtual int LockOpenFlags(bool lExclusive) const {
    (void)lExclusive;
    return 0;
  }
  // Opens the claim's descriptor (Locked when it is open): InUse when the system
  // says another holder is in the way, Failed otherwise, with strReason set.
  virtual TLockResult OpenClaim(bool lExclusive, int& intHandle, std::string& strReason);
  // Claims what is the same card under another name, after the claim itself.
  virtual TLockResult ClaimRelated(bool lExclusive, std::string& strReason);
  // Takes the flock on intHandle, or closes it and says why not.
  static TLockResult FlockClaim(int intHandle, bool lExclusive, std::string& strReason);
  void ReleaseLock();

  std::string FstrPath;
  int FintHandle = -1;
  int FintLockHandle = -1;
  std::vector<int> FaRelatedLockHandles;  // claims on the same card under other names
  bool FlLockExclusive = false;
};
