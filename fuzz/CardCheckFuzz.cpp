// Check, repair and recovery on mutated card images. The input overwrites bytes of
// a small card that holds a few objects (anywhere, so that stray header blocks
// appear too), and may format it first. Nothing may crash or hang, neither a
// repair nor an in-place recovery may change a byte above the catalogue area, and
// every object that its header block confirms and the card listed before a repair
// is still listed after it. The card is small (the scan reads it in one piece) and
// its buffers serve every input, so thousands of inputs run in half a minute.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "FuzzCheck.h"
#include "ReusedCard.h"
#include "core/card/Zelto.h"
#include "core/check/CardCheck.h"
#include "core/check/CardRecover.h"
#include "core/check/CardRepair.h"
#include "core/ui/Progress.h"
#include "fakes/FakeMessages.h"
#include "fakes/MemoryBlockDevice.h"

namespace {

using TBytes = std::vector<std::uint8_t>;
// The format area, the objects, some room and the safety zone.
constexpr std::size_t kCardSize = 160 * 1024;
constexpr std::uint32_t kCache = 16384;

const TBytes& BaseCard() {
  static const TBytes aCard = [] {
    auto pCard = std::make_shared<TMemoryCard>(kCardSize);
    TZeltoExplorerSettings rSettings;
    rSettings.lPropertyReuseDeletedSpace = true;
    TFakeMessages rMessages;
    TZelto z(rSettings, rMessages, MemoryDeviceFactory(pCard));
    z.Initialize(kCache, "fuzzcard");
    FUZZ_CHECK(z.FormatMMC());
    const auto Add = [&](std::uint8_t intMain, std::uint8_t intSub, const char* pName, std::uint32_t intSize) {
      TRZelto_CatalogueEntry e{};
      e.intObjectMaintype = intMain;
      e.intObjectSubtype = intSub;
      e.intSizeInBytes = intSize;
      zelto::SetEntryName(e, pName);
      const TBytes a(intSize, static_cast<std::uint8_t>(pName[0]));
      FUZZ_CHECK(z.AddObjectToZelto(&e, a.data(), false));
    };
    Add(2, 0, "Tool", 3072);
    Add(3, 1, "Elite", 20480);
    Add(3, 3, "Tape", 2048);
    Add(1, 5, "Rom", 1024);
    FUZZ_CHECK(z.FlushMMCDevice(true));
    return pCard->aDurable;
  }();
  return aCard;
}

std::filesystem::path BackupFolder() {
  static const std::filesystem::path path = [] {
    // In memory where there is such a folder: the backup's sync costs nothing there.
    std::error_code ec;
    const std::filesystem::path shm("/dev/shm");
    std::filesystem::path p =
        (std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path()) / "zelto-check-fuzz";
    std::filesystem::create_directories(p);
    return p;
  }();
  return path;
}

// Runs fnWrite on a writing store and checks that nothing from the area end it
// names up changed.
template <class F>
void WriteAndCompare(const std::shared_ptr<TMemoryCard>& pCard, F fnWrite) {
  TZeltoExplorerSettings rSettings;
  TFakeMessages rMessages;
  static TBytes aBefore;
  aBefore.assign(pCard->aVisible.begin(), pCard->aVisible.end());
  std::int64_t intAreaEnd = static_cast<std::int64_t>(kCardSize);
  {
    TZelto z(rSettings, rMessages, MemoryDeviceFactory(pCard));
    z.Initialize(kCache, "fuzzcard");
    intAreaEnd = fnWrite(z);
  }
  std::error_code ec;
  std::filesystem::remove(BackupFolder() / "backup.bin", ec);  // the one file a write may leave
  FUZZ_CHECK(intAreaEnd >= 0 && intAreaEnd <= static_cast<std::int64_t>(kCardSize));
  FUZZ_CHECK(std::equal(aBefore.begin() + intAreaEnd, aBefore.end(), pCard->aVisible.begin() + intAreaEnd));
}

// The listed entries whose header blocks confirm them, whole on the card.
std::vector<TRZelto_CatalogueEntry> ConfirmedEntries(TZelto& z) {
  std::vector<TRZelto_CatalogueEntry> a;
  const std::int64_t intWindow = z.intTotalMMCSizeUsable() - z.intSafetyZone();
  for (const PRZelto_CatalogueEntry p : z.aCatalogue()) {
    const std::int64_t intAt = std::int64_t{p->intMMCAddress} - zelto::kObjectHeaderSize;
    TRZelto_ObjectHeader rHeader{};
    if (intAt < zelto::kHeaderSize || std::int64_t{p->intMMCAddress} + p->intSizeInBytes > intWindow ||
        !z.ReadMMC(&rHeader, intAt, sizeof rHeader))
      continue;
    if (zelto::HeaderConfirms(rHeader, *p)) a.push_back(*p);
  }
  return a;
}

bool Lists(const TZelto& z, const TRZelto_CatalogueEntry& e) {
  return std::any_of(z.aCatalogue().begin(), z.aCatalogue().end(),
                     [&](const TRZelto_CatalogueEntry* p) { return std::memcmp(p, &e, sizeof e) == 0; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t intSize) {
  std::size_t intAt = 0;
  const auto Next = [&]() -> std::uint8_t { return intAt < intSize ? pData[intAt++] : 0; };
  static TBytes aCard;
  aCard.assign(BaseCard().begin(), BaseCard().end());
  if (Next() & 1) {  // formatted over: what recovery is for
    std::fill(aCard.begin(), aCard.begin() + zelto::kFormatAreaSize, zelto::kFormatFill);
    std::fill(aCard.begin(), aCard.begin() + 512, 0);
    std::copy_n("ZeltoCat", 8, aCard.begin());
  }
  while (intAt + 3 <= intSize) {
    // Mostly the header and catalogue, sometimes anywhere on the card.
    const std::uint32_t intWhere = Next() | Next() << 8 | Next() << 16;
    const std::size_t intPos = (intWhere & 0x800000) ? intWhere % kCardSize : intWhere % 1024;
    aCard[intPos] = Next();
  }
  const std::shared_ptr<TMemoryCard> pCard = ReusedCard(aCard);
  {
    TZeltoExplorerSettings rSettings;
    TFakeMessages rMessages;
    TZelto z(rSettings, rMessages, MemoryDeviceFactory(pCard));
    z.Initialize(kCache, "fuzzcard", TCardAccess::Read);
    (void)CheckCard(z);
    TRRecovered r;
    TNoProgress rProgress;
    (void)ScanForObjects(z, r, rProgress);
  }
  std::vector<TRZelto_CatalogueEntry> aConfirmed;
  WriteAndCompare(pCard, [&](TZelto& z) {
    aConfirmed = ConfirmedEntries(z);
    const TRRepairPlan rPlan = PlanRepair(z);
    if (!rPlan.lChanges()) return static_cast<std::int64_t>(kCardSize);
    TFakeMessages rMessages;
    RunRepair(z, rPlan, BackupFolder() / "backup.bin", rMessages);
    return rPlan.intAreaEnd;
  });
  {
    TZeltoExplorerSettings rSettings;
    TFakeMessages rMessages;
    TZelto z(rSettings, rMessages, MemoryDeviceFactory(pCard));
    z.Initialize(kCache, "fuzzcard", TCardAccess::Read);
    for (const TRZelto_CatalogueEntry& e : aConfirmed) FUZZ_CHECK(Lists(z, e));
  }
  WriteAndCompare(pCard, [](TZelto& z) {
    TRRecovered r;
    TNoProgress rProgress;
    if (ScanForObjects(z, r, rProgress) != TRecoverEnd::Done) return static_cast<std::int64_t>(kCardSize);
    TFakeMessages rMessages;
    RecoverInPlace(z, r, BackupFolder() / "backup.bin", rMessages);
    // Recovery's catalogue area: the format area or the catalogue, below the lowest object.
    const std::int64_t intEnd = 512 + 64 * static_cast<std::int64_t>(r.aEntries.size());
    return std::min<std::int64_t>(std::max<std::int64_t>(zelto::kFormatAreaSize, (intEnd + 511) / 512 * 512),
                                  r.intFreePointer);
  });
  return 0;
}
