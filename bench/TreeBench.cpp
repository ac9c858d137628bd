// The explorer window: building the tree for a full catalogue of 65,535 entries
// (F5, "Refresh Tree", with the progress dialog running), and a selection change
// with auto-view on, which reads a DFS disc's catalogues and redraws the panes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "WindowBench.h"
#include "core/card/Zelto.h"
#include "core/commands/DemoCard.h"
#include "core/settings/MemorySettingsKey.h"
#include "core/settings/Settings.h"
#include "fakes/FakeMessages.h"
#include "fakes/MemoryBlockDevice.h"
#include "gui/shell/Main.h"
#include "gui/shell/PleaseWait.h"
#include "gui/view/ObjectTree.h"

namespace {

// A quarter tools and the rest DFS discs (the objects' own bytes play no part in the tree).
std::shared_ptr<TMemoryCard> FullCard() {
  return bench::FullCard([](std::uint32_t k) { return k % 4 == 0; });
}

std::shared_ptr<TMemoryCard> DemoCard() {
  auto pCard = std::make_shared<TMemoryCard>(zelto::kDemoCardSize);
  TZeltoExplorerSettings rSettings;
  TFakeMessages rMessages;
  TZelto objZelto(rSettings, rMessages, MemoryDeviceFactory(pCard));
  objZelto.Initialize(262144, "memcard");
  objZelto.FormatMMC();
  zelto::FillDemoCard(objZelto);
  objZelto.FlushMMCDevice(true);
  return pCard;
}

using bench::TWindow;

void BM_RefreshTree65535(benchmark::State& state) {
  TWindow window(FullCard());
  TObjectTree& tree = window.Tree();
  for (auto _ : state) {
    window.pMain->actnRefreshTreeExecute();
    QApplication::processEvents();  // the repaint of the new tree
  }
  state.counters["nodes"] = tree.NodeCount();
}
BENCHMARK(BM_RefreshTree65535)->Unit(benchmark::kMillisecond)->Iterations(5);

// Alternates between two DFS discs so that every iteration is a real change.
void SelectionChange(benchmark::State& state, TWindow& window, PRZelto_CatalogueEntry a, PRZelto_CatalogueEntry b) {
  TObjectTree& tree = window.Tree();
  bool lFirst = true;
  for (auto _ : state) {
    tree.setCurrentItem(TObjectTree::FindTreeNode(tree.RootNode(), lFirst ? a : b), 0,
                        QItemSelectionModel::ClearAndSelect);
    QApplication::processEvents();  // the repaint of tree, bar and details
    lFirst = !lFirst;
  }
}

void BM_SelectDFSDiscWithAutoview(benchmark::State& state) {
  TWindow window(DemoCard());
  PRZelto_CatalogueEntry aDiscs[2] = {};
  int n = 0;
  for (PRZelto_CatalogueEntry p : window.pMain->objZelto().aCatalogue())
    if (zelto::IsDFSImage(*p) && n < 2) aDiscs[n++] = p;
  window.Tree().expandAll();
  SelectionChange(state, window, aDiscs[0], aDiscs[1]);
}
BENCHMARK(BM_SelectDFSDiscWithAutoview)->Unit(benchmark::kMillisecond);

// The same in the full tree: the bar and the actions must not cost per node.
void BM_SelectInFullTree(benchmark::State& state) {
  TWindow window(FullCard());
  const auto& aCatalogue = window.pMain->objZelto().aCatalogue();
  SelectionChange(state, window, aCatalogue[20000], aCatalogue[60000]);
}
BENCHMARK(BM_SelectInFullTree)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunWindowBenchmarks(argc, argv); }
