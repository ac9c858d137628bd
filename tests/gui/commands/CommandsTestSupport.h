#pragma once
// The main window with its object commands on a card made in the test: file dialogs
// answered from a script, the selection made in a chosen order, and the card's
// catalogue and bytes at hand.

#include <QAction>
#include <QFile>
#include <QLocale>
#include <QMenu>
#include <QtTest>
#include <deque>
#include <memory>

#include "core/commands/DemoCard.h"
#include "core/view/UsageBar.h"
#include "gui/commands/FileDialogs.h"
#include "gui/commands/ObjectCommands.h"
#include "gui/shell/CoreText.h"
#include "gui/view/ObjectDetails.h"
#include "gui/view/ObjectTree.h"
#include "gui/view/UsageBarPanel.h"
#include "support/GuiFixture.h"

// Answers each file dialog with the next path of the script; an empty path, or the
// end of the script, is a cancel.
class TFakeFileDialogs final : public TFileDialogs {
 public:
  QString SaveFileName(const TRFileDialogSetup& rSetup) override {
    aAsked.push_back(rSetup);
    if (aAnswers.empty()) return {};
    const QString strPath = aAnswers.front();
    aAnswers.pop_front();
    return strPath;
  }
  QString OpenFileName(const TRFileDialogSetup& rSetup) override { return SaveFileName(rSetup); }

  std::deque<QString> aAnswers;
  std::vector<TRFileDialogSetup> aAsked;
};

class TCommandsWindow {
 public:
  explicit TCommandsWindow(const std::vector<TRTestObject>& aObjects, int intMaxBreaks = 1,
                           std::size_t intCardSize = 4 * 1024 * 1024, bool lUseDeletedObjects = true,
                           const std::vector<std::pair<const char*, int>>& aIntegerSettings = {})
      : FrCard(intCardSize) {
    FrCard.Format(aObjects);
    pFixture = std::make_unique<TGuiFixture>(FrCard.pCard);
    pFixture->rKey.SetInteger("ViewerMaxNodebreaks", intMaxBreaks);
    pFixture->rKey.SetInteger("UseDeletedObjects", lUseDeletedObjects ? 1 : 0);
    for (const auto& [strName, intValue] : aIntegerSettings) pFixture->rKey.SetInteger(strName, intValue);
    pFixture->Open();
    Commands().SetFileDialogs(&rDialogs);
  }

  TfrmMain& Main() { return pFixture->Main(); }
  TObjectTree& Tree() { return *Control<TObjectTree>(Main(), "treevwObjects"); }
  TObjectCommands& Commands() { return *Main().findChild<TObjectCommands*>(); }
  TZelto& Zelto() { return Main().objZelto(); }
  TFakeMessages& Messages() { return pFixture->rMessages; }
  TFakeProgress& Progress() { return pFixture->rProgress; }
  QAction* Action(const char* strName) { return Main().findChild<QAction*>(QString::fromLatin1(strName)); }

  TMyTreeNode* Node(const QStringList& aPath) const { return pFixture->Node(aPath); }
  QStringList TreeLines() const { return pFixture->TreeLines(); }

  // Selects the nodes in this order; the last one is the focused node.
  void Select(const std::vector<TMyTreeNode*>& aNodes) {
    Tree().setCurrentItem(aNodes.front(), 0, QItemSelectionModel::ClearAndSelect);
    for (std::size_t i = 1; i < aNodes.size(); ++i) Tree().setCurrentItem(aNodes[i], 0, QItemSelectionModel::Select);
  }
  void SelectPath(const QStringList& aPath) { Select(std::vector<TMyTreeNode*>{Node(aPath)}); }

  // What opening the object menu runs.
  void OpenMenu() { emit Control<QMenu>(Main(), "mnuPopup")->aboutToShow(); }

