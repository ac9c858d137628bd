// The add dialog opening on a restore's 65,535 rows: from handing over the list to the
// first painted grid.

#include <QApplication>

#include "WindowBench.h"
#include "core/add/RawCatalogueEntry.h"
#include "fakes/CardFixture.h"
#include "fakes/FakeProgress.h"
#include "gui/add/AddFile.h"

namespace {

// Builds one list of already analysed rows, then times a dialog being constructed, given that
// list, shown and painted. The rows exist in memory alone: their paths are made up, and their
// types and sizes are filled in here instead of being read from files. Each pass works on its own
// copy, made with the clock paused, because the list is moved into the dialog.
TAddList RestoredRows() {
  TAddList aList;
  aList.reserve(bench::kEntries);
  for (std::uint32_t k = 0; k < bench::kEntries; ++k) {
    TRZelto_RawCatalogueEntry r = zelto::NewRawEntry("/backup/object" + std::to_string(k) + ".dat");
    r.lAnalyzed = true;
    r.lProcessTransparent = true;
    const bool lTool = k % 3 == 0;
    r.rZeltoCatEntry.intObjectMaintype = lTool ? 2 : 3;
    r.rZeltoCatEntry.intObjectSubtype = lTool ? 0 : 1;
    r.intFileLength = r.intUseableDataLength = r.rZeltoCatEntry.intSizeInBytes = lTool ? 1000 : 204800;
    // Row 101 is named GROUP1.OBJECT101, so up to 100 consecutive rows share a group name.
    zelto::SetEntryName(r.rZeltoCatEntry, "GROUP" + std::to_string(k / 100) + ".OBJECT" + std::to_string(k));
    aList.push_back(std::move(r));
  }
  return aList;
}

void BM_AddDialogOpensOnRestoredRows(benchmark::State& state) {
  TCardFixture rCard(64 * 1024 * 1024);
  rCard.Formatted();
  const TAddList aRows = RestoredRows();
  TFakeProgress rProgress;
  for (auto _ : state) {
    state.PauseTiming();
    TAddList aCopy = aRows;
    state.ResumeTiming();
    TfrmAddFile frmAddFile(*rCard.pZelto, rCard.rSettings, rCard.rMessages, rProgress);
    frmAddFile.SetAddList(std::move(aCopy));
    frmAddFile.show();
    QApplication::processEvents();  // the first paint of the grid
    // repaint() paints at once, so the timed part does not end with a paint still queued.
    frmAddFile.repaint();
    state.PauseTiming();
    if (frmAddFile.AddList().size() != bench::kEntries) state.SkipWithError("rows lost");
    frmAddFile.hide();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AddDialogOpensOnRestoredRows)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return bench::RunWindowBenchmarks(argc, argv); }
