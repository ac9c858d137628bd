// Card store: loading a full catalogue from a card image, and `zelto info`'s work on
// it, against a plain read of the same bytes, adding an object to a large catalogue, writing a whole
// catalogue against a plain write, and rebuilding the free-space map against the
// first-fit walk it replaced.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "BenchCard.h"
#include "core/card/FileBlockDevice.h"
#include "core/view/CardInfoText.h"
#include "fakes/CardFixture.h"

namespace {

using zelto::bench::CardImageWith;

// A store opened on the benchmark card image with intCount entries.
struct TImageStore {
  explicit TImageStore(int intCount, bool lReuse = false) {
    settings.lPropertyReuseDeletedSpace = lReuse;
    z.Initialize(262144, CardImageWith(intCount));
  }
  TZeltoExplorerSettings settings;
  TFakeMessages messages;
  TZelto z{settings, messages, OpenPlatformBlockDevice};
};

// The floor: one plain read of the catalogue area of the image.
void BM_PlainReadOfCatalogueArea(benchmark::State& state) {
  const std::string strPath = CardImageWith(static_cast<int>(state.range(0)));
  std::vector<std::uint8_t> aBuf(512 + 64 * static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    const int fd = ::open(strPath.c_str(), O_RDONLY);
    benchmark::DoNotOptimize(::pread(fd, aBuf.data(), aBuf.size(), 0));
    ::close(fd);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * aBuf.size()));
}
BENCHMARK(BM_PlainReadOfCatalogueArea)->Arg(65535)->Unit(benchmark::kMillisecond);

