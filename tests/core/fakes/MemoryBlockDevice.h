#pragma once
// A card in memory for tests: it can refuse to open, report no medium, fail the
// Nth read, write or sync, return short reads, lose unsynced writes, and forget
// them at a failed sync. Devices
// claim it as files are claimed (many readers or one writer, until the device
// object goes); the claims are counted always but refused only when the card
// says so, because many tests change a card behind a store that holds it.

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/card/BlockDevice.h"

struct TMemoryCard {
  explicit TMemoryCard(std::size_t intSize, std::uint8_t intFill = 0)
      : aDurable(intSize, intFill), aVisible(intSize, intFill) {}

  std::vector<std::uint8_t> aDurable;  // survives a power cut
  std::vector<std::uint8_t> aVisible;  // what reads see
  std::uint32_t intSectorSize = 512;
  bool lRefuseOpen = false;
  bool lNoMedium = false;
  std::uint64_t intReportedLength = 0;  // when set, the length the device claims
  std::size_t intShortRead = 0;         // when set, a read returns at most this many bytes

  // Claims held by device objects on this card.
  bool lEnforceClaims = false;  // refuse a claim that another holder is in the way of
  bool lClaimFails = false;     // the claim cannot be asked for at all
  int intSharedClaims = 0;
  int intExclusiveClaims = 0;  // more than one only when claims are not enforced

  // Failure injection: the Nth operation (counting from 1) of a kind fails; 0 = never.
  int intFailAnyAt = 0;  // reads, writes and syncs together
  int intFailReadAt = 0;
  int intFailWriteAt = 0;
  int intFailSyncAt = 0;
  // A failed sync forgets what was written since the last good one, as Linux marks
  // such pages clean after a write-back error: the card's durable bytes show there
  // again, and a later sync succeeds without them.
  bool lFailedSyncForgets = false;
  std::vector<std::pair<std::uint64_t, std::size_t>> aUnsynced;  // writes since the last good sync
  // Kill: from the Nth operation (counting as intFailAnyAt) on, every write and sync
  // fails and changes nothing, as when the process died there; 0 = never.
  int intKillAt = 0;
  // When the kill lands on a write, the write keeps this many of its first bytes: a
  // killed process's write to a file or device stops between two pages (4096 bytes).
  std::size_t intKillKeeps = 0;
  // Called before every write and sync is carried out, to look at the card as a kill
  // or a power cut at that instant would leave it.
  std::function<void()> fnBeforeChange;

  int intOps = 0, intReads = 0, intWrites = 0, intSyncs = 0, intOpens = 0;
  std::vector<std::pair<std::uint64_t, std::size_t>> aWriteLog;

  void PowerCut() { aVisible = aDurable; }
  bool Killed() const { return intKillAt != 0 && intOps >= intKillAt; }
  bool FailsNow(int& intCounter, int intAt) {
    ++intOps;
    ++intCounter;
    return (intAt != 0 && intCounter == intAt) || (intFailAnyAt != 0 && intOps == intFailAnyAt);
  }
  std::vector<std::uint8_t> Bytes(std::size_t intAt, std::size_t intCount) const {
    return {aVisible.begin() + static_cast<std::ptrdiff_t>(intAt),
            aVisible.begin() + static_cast<std::ptrdiff_t>(intAt + intCount)};
  }
};

class TMemoryBlockDevice final : public TBlockDevice {
 public:
  explicit TMemoryBlockDevice(std::shared_ptr<TMemoryCard> pCard) : FpCard(std::move(pCard)) {}
  ~TMemoryBlockDevice() override { ReleaseClaim(); }
  TMemoryBlockDevice(const TMemoryBlockDevice&) = delete;
  TMemoryBlockDevice& operator=(const TMemoryBlockDevice&) = delete;

