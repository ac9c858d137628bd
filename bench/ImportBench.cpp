// The import that the add dialog's OK runs: 1,000 small files written to a card image
// file in one bulk transfer and made durable. Compare with dd writing the same bytes
// (see the report of the figures for the command).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "core/add/FileAnalysis.h"
#include "core/add/ImportObjects.h"
#include "core/card/Zelto.h"
#include "core/settings/Settings.h"
#include "fakes/FakeMessages.h"
#include "fakes/FakeProgress.h"

namespace {

namespace fs = std::filesystem;

// Writes the source files once, then in each pass prepares an empty formatted card and an analysed
// list with the clock paused. Only ImportObjects and the flush after it are timed, so the figure
// covers getting the objects onto the card and not finding or analysing the files. The flush
// belongs to the timed part because the import counts as finished only once it is durable.
constexpr int kObjects = 1000;
constexpr std::size_t kObjectBytes = 2048;
constexpr std::uintmax_t kCardBytes = 64u * 1024u * 1024u;

// The card image goes directly in this folder and the sources in "files", so that adding the
// sources by folder does not pick up the image.
fs::path BenchFolder() {
  const fs::path path = fs::temp_directory_path() / "zelto-import-bench";
  fs::create_directories(path / "files");
  return path;
}

void WriteFiles(const fs::path& folder) {
  // The fixed seed gives the same file contents on every run.
  std::mt19937 rng(7);
  std::vector<char> a(kObjectBytes);
  for (int i = 0; i < kObjects; ++i) {
    for (char& c : a) c = static_cast<char>(rng());
    std::ofstream file(folder / ("obj" + std::to_string(i) + ".bin"), std::ios::binary | std::ios::trunc);
    file.write(a.data(), static_cast<std::streamsize>(a.size()));
  }
}

void BM_Import1000SmallObjects(benchmark::State& state) {
  const fs::path folder = BenchFolder();
  WriteFiles(folder / "files");
  const std::string strCard = (folder / "card.img").string();
  TZeltoExplorerSettings rSettings;
  for (auto _ : state) {
    state.PauseTiming();
    { std::ofstream card(strCard, std::ios::binary | std::ios::trunc); }
    // The file was just truncated to nothing, so growing it gives a card of zeros with no trace of
    // the pass before.
    fs::resize_file(strCard, kCardBytes);
    TFakeMessages rMessages;
    auto pZelto = std::make_unique<TZelto>(rSettings, rMessages);
    pZelto->Initialize(262144, strCard);
    pZelto->FormatMMC();
    // Flushed here so that the formatting is not charged to the import.
    pZelto->FlushMMCDevice(true);
    TAddList aList;
    zelto::AddPathToList(aList, (folder / "files").string(), rMessages);
    TFakeProgress rProgress;
    zelto::AnalyzeFileList(aList, rSettings, rMessages, rProgress);
    state.ResumeTiming();
    const zelto::TImportResult r = zelto::ImportObjects(*pZelto, aList, rSettings, rMessages, rProgress);
    const bool lFlushed = pZelto->FlushMMCDevice(true);
    state.PauseTiming();
    if (r.intAdded != kObjects || !lFlushed) state.SkipWithError("the import did not write every object");
    pZelto.reset();
    state.ResumeTiming();
  }
  // Each pass counts 1,000 * 2,048 = 2,048,000 bytes of file data, without headers or catalogue.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kObjects * kObjectBytes);
  state.counters["objects"] = kObjects;
}
BENCHMARK(BM_Import1000SmallObjects)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