void BM_InitializeFromImage(benchmark::State& state) {
  const std::string strPath = CardImageWith(static_cast<int>(state.range(0)));
  TZeltoExplorerSettings settings;
  TFakeMessages messages;
  for (auto _ : state) {
    TZelto z(settings, messages, OpenPlatformBlockDevice);
    z.Initialize(262144, strPath);
    if (z.aCatalogue().size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("not loaded");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (512 + 64 * state.range(0)));
}
BENCHMARK(BM_InitializeFromImage)->Arg(65535)->Unit(benchmark::kMillisecond);

// What `zelto info` does on a full card, less starting the process: the load (read,
// damage check, address order) and the info text with its free-space map. The target:
// at most 1.5 times the plain read above (bench/card_open.sh compares whole processes).
void BM_InfoOfFullCard(benchmark::State& state) {
  const std::string strPath = CardImageWith(static_cast<int>(state.range(0)));
  TZeltoExplorerSettings settings;
  TFakeMessages messages;
  std::ofstream rNull("/dev/null");
  for (auto _ : state) {
    TZelto z(settings, messages, OpenPlatformBlockDevice);
    z.Initialize(262144, strPath, TCardAccess::Read);
    WriteCardInfo(rNull, z, true, ",");
    if (z.aFreespaceMap().size() < static_cast<std::size_t>(state.range(0))) state.SkipWithError("no free-space map");
  }
}
BENCHMARK(BM_InfoOfFullCard)->Arg(65535)->Unit(benchmark::kMillisecond);

// One add into a large catalogue: placement, ordered insert, free pointer and map.
void BM_AddObjectAt(benchmark::State& state) {
  TImageStore store(static_cast<int>(state.range(0)), true);
  TZelto& z = store.z;
  const std::vector<std::uint8_t> aData(512, 0x42);
  int k = 0;
  for (auto _ : state) {
    auto e = MakeEntry(3, 1, "added" + std::to_string(k++), 512);
    if (!z.AddObjectToZelto(&e, aData.data(), false)) {
      state.SkipWithError("not added");
      break;
    }
    state.PauseTiming();
    const auto& aCat = z.aCatalogue();
    z.DeleteCatEntry(
        *std::find_if(aCat.begin(), aCat.end(), [&](auto p) { return p->intMMCAddress == e.intMMCAddress; }));
    state.ResumeTiming();
  }
  z.FlushMMCDevice(false);
}
BENCHMARK(BM_AddObjectAt)->Arg(60000)->Unit(benchmark::kMicrosecond);

// The free pointer and free-space map rebuilt after a change.
void BM_FreespaceMapRebuild(benchmark::State& state) {
  TImageStore store(static_cast<int>(state.range(0)));
  TZelto& z = store.z;
  for (auto _ : state) {
    z.UpdateFreePointer();
    benchmark::DoNotOptimize(z.aFreespaceMap().size());
  }
}
BENCHMARK(BM_FreespaceMapRebuild)->Arg(65535)->Unit(benchmark::kMicrosecond);

// A change that moves every entry (the first name renamed to sort last, then back),
// each written to the image and synced: two catalogue writes per iteration, each
// through the journal. The image ends as it began.
void BM_FlushWholeCatalogue(benchmark::State& state) {
  TImageStore store(static_cast<int>(state.range(0)));
  TZelto& z = store.z;
  for (auto _ : state) {
    TRZelto_CatalogueEntry rFirst = *z.aCatalogue().front();
    TRZelto_CatalogueEntry rMoved = rFirst;
    zelto::SetEntryName(rMoved, "zzzzzz");
    if (!z.UpdateCatEntry(z.aCatalogue().front(), &rMoved) || !z.FlushMMCDevice(true) ||
        !z.UpdateCatEntry(z.aCatalogue().back(), &rFirst) || !z.FlushMMCDevice(true)) {
      state.SkipWithError("not written");
      break;
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2);
}
BENCHMARK(BM_FlushWholeCatalogue)->Arg(65535)->Unit(benchmark::kMillisecond);

// The floor for it: one plain write of the catalogue area and a sync.
void BM_PlainWriteOfCatalogueArea(benchmark::State& state) {
  const std::string strPath = CardImageWith(static_cast<int>(state.range(0)));
  std::vector<std::uint8_t> aBuf(512 + 64 * static_cast<std::size_t>(state.range(0)));
  const int fd = ::open(strPath.c_str(), O_RDWR);
  benchmark::DoNotOptimize(::pread(fd, aBuf.data(), aBuf.size(), 0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(::pwrite(fd, aBuf.data(), aBuf.size(), 0));
    ::fsync(fd);
  }
  ::close(fd);
}
BENCHMARK(BM_PlainWriteOfCatalogueArea)->Arg(65535)->Unit(benchmark::kMillisecond);

// The first-fit walk the map rebuild replaced, kept here only as the baseline.
void BM_FirstFitWalkBaseline(benchmark::State& state) {
  TImageStore store(static_cast<int>(state.range(0)));
  TZelto& z = store.z;
  const std::uint32_t intLimit = static_cast<std::uint32_t>(z.intTotalMMCSizeUsable() - 8192);
  for (auto _ : state) {
    std::vector<TRZelto_FreespaceBlock*> aMap;
    const std::uint32_t intStart = ((512 + 64 * static_cast<std::uint32_t>(z.aCatalogue().size()) - 1) / 512 + 1) * 512;
    aMap.push_back(new TRZelto_FreespaceBlock{intStart, intLimit - intStart});
    for (const auto* e : z.aCatalogue()) {
      const std::uint64_t a = e->intMMCAddress, s = e->intSizeInBytes;
      for (std::size_t i = 0; i < aMap.size(); ++i) {
        TRZelto_FreespaceBlock* b = aMap[i];
        const std::uint64_t bEnd = std::uint64_t{b->intStartAddress} + b->intLength;
        if (b->intStartAddress <= a - 512 && a + s <= bEnd) {
          if (bEnd > a + s)
            aMap.push_back(new TRZelto_FreespaceBlock{static_cast<std::uint32_t>(a + s),
                                                      static_cast<std::uint32_t>(bEnd - a - s)});
          b->intLength = static_cast<std::uint32_t>(a - 512 - b->intStartAddress);
          if (b->intLength == 0) {
            delete b;
            aMap.erase(aMap.begin() + static_cast<std::ptrdiff_t>(i));
          }
          break;
        }
      }
    }
    std::sort(aMap.begin(), aMap.end(), [](auto x, auto y) { return x->intStartAddress < y->intStartAddress; });
    benchmark::DoNotOptimize(aMap.size());
    for (auto* b : aMap) delete b;
  }
}
BENCHMARK(BM_FirstFitWalkBaseline)->Arg(65535)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// "CardStoreBench --write-card PATH" writes the full card image alone, for
// bench/card_open.sh; otherwise the benchmarks run.
int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--write-card") {
    return zelto::bench::WriteBenchCard(argv[2], 65535) ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
