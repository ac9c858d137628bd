// The window on a full card of 65,535 entries (40,000 tools and 25,535 small DFS
// discs): deleting every tool by the "Tools" group (Delete, Yes) and squashing
// 10,000 discs from the object menu, each beside the card store's own work for the
// same change without a window (UpdateCatEntry per tool; ConvertDiscObjects).
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QTreeWidgetItemIterator>
#include <cstdio>
#include <unordered_set>

#include "WindowBench.h"
#include "core/card/Zelto.h"
#include "core/commands/DemoCard.h"
#include "core/commands/SquashExpand.h"
#include "core/settings/MemorySettingsKey.h"
#include "core/settings/Settings.h"
#include "fakes/FakeMessages.h"
#include "fakes/MemoryBlockDevice.h"
#include "gui/shell/Main.h"
#include "gui/shell/PleaseWait.h"
#include "gui/view/ObjectTree.h"

namespace {

// Runs the same change on identical cards, once through a bare TStore and once through a whole
// window, so the difference between the two times is what the window adds. Master builds the card
// once and FreshCard copies it for each pass, since a pass changes the card it works on. Opening
// the card, picking the entries and tearing down happen with the clock paused.
constexpr std::uint32_t kTools = 40000;
constexpr std::uint32_t kSquashed = 10000;
constexpr std::uint32_t kDiscBytes = 3 * 256;  // a catalogue and one file sector

// Cuts a DFS side to 768 bytes: two catalogue sectors and one sector for the 200-byte file. The
// sector count in the catalogue is set to match, or it could claim sectors that the cut removed.
std::vector<std::uint8_t> SmallSide() {
  std::vector<std::uint8_t> a =
      zelto::BuildDFSSide("BENCH", {{'$', "PROG", 0x1900, 0x8023, std::vector<std::uint8_t>(200, 0x55), false}});
  a.resize(kDiscBytes);
  // The sector count has ten bits: the low eight in byte 263 and the top two in the lowest bits of
  // byte 262. Storing 3 and clearing those two gives 3 * 256 = 768 bytes, while the mask keeps the
  // other bits of byte 262.
  a[263] = 3;
  a[262] = static_cast<std::uint8_t>(a[262] & 0xFC);
  return a;
}

// Built on the first call and kept for the whole run. Nothing may write to it, as later copies
// would carry the change.
const std::shared_ptr<TMemoryCard>& Master() {
  static const std::shared_ptr<TMemoryCard> pCard =
      bench::FullCard([](std::uint32_t k) { return k < kTools; }, SmallSide());
  return pCard;
}

std::shared_ptr<TMemoryCard> FreshCard() { return std::make_shared<TMemoryCard>(*Master()); }

using bench::TWindow;

// A store on the card without a window, with the settings the window reads from
// the same (empty) key, so both place objects alike.
struct TStore {
  // The settings are read first, because Initialize takes its cache size and drive from them.
  explicit TStore(std::shared_ptr<TMemoryCard> pCard) {
    rKey.SetText("MMCDrive", "memcard");
    rSettings.ReadSettingsFromRegistry(rKey, std::string());
    pZelto = std::make_unique<TZelto>(rSettings, rMessages, MemoryDeviceFactory(std::move(pCard)));
    pZelto->Initialize(rSettings.intMMCCacheSize(), rSettings.strMMCDrive());
  }
  TMemorySettingsKey rKey;
  TZeltoExplorerSettings rSettings;
  TFakeMessages rMessages;
  // Declared last, so it is destroyed before the settings and messages it was built with.
  std::unique_ptr<TZelto> pZelto;
};

void BM_StoreMoves40000ToolsToDeleted(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto pStore = std::make_unique<TStore>(FreshCard());
    // Collected before any update, so that the timed loop does not walk aCatalogue while
    // UpdateCatEntry changes it.
    std::vector<PRZelto_CatalogueEntry> aTools;
    for (PRZelto_CatalogueEntry p : pStore->pZelto->aCatalogue())
      if (p->intObjectMaintype == zelto::kTypeTool) aTools.push_back(p);
    state.ResumeTiming();
    pStore->pZelto->StartBulktransfer();
    for (PRZelto_CatalogueEntry p : aTools) {
      // The change is made in a copy: p names the entry to update, and rDeleted carries its new
      // contents, with the type alone differing.
      TRZelto_CatalogueEntry rDeleted = *p;
      rDeleted.intObjectMaintype = zelto::kTypeDeleted;
      pStore->pZelto->UpdateCatEntry(p, &rDeleted);
    }
    pStore->pZelto->StopBulktransfer();
    state.PauseTiming();
    pStore.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StoreMoves40000ToolsToDeleted)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_WindowDeletes40000Tools(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto pWindow = std::make_unique<TWindow>(FreshCard());
    TObjectTree& tree = pWindow->Tree();
    tree.expandAll();
    tree.setCurrentItem(tree.KindGroup(TObjectTree::kTools), 0, QItemSelectionModel::ClearAndSelect);
    state.ResumeTiming();
    pWindow->Action("actnDeleteObjects")->trigger();
    QApplication::processEvents();  // the repaint
    state.PauseTiming();
    state.counters["deleted nodes"] = tree.KindGroup(TObjectTree::kDeletedObjects)->childCount();
    pWindow.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WindowDeletes40000Tools)->Unit(benchmark::kMillisecond)->Iterations(2);

// Takes disc images in catalogue order up to kSquashed, or fewer when the card holds fewer. The
// pointers belong to the store passed in, so each pass asks again for its own card.
std::vector<PRZelto_CatalogueEntry> FirstDiscs(TZelto& rZelto) {
  std::vector<PRZelto_CatalogueEntry> aDiscs;
  for (PRZelto_CatalogueEntry p : rZelto.aCatalogue())
    if (zelto::IsDFSImage(*p) && aDiscs.size() < kSquashed) aDiscs.push_back(p);
  return aDiscs;
}

void BM_StoreSquashes10000Discs(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto pStore = std::make_unique<TStore>(FreshCard());
    const std::vector<PRZelto_CatalogueEntry> aDiscs = FirstDiscs(*pStore->pZelto);
    TNoProgress rProgress;
    state.ResumeTiming();
    const TRDiscConversionRun rRun =
        ConvertDiscObjects(*pStore->pZelto, aDiscs, TDiscConversion::Squash, rProgress, pStore->rMessages);
    state.PauseTiming();
    state.counters["converted"] = static_cast<double>(rRun.intConverted);
    pStore.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StoreSquashes10000Discs)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_WindowSquashes10000Discs(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto pWindow = std::make_unique<TWindow>(FreshCard());
    TObjectTree& tree = pWindow->Tree();
    tree.expandAll();
    QItemSelection selection;
    const std::vector<PRZelto_CatalogueEntry> aDiscs = FirstDiscs(pWindow->pMain->objZelto());
    // The current item is set first: ClearAndSelect drops what was selected before, so a later
    // call would undo the larger selection made below.
    tree.setCurrentItem(TObjectTree::FindTreeNode(tree.RootNode(), aDiscs.front()), 0,
                        QItemSelectionModel::ClearAndSelect);
    // A hash set, because every node in the tree may be looked up, and searching a list of 10,000
    // pointers each time would be slow.
    std::unordered_set<PRZelto_CatalogueEntry> aWanted(aDiscs.begin(), aDiscs.end());
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
      if (auto* pNode = static_cast<TMyTreeNode*>(*it); pNode->Data() && aWanted.count(pNode->Data()))
        selection.select(tree.indexFromItem(pNode), tree.indexFromItem(pNode));
    // Applied in one call, so the window handles one large selection change and not one per disc.
    tree.selectionModel()->select(selection, QItemSelectionModel::Select);
    state.ResumeTiming();
    pWindow->pMain->findChild<QAction*>(QStringLiteral("actnSquashDisc"))->trigger();
    QApplication::processEvents();
    state.PauseTiming();
    state.counters["selected"] = static_cast<double>(tree.SelectedNodes().size());
    pWindow.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WindowSquashes10000Discs)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) { return bench::RunWindowBenchmarks(argc, argv); }
