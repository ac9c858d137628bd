// Finding files across the card in one program run, as the window does: the first
// search reads every disc's catalogue and every tape once, a second search on the
// unchanged card reads nothing. Runs on the card image named by ZELTO_FIND_CARD, as
// bench/find_scan.sh builds it (it runs this benchmark when it is built).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "core/card/FileBlockDevice.h"
#include "core/files/FileIndex.h"
#include "fakes/CardFixture.h"

namespace {

struct TImageStore {
  TImageStore() {
    const char* strPath = std::getenv("ZELTO_FIND_CARD");
    lOpen = strPath && z.Initialize(262144, strPath) && z.lValidZelto();
  }
  TZeltoExplorerSettings settings;
  TFakeMessages messages;
  TZelto z{settings, messages, OpenPlatformBlockDevice};
  bool lOpen = false;
};

TImageStore& Store() {
  static TImageStore r;
  return r;
}

void Search(benchmark::State& state, zelto::TFileIndex& rIndex) {
  TNoProgress rProgress;
  rIndex.Refresh(Store().z, rProgress);
  const std::size_t intFound = rIndex.Find(Store().z, "GAME1*").size();
  benchmark::DoNotOptimize(intFound);
  state.counters["found"] = static_cast<double>(intFound);
  state.counters["objects"] = static_cast<double>(rIndex.intKnownObjects());
}

void BM_FirstSearch(benchmark::State& state) {
  if (!Store().lOpen) return state.SkipWithError("ZELTO_FIND_CARD names no card image");
  for (auto _ : state) {
    zelto::TFileIndex objIndex;
    Search(state, objIndex);
  }
}
BENCHMARK(BM_FirstSearch)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SecondSearch(benchmark::State& state) {
  if (!Store().lOpen) return state.SkipWithError("ZELTO_FIND_CARD names no card image");
  zelto::TFileIndex objIndex;
  TNoProgress rProgress;
  objIndex.Refresh(Store().z, rProgress);
  for (auto _ : state) Search(state, objIndex);
}
BENCHMARK(BM_SecondSearch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
