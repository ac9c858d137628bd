// Catalogue writes on a card with 60,000 entries: the bytes, write calls and syncs
// that one catalogue flush costs for a rename of the last entry, an add that sorts
// last and an add that sorts first, each beside the least that the change needs.
// The object data of an add is written and synced before the count starts, so the
// figures are the catalogue's alone. The card is in memory; the time is the flush's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>

#include "fakes/CardFixture.h"
#include "fakes/ZeltoTestAccess.h"

using namespace zelto;

namespace {

constexpr std::size_t kEntries = 60000;
constexpr std::size_t kCardBytes = 80ull * 1024 * 1024;
constexpr std::size_t kSector = 512;
constexpr std::uint32_t kObjectStep = 1024;  // an object header and one sector of data

std::size_t RoundToSector(std::size_t intBytes) { return (intBytes + kSector - 1) / kSector * kSector; }
std::size_t EntryOffset(std::size_t k) { return kHeaderSize + std::size_t{kEntrySize} * k; }

// The card once: kEntries one-sector objects stacked down from the top of the
// usable window, their catalogue sorted and its header as a load computes it.
const TMemoryCard& TemplateCard() {
  static const std::unique_ptr<TMemoryCard> pCard = [] {
    auto p = std::make_unique<TMemoryCard>(kCardBytes);
    std::vector<TRZelto_CatalogueEntry> aEntries;
    aEntries.reserve(kEntries);
    std::uint32_t intAt = static_cast<std::uint32_t>(kCardBytes - kSafetyZone);
    for (std::size_t k = 0; k < kEntries; ++k) {
      intAt -= kObjectStep;
      auto e = MakeEntry(2, 0, "tool" + std::to_string(100000 + k), 512);
      e.intMMCAddress = intAt + kObjectHeaderSize;
      aEntries.push_back(e);
    }
    std::sort(aEntries.begin(), aEntries.end(),
              [](const auto& a, const auto& b) { return zelto::CompareCatalogueOrder(a, b) < 0; });
    TRZelto_GlobalHeader h{};
    std::memcpy(h.strSignature, "ZeltoCat", 8);
    h.intCatalogueEntries = static_cast<std::uint32_t>(kEntries);
    h.intFreePointer = intAt;
    std::memcpy(p->aVisible.data(), &h, sizeof h);
    std::memcpy(p->aVisible.data() + kHeaderSize, aEntries.data(), kEntrySize * aEntries.size());
    p->aDurable = p->aVisible;
    return p;
  }();
  return *pCard;
}

enum class TChange { RenameLast, AddLast, AddFirst };

// The least the change needs: sectors that must differ, and one write per stretch.
void LeastFor(TChange change, std::size_t& intBytes, std::size_t& intWrites) {
  switch (change) {
    case TChange::RenameLast:
      intBytes = kSector;
      intWrites = 1;
      return;
    case TChange::AddLast: {
      const std::size_t intFrom = EntryOffset(kEntries) / kSector * kSector;
      intBytes = kSector + RoundToSector(EntryOffset(kEntries + 1)) - intFrom;
      intWrites = 2;
      return;
    }
    case TChange::AddFirst:
      intBytes = RoundToSector(EntryOffset(kEntries + 1));
      intWrites = 1;
      return;
  }
}

void BM_CatalogueFlush(benchmark::State& state, TChange change) {
  std::size_t intBytes = 0, intWrites = 0, intSyncs = 0;
  const std::vector<std::uint8_t> aData(512, 0x5A);
  for (auto _ : state) {
    state.PauseTiming();
    auto pCard = std::make_shared<TMemoryCard>(TemplateCard());
    TZeltoExplorerSettings settings;
    TFakeMessages messages;
    TZelto z(settings, messages, MemoryDeviceFactory(pCard));
    bool lDone = z.Initialize(262144, "memcard") && z.aCatalogue().size() == kEntries;
    if (lDone && change == TChange::RenameLast) {
      TRZelto_CatalogueEntry rRenamed = *z.aCatalogue().back();
      zelto::SetEntryName(rRenamed, "zzzzzz");
      lDone = z.UpdateCatEntry(z.aCatalogue().back(), &rRenamed);
    } else if (lDone) {
      auto e = MakeEntry(2, 0, change == TChange::AddLast ? "zzzzzz" : "aaaaaa", 512);
      lDone = z.AddObjectToZelto(&e, aData.data(), false) && TZeltoTestAccess::FlushCache(z) &&
              TZeltoTestAccess::SyncDevice(z);
    }
    pCard->aWriteLog.clear();
    const int intWritesBefore = pCard->intWrites, intSyncsBefore = pCard->intSyncs;
    state.ResumeTiming();
    lDone = lDone && z.FlushMMCDevice(true);
    state.PauseTiming();
    if (!lDone || !messages.aShown.empty()) {
      state.SkipWithError("the change was not written");
      break;
    }
    intBytes = std::accumulate(pCard->aWriteLog.begin(), pCard->aWriteLog.end(), std::size_t{0},
                               [](std::size_t n, const auto& w) { return n + w.second; });
    intWrites = static_cast<std::size_t>(pCard->intWrites - intWritesBefore);
    intSyncs = static_cast<std::size_t>(pCard->intSyncs - intSyncsBefore);
    state.ResumeTiming();
  }
  std::size_t intLeastBytes = 0, intLeastWrites = 0;
  LeastFor(change, intLeastBytes, intLeastWrites);
  state.counters["bytes"] = static_cast<double>(intBytes);
  state.counters["least_bytes"] = static_cast<double>(intLeastBytes);
  state.counters["bytes_x_least"] = static_cast<double>(intBytes) / static_cast<double>(intLeastBytes);
  state.counters["writes"] = static_cast<double>(intWrites);
  state.counters["least_writes"] = static_cast<double>(intLeastWrites);
  state.counters["syncs"] = static_cast<double>(intSyncs);
}
BENCHMARK_CAPTURE(BM_CatalogueFlush, RenameLast, TChange::RenameLast)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CatalogueFlush, AddLast, TChange::AddLast)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CatalogueFlush, AddFirst, TChange::AddFirst)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