  bool Open(std::string& strReason) override {
    if (FpCard->lRefuseOpen) {
      strReason = "No such device";
      return false;
    }
    ++FpCard->intOpens;
    FlOpen = true;
    return true;
  }
  void Close() override { FlOpen = false; }
  bool IsOpen() const override { return FlOpen; }
  bool QueryLength(std::uint64_t& intLength) override {
    if (FpCard->lNoMedium) return false;
    intLength = FpCard->intReportedLength ? FpCard->intReportedLength : FpCard->aVisible.size();
    return true;
  }
  bool QuerySectorSize(std::uint32_t& intSectorSize) override {
    intSectorSize = FpCard->intSectorSize;
    return true;
  }
  std::int64_t Read(std::uint64_t intOffset, void* pBuffer, std::size_t intCount, std::string& strReason) override {
    if (FpCard->FailsNow(FpCard->intReads, FpCard->intFailReadAt)) {
      strReason = "Input/output error";
      return -1;
    }
    const std::size_t intSize = FpCard->aVisible.size();
    std::size_t n = intOffset >= intSize ? 0 : std::min<std::size_t>(intCount, intSize - intOffset);
    if (FpCard->intShortRead) n = std::min(n, FpCard->intShortRead);
    std::memcpy(pBuffer, FpCard->aVisible.data() + intOffset, n);
    return static_cast<std::int64_t>(n);
  }
  bool Write(std::uint64_t intOffset, const void* pBuffer, std::size_t intCount, std::string& strReason) override {
    if (FpCard->fnBeforeChange) FpCard->fnBeforeChange();
    if (FpCard->FailsNow(FpCard->intWrites, FpCard->intFailWriteAt) || FpCard->Killed() ||
        intOffset + intCount > FpCard->aVisible.size()) {
      if (FpCard->intOps == FpCard->intKillAt && intOffset + intCount <= FpCard->aVisible.size())
        std::memcpy(FpCard->aVisible.data() + intOffset, pBuffer, std::min(intCount, FpCard->intKillKeeps));
      strReason = "Input/output error";
      return false;
    }
    std::memcpy(FpCard->aVisible.data() + intOffset, pBuffer, intCount);
    FpCard->aWriteLog.emplace_back(intOffset, intCount);
    FpCard->aUnsynced.emplace_back(intOffset, intCount);
    return true;
  }
  bool Sync(std::string& strReason) override {
    if (FpCard->fnBeforeChange) FpCard->fnBeforeChange();
    if (FpCard->FailsNow(FpCard->intSyncs, FpCard->intFailSyncAt) || FpCard->Killed()) {
      if (FpCard->lFailedSyncForgets && !FpCard->Killed()) {
        for (const auto& [intAt, intCount] : FpCard->aUnsynced)
          std::memcpy(FpCard->aVisible.data() + intAt, FpCard->aDurable.data() + intAt, intCount);
        FpCard->aUnsynced.clear();
      }
      strReason = "Input/output error";
      return false;
    }
    FpCard->aDurable = FpCard->aVisible;
    FpCard->aUnsynced.clear();
    return true;
  }
  // As the file device: the same mode again re-answers, the other mode gives up
  // the claim first and asks anew.
  TLockResult Lock(bool lExclusive, std::string& strReason) override {
    if (FClaim != TClaim::None) {
      if ((FClaim == TClaim::Exclusive) == lExclusive) return TLockResult::Locked;
      ReleaseClaim();
    }
    if (FpCard->lClaimFails) {
      strReason = "Operation not supported";
      return TLockResult::Failed;
    }
    const bool lInTheWay = FpCard->intExclusiveClaims > 0 || (lExclusive && FpCard->intSharedClaims > 0);
    if (FpCard->lEnforceClaims && lInTheWay) {
      strReason = "Another program is reading or changing it.";
      return TLockResult::InUse;
    }
    if (lExclusive) {
      ++FpCard->intExclusiveClaims;
      FClaim = TClaim::Exclusive;
    } else {
      ++FpCard->intSharedClaims;
      FClaim = TClaim::Shared;
    }
    return TLockResult::Locked;
  }

 private:
  enum class TClaim { None, Shared, Exclusive };
  void ReleaseClaim() {
    if (FClaim == TClaim::Exclusive) --FpCard->intExclusiveClaims;
    if (FClaim == TClaim::Shared) --FpCard->intSharedClaims;
    FClaim = TClaim::None;
  }

  std::shared_ptr<TMemoryCard> FpCard;
  bool FlOpen = false;
  TClaim FClaim = TClaim::None;
};

inline TBlockDeviceFactory MemoryDeviceFactory(std::shared_ptr<TMemoryCard> pCard) {
  return [pCard](const std::string&) { return std::make_unique<TMemoryBlockDevice>(pCard); };
}
