#pragma once
// What the window's benchmarks share: the offscreen application around the runs,
// and a card of 65,535 entries written directly in catalogue order: tools and DFS discs in groups of 100 by the dot in
// their names, each object behind its header block. The discs hold aDiscBytes (or 512 blank bytes).

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "core/card/ZeltoRecords.h"
#include "core/settings/MemorySettingsKey.h"
#include "fakes/FakeMessages.h"
#include "fakes/MemoryBlockDevice.h"
#include "gui/shell/Main.h"
#include "gui/shell/PleaseWait.h"
#include "gui/view/ObjectTree.h"

namespace bench {

constexpr std::uint32_t kEntries = 65535;

inline std::shared_ptr<TMemoryCard> FullCard(const std::function<bool(std::uint32_t)>& fnIsTool,
                                             const std::vector<std::uint8_t>& aDiscBytes = {}) {
  const std::uint32_t intDiscSize = aDiscBytes.empty() ? 512 : static_cast<std::uint32_t>(aDiscBytes.size());
  const std::size_t intSlot = 512 + (intDiscSize + 511) / 512 * 512;
  const std::size_t intCatalogueEnd = 512 + 64 * std::size_t{kEntries};
  const std::size_t intSize = (intCatalogueEnd + kEntries * intSlot + 8192 + 32 * 1024 * 1024) / 512 * 512;
  auto pCard = std::make_shared<TMemoryCard>(intSize);
  std::vector<TRZelto_CatalogueEntry> aEntries;
  std::uint32_t intAt = static_cast<std::uint32_t>(intSize) - 8192;
  for (std::uint32_t k = 0; k < kEntries; ++k) {
    TRZelto_CatalogueEntry e{};
    const bool lTool = fnIsTool(k);
    e.intObjectMaintype = lTool ? zelto::kTypeTool : zelto::kTypeImage;
    e.intObjectSubtype = lTool ? 0 : zelto::kImageDFS;
    e.intSizeInBytes = lTool ? 512 : intDiscSize;
    intAt -= static_cast<std::uint32_t>(intSlot);
    e.intMMCAddress = intAt + 512;
    char strName[48];
    std::snprintf(strName, sizeof strName, "GROUP%03u.%s%05u", k / 100 % 1000, lTool ? "TOOL" : "DISC", k);
    zelto::SetEntryName(e, strName);
    TRZelto_ObjectHeader rHeader{};
    rHeader.rCatEntry = e;
    std::memcpy(pCard->aVisible.data() + intAt, &rHeader, sizeof rHeader);
    if (!lTool && !aDiscBytes.empty())
      std::memcpy(pCard->aVisible.data() + e.intMMCAddress, aDiscBytes.data(), aDiscBytes.size());
    aEntries.push_back(e);
  }
  std::sort(aEntries.begin(), aEntries.end(),
            [](const auto& a, const auto& b) { return zelto::CatalogueSortKey(a) < zelto::CatalogueSortKey(b); });
  TRZelto_GlobalHeader h{};
  std::memcpy(h.strSignature, zelto::kCardSignature, 8);
  h.intCatalogueEntries = kEntries;
  h.intFreePointer = intAt;
  std::memcpy(pCard->aVisible.data(), &h, sizeof h);
  std::memcpy(pCard->aVisible.data() + 512, aEntries.data(), aEntries.size() * sizeof(TRZelto_CatalogueEntry));
  pCard->aDurable = pCard->aVisible;
  return pCard;
}

// The main window on a card in memory with the real progress dialog, shown offscreen;
// its questions are answered Yes.
struct TWindow {
  explicit TWindow(std::shared_ptr<TMemoryCard> pCard) {
    rKey.SetText("MMCDrive", "memcard");
    TRMainWindowServices services;
    services.pMessages = &rMessages;
    services.pSettingsKey = &rKey;
    services.fnDeviceFactory = MemoryDeviceFactory(std::move(pCard));
    services.strExeFolder = QCoreApplication::applicationDirPath();
    services.fnExit = [] {};
    pMain = std::make_unique<TfrmMain>(services);
    pFrmWait = std::make_unique<TfrmWait>(pMain.get());
    pMain->SetProgress(pFrmWait.get());
    pMain->show();
    QApplication::processEvents();
  }
  ~TWindow() {
    pMain->SetProgress(nullptr);
    pFrmWait.reset();
  }
  TWindow(const TWindow&) = delete;
  // The window's controls by their object names.
  TObjectTree& Tree() const { return *pMain->findChild<TObjectTree*>(QStringLiteral("treevwObjects")); }
  QAction* Action(const char* strName) const { return pMain->findChild<QAction*>(QString::fromLatin1(strName)); }
  TWindow& operator=(const TWindow&) = delete;
  TMemorySettingsKey rKey;
  TFakeMessages rMessages;
  std::unique_ptr<TfrmMain> pMain;
  std::unique_ptr<TfrmWait> pFrmWait;
};

// Runs the benchmarks inside an offscreen application.
inline int RunWindowBenchmarks(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The offscreen platform's notes about window features would bury the figures.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& strMsg) {
    if (type != QtDebugMsg && type != QtInfoMsg && type != QtWarningMsg)
      std::fprintf(stderr, "%s\n", qPrintable(strMsg));
  });
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