  // The entry of that name, or none.
  PRZelto_CatalogueEntry Entry(const std::string& strName) {
    for (const PRZelto_CatalogueEntry p : Zelto().aCatalogue())
      if (zelto::EntryName(*p) == strName) return p;
    return nullptr;
  }
  QStringList CatalogueLines() {
    QStringList a;
    for (const PRZelto_CatalogueEntry p : Zelto().aCatalogue())
      a.append(QString::number(p->intObjectMaintype) + QLatin1Char(' ') + FromLatin1(zelto::EntryName(*p)));
    return a;
  }
  QByteArray CardBytes(const TRZelto_CatalogueEntry& rEntry) {
    QByteArray a(static_cast<qsizetype>(rEntry.intSizeInBytes), '\0');
    if (!Zelto().ReadMMC(a.data(), rEntry.intMMCAddress, rEntry.intSizeInBytes)) return {};
    return a;
  }

  std::vector<std::string> MessageTexts() const { return pFixture->rMessages.Texts(); }
  QString BarHint() { return Control<TUsageBarPanel>(Main(), "grpbxMMCInfo")->pnlMMCBlockUsage->toolTip(); }
  QString CacheHint() { return Control<TUsageBarPanel>(Main(), "grpbxMMCInfo")->pnlCacheStatus->toolTip(); }
  QString DetailsName() { return Control<TObjectDetails>(Main(), "grpbxObjectInfo")->lblObjectFullname->text(); }
  QString DetailsSize() { return Control<TObjectDetails>(Main(), "grpbxObjectInfo")->lblObjectSize->text(); }

  // What the usage bar, the cache indicator and the details pane show that differs
  // from the store's state and the focused node; empty when everything is up to date.
  QString StaleState() {
    QStringList a;
    const QString strBar = FromCoreText(
        UsageBarHint(Zelto().intTotalUsed(), Zelto().intTotalMMCSizeUsable(), QLocale().decimalPoint().toStdString()));
    if (BarHint() != strBar) a.append("bar " + BarHint() + " instead of " + strBar);
    const bool lDirty = Zelto().lAnyBytesUnwritten();
    const QString strCache = lDirty ? QStringLiteral("Don't remove the Zelto-card - Click to empty cache")
                                    : QStringLiteral("Zelto-card can safely be removed");
    if (CacheHint() != strCache) a.append("cache " + CacheHint());
    if (Action("actnReloadDrive")->isEnabled() == lDirty) a.append(QStringLiteral("Reload MMC"));
    const TMyTreeNode* pCurrent = Tree().CurrentNode();
    const QString strName = pCurrent && pCurrent->Data() ? FromLatin1(zelto::EntryName(*pCurrent->Data())) : QString();
    if (DetailsName() != strName) a.append("details " + DetailsName() + " instead of " + strName);
    return a.join(QStringLiteral("; "));
  }

  TFakeFileDialogs rDialogs;
  std::unique_ptr<TGuiFixture> pFixture;

 private:
  TTestCard FrCard;
};

// A full DFS side whose single file ends in sector intLastSector.
inline std::vector<std::uint8_t> DFSSideEndingAt(const std::string& strTitle, std::uint32_t intLastSector) {
  std::vector<std::uint8_t> aData((intLastSector - 2 + 1) * 256);
  for (std::size_t i = 0; i < aData.size(); ++i) aData[i] = static_cast<std::uint8_t>(i * 11 + strTitle.size());
  return zelto::BuildDFSSide(strTitle, {{'$', "PROG", 0x1900, 0x8023, aData, false}});
}

inline QByteArray FileBytes(const QString& strPath) {
  QFile file(strPath);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

inline void WriteFileBytes(const QString& strPath, const QByteArray& a) {
  QFile file(strPath);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(a), a.size());
}

inline QByteArray Bytes(const std::vector<std::uint8_t>& a) {
  return QByteArray(reinterpret_cast<const char*>(a.data()), static_cast<qsizetype>(a.size()));
}
