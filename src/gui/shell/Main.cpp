#include "gui/shell/Main.h"

#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidgetItem>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <exception>
#include <new>

#include "core/card/DebugLog.h"
#include "core/view/UsageBar.h"
#include "gui/check/CheckCommands.h"
#include "gui/check/DamageBanner.h"
#include "gui/commands/ObjectCommands.h"
#include "gui/settings/SettingsDialog.h"
#include "gui/shell/AboutSplash.h"
#include "gui/shell/CoreText.h"
#include "gui/update/CheckUpdates.h"
#include "gui/view/ObjectDetails.h"
#include "gui/view/ObjectTree.h"
#include "gui/view/UsageBarPanel.h"

namespace {

constexpr int kInitialWidth = 738;
constexpr int kInitialHeight = 535;
constexpr int kMinimumHeight = 350;
constexpr int kFrameRoom = 16;

QAction* NewAction(QObject* pParent, const char* strName, const char* strCaption) {
  auto* pAction = new QAction(QString::fromLatin1(strCaption), pParent);
  pAction->setObjectName(QString::fromLatin1(strName));
  return pAction;
}

}  // namespace

TfrmMain::TfrmMain(TRMainWindowServices rServices, QWidget* pParent)
    : QMainWindow(pParent),
      FrServices(std::move(rServices)),
      FrContext(*FrServices.pMessages, FrServices.fnDeviceFactory) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("ZeltoExplorer"));
  if (!FrServices.fnExit) FrServices.fnExit = [] { QCoreApplication::quit(); };

  // The settings object exists from here on, still all zero until the first showing.
  FrContext.lIconsLoaded = FrContext.imglstObjectIcons.LoadObjectIcons(FrServices.strExeFolder);
  FrContext.CreateStore();

  CreateActionsAndMenus();
  CreateLayout();
  // The object and card commands join the menus and run the actions.
  new TObjectCommands(*this);
  auto* pCheckCommands = new TCheckCommands(*this);
  connect(pnlDamage, &TDamageBanner::CheckCardClicked, pCheckCommands->actnCheckCard, &QAction::trigger);
  AddSettingsAndUpdateMenus();
  RestorePlacement();
}

TfrmMain::~TfrmMain() {
  // No node may point into the store while it goes.
  treevwObjects->clear();
  FrContext.ReleaseStore();
}

void TfrmMain::CreateActionsAndMenus() {
  actnReloadDrive = NewAction(this, "actnReloadDrive", "Reload MMC");
  actnRefreshTree = NewAction(this, "actnRefreshTree", "Refresh Tree");
  actnAddObjects = NewAction(this, "actnAddObjects", "Add Object(s)...");
  actnDeleteObjects = NewAction(this, "actnDeleteObjects", "Delete object(s)...");
  actnRemoveDeletedObjects = NewAction(this, "actnRemoveDeletedObjects", "Remove Deleted objects");
  actnFormatMMC = NewAction(this, "actnFormatMMC", "Format MMC");
  actnBackupZelto = NewAction(this, "actnBackupZelto", "Backup Zelto...");
  actnRestoreZelto = NewAction(this, "actnRestoreZelto", "Restore Zelto...");
  actnWriteCache = NewAction(this, "actnWriteCache", "&Write changes to card");
  actnWriteCache->setShortcut(QKeySequence::Save);
  mnuFileExit = NewAction(this, "mnuFileExit", "E&xit");
  mnuHelpAbout = NewAction(this, "mnuHelpAbout", "&About");

  connect(actnReloadDrive, &QAction::triggered, this, [this] { RunCommand([this] { actnReloadDriveExecute(); }); });
  connect(actnRefreshTree, &QAction::triggered, this, [this] { RunCommand([this] { actnRefreshTreeExecute(); }); });
  connect(actnWriteCache, &QAction::triggered, this, [this] { RunCommand([this] { pnlCacheStatusClick(); }); });
  connect(mnuFileExit, &QAction::triggered, this, [this] {
    RunCommand([this] {
      // Qt closes the windows on the way out; only a close by the user saves the placement.
      FlExiting = true;
      FrServices.fnExit();
    });
  });
  connect(mnuHelpAbout, &QAction::triggered, this, [this] {
    RunCommand([this] {
      if (FpSplash) FpSplash->ShowAbout();
    });
  });
  // A long operation changes the card long before it ends; the indicator says so.
  FrContext.SetOnProgressUpdate([this] { ShowCacheState(); });

  mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
  mnuFile->setObjectName(QStringLiteral("mnuFile"));
  mnuFile->addAction(actnReloadDrive);
  mnuFile->addAction(actnWriteCache);
  mnuFile->addSeparator();
  mnuFile->addAction(mnuFileExit);

  // The card commands and the settings join this menu; until one has, it stays out
  // of the menu bar.
  mnuTools = menuBar()->addMenu(QStringLiteral("&Tools"));
  mnuTools->setObjectName(QStringLiteral("mnuTools"));
  mnuTools->menuAction()->setVisible(false);
  mnuTools->installEventFilter(this);

  mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
  mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
  mnuHelp->addAction(mnuHelpAbout);

  mnuPopup = new QMenu(this);
  mnuPopup->setObjectName(QStringLiteral("mnuPopup"));
  mnuPopup->addAction(actnRefreshTree);
}

void TfrmMain::AddSettingsAndUpdateMenus() {
  // Last in Tools and first in Help, after the commands have joined the menus.
  mnuToolsSettings = NewAction(this, "mnuToolsSettings", "&Settings...");
  mnuHelpCheckUpdates = NewAction(this, "mnuHelpCheckUpdates", "Check for &Updates...");
  connect(mnuToolsSettings, &QAction::triggered, this, [this] { RunCommand([this] { ShowSettings(); }); });
  connect(mnuHelpCheckUpdates, &QAction::triggered, this, [this] { RunCommand([this] { ShowUpdateCheck(false); }); });
  connect(
      this, &TfrmMain::CheckForUpdatesAtStart, this, [this] { ShowUpdateCheck(true); }, Qt::QueuedConnection);
  mnuTools->addSeparator();
  mnuTools->addAction(mnuToolsSettings);
  mnuHelp->insertAction(mnuHelpAbout, mnuHelpCheckUpdates);
  mnuHelp->insertSeparator(mnuHelpAbout);
}

void TfrmMain::ShowSettings() {
  // Nothing is reloaded afterwards: drive and cache size take effect at the next reload.
  TfrmSettings frmSettings(objSettings(), SettingsKey(), FrContext.Messages(),
                           FrServices.fnCandidateDrives ? FrServices.fnCandidateDrives() : TRCandidateDrives(), this);
  const std::string strStoredDrive = objSettings().strMMCDrive();
  if (frmSettings.exec() != QDialog::Accepted) return;
  // A drive chosen now takes over from the card named on the command line, at the
  // reload that the dialog asks for.
  if (frmSettings.lDriveChosen() || objSettings().strMMCDrive() != strStoredDrive) FrContext.strRunDrive.clear();
}

void TfrmMain::ShowUpdateCheck(bool lAtStart) {
  if (!frmCheckUpdates) frmCheckUpdates = new TfrmCheckUpdates(objSettings(), this);
  if (frmCheckUpdates->isVisible()) return;
  frmCheckUpdates->lTimerEnabled = lAtStart;
  // Modal, but the window behind keeps painting while the server answers.
  frmCheckUpdates->open();
}

void TfrmMain::CreateLayout() {
  auto* pCentral = new QWidget(this);
  auto* pLayout = new QVBoxLayout(pCentral);
  pLayout->setContentsMargins(4, 4, 4, 2);
  pLayout->setSpacing(4);

  grpbxMMCInfo = new TUsageBarPanel(pCentral);
  pLayout->addWidget(grpbxMMCInfo);
  pnlDamage = new TDamageBanner(pCentral);
  pLayout->addWidget(pnlDamage);

  splttrMain = new QSplitter(Qt::Horizontal, pCentral);
  splttrMain->setObjectName(QStringLiteral("splttrMain"));
  splttrMain->setHandleWidth(2);
  splttrMain->setChildrenCollapsible(false);
  treevwObjects = new TObjectTree(FrContext, splttrMain);
  grpbxObjectInfo = new TObjectDetails(FrContext, *treevwObjects, splttrMain);
  splttrMain->addWidget(treevwObjects);
  splttrMain->addWidget(grpbxObjectInfo);
  // A wider window widens the details, not the tree.
  splttrMain->setStretchFactor(0, 0);
  splttrMain->setStretchFactor(1, 1);
  pLayout->addWidget(splttrMain, 1);
  setCentralWidget(pCentral);

  statusBar()->setObjectName(QStringLiteral("stsbrMain"));
  lblStatus = new QLabel(this);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  statusBar()->addWidget(lblStatus, 1);
  setMinimumHeight(kMinimumHeight);
  resize(kInitialWidth, kInitialHeight);

  treevwObjects->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(treevwObjects, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& rAt) { mnuPopup->popup(treevwObjects->viewport()->mapToGlobal(rAt)); });
  connect(treevwObjects, &TObjectTree::treevwObjectsChange, this,
          [this](TMyTreeNode* pNode) { Guarded([this, pNode] { treevwObjectsChange(pNode); }); });
  connect(treevwObjects, &TObjectTree::ObjectRenamed, this, [this](PRZelto_CatalogueEntry pEntry) {
    UpdateObjectInfo(pEntry);
    UpdateTopbarInfo();
  });
  connect(treevwObjects, &TObjectTree::CardChanged, this, &TfrmMain::UpdateTopbarInfo);
  connect(treevwObjects, &TObjectTree::AddObjectsKey, actnAddObjects, &QAction::trigger);
  connect(treevwObjects, &TObjectTree::DeleteObjectsKey, actnDeleteObjects, &QAction::trigger);
  connect(treevwObjects, &TObjectTree::RefreshTreeKey, actnRefreshTree, &QAction::trigger);
  connect(treevwObjects, &TObjectTree::LoadDetailsKey, this, [this](TMyTreeNode* pNode) {
    Guarded([this, pNode] {
      if (!FrContext.HasStore()) return;
      QApplication::setOverrideCursor(Qt::WaitCursor);
      UpdateObjectDetails(pNode->Data(), true);
      QApplication::restoreOverrideCursor();
    });
  });

  connect(grpbxMMCInfo, &TUsageBarPanel::pnlCacheStatusClick, this,
          [this] { RunCommand([this] { pnlCacheStatusClick(); }); });
  connect(grpbxMMCInfo, &TUsageBarPanel::imgMMCBlockUsageClick, this, &TfrmMain::imgMMCBlockUsageClick);
  connect(grpbxMMCInfo, &TUsageBarPanel::BarResized, this, &TfrmMain::UpdateTopbarInfo);
}

void TfrmMain::RestorePlacement() {
  const TWindowPlacement rPlacement = LoadPositionAndSize(SettingsKey());
  QRect rect(rPlacement.intWindowLeft, rPlacement.intWindowTop, rPlacement.intWindowWidth,
             std::max(rPlacement.intWindowHeight, kMinimumHeight));
  // A placement from a screen that is no longer there would hide the window.
  bool lOnScreen = false;
  for (const QScreen* pScreen : QGuiApplication::screens())
    if (pScreen->availableGeometry().intersects(rect)) lOnScreen = true;
  const bool lSaved = SettingsKey().OpenKey() && [this] {
    std::int64_t intLeft = 0;
    const bool lFound = SettingsKey().TryReadInteger("PosWindowLeft", intLeft);
    SettingsKey().CloseKey();
    return lFound;
  }();
  // The first start, or a placement from a screen that is no longer there: centred
  // on the screen's free area and no larger than it, so a small scaled screen shows
  // the whole window.
  int intSplitterLeft = rPlacement.intSplitterLeft;
  if (!lOnScreen || !lSaved)
    if (const QScreen* pScreen = QGuiApplication::primaryScreen()) {
      // Room is left for the frame that the window manager draws around the window.
      const QRect available =
          pScreen->availableGeometry().adjusted(kFrameRoom, 2 * kFrameRoom, -kFrameRoom, -kFrameRoom);
      // Wide enough for hex rows of 16 bytes beside the tree, where the screen allows.
      const int intHexPane = grpbxObjectInfo->WidthForHexRows(16) + splttrMain->handleWidth() + 2 * kFrameRoom;
      rect.setWidth(std::max(rect.width(), rPlacement.intSplitterLeft + intHexPane));
      rect.setWidth(std::min(rect.width(), available.width()));
      // On a narrow screen the tree gives up width first, down to its minimum.
      intSplitterLeft = std::clamp(rect.width() - intHexPane, std::min(treevwObjects->minimumWidth(), intSplitterLeft),
                                   intSplitterLeft);
      rect.setHeight(std::min(rect.height(), available.height()));
      rect.moveCenter(available.center());
    }
  setGeometry(rect);
  splttrMain->setSizes({std::max(intSplitterLeft, treevwObjects->minimumWidth()),
                        std::max(rect.width() - intSplitterLeft, grpbxObjectInfo->minimumWidth())});
  if (rPlacement.wsWindowState == 2)
    setWindowState(Qt::WindowMaximized);
  else if (rPlacement.wsWindowState == 1)
    setWindowState(Qt::WindowMinimized);
}

void TfrmMain::SetSplash(TfrmSplash* pSplash) { FpSplash = pSplash; }

void TfrmMain::setVisible(bool lVisible) {
  if (lVisible && !FlShownOnce) {
    FlShownOnce = true;
    FormShow();
    QMainWindow::setVisible(lVisible);
    // The first load's progress dialog came and went before the window showed; once
    // the window is on screen the keyboard is taken back from it.
    QTimer::singleShot(0, this, [this] { TakeKeyboardBack(); });
    return;
  }
  QMainWindow::setVisible(lVisible);
}

void TfrmMain::InitializeStore() {
  // The result is not examined: the tree and the bar show every outcome.
  FrContext.Zelto().Initialize(objSettings().intMMCCacheSize(), FrContext.strDriveInUse());
}

void TfrmMain::FormShow() {
  WriteDebugLog("Initializing******************");
  SetStatusText(QStringLiteral("Initializing Zelto..."));
  objSettings().ReadSettingsFromRegistry(
      SettingsKey(), FrServices.fnPreselectedDrive ? FrServices.fnPreselectedDrive() : std::string());
  FrContext.strRunDrive = FrServices.strDriveOverride;
  InitializeStore();
  SetStatusText(QStringLiteral("Initializing Filingsystems..."));
  SetStatusText(QStringLiteral("Building catalogue..."));
  PopulateTreeInfo();
  UpdateTopbarInfo();
  SetStatusText(QString());
  FlMainWindowReady = true;
  emit MainWindowReady();
  FlUsageZoomed = false;
  ShowUpdateCheckAvailability();
  // Without a server there is nothing to ask: the start-up check says nothing.
  if (objSettings().lCheckForUpdates() && !objSettings().strUpdateServer().empty()) emit CheckForUpdatesAtStart();
}

void TfrmMain::ShowUpdateCheckAvailability() {
  const bool lServer = !objSettings().strUpdateServer().empty();
  mnuHelpCheckUpdates->setText(lServer ? QStringLiteral("Check for &Updates...")
                                       : QStringLiteral("Check for &Updates (no update server set)..."));
  mnuHelpCheckUpdates->setStatusTip(lServer ? QString()
                                            : QStringLiteral("No update server is set for ZeltoExplorer, so it "
                                                             "cannot ask whether a newer release exists."));
}

void TfrmMain::closeEvent(QCloseEvent* pEvent) {
  // The running operation holds the store and the tree; it ends first.
  if (FrContext.lOperationRunning()) {
    pEvent->ignore();
    return;
  }
  if (FlExiting) {
    setAcceptDrops(false);
    QMainWindow::closeEvent(pEvent);
    return;
  }
  TWindowPlacement rPlacement;
  const Qt::WindowStates state = windowState();
  rPlacement.wsWindowState = state.testFlag(Qt::WindowMaximized) ? 2 : (state.testFlag(Qt::WindowMinimized) ? 1 : 0);
  // A maximised or minimised window keeps the place it returns to.
  const QRect rect = rPlacement.wsWindowState == 0 ? geometry() : normalGeometry();
  rPlacement.intWindowLeft = rect.left();
  rPlacement.intWindowTop = rect.top();
  rPlacement.intWindowWidth = rect.width();
  rPlacement.intWindowHeight = rect.height();
  rPlacement.intSplitterLeft = treevwObjects->width();
  SavePositionAndSize(SettingsKey(), rPlacement);
  setAcceptDrops(false);
  QMainWindow::closeEvent(pEvent);
}

void TfrmMain::SetStatusText(const QString& strText) {
  lblStatus->setText(strText);
  if (lblStatus->isVisible()) lblStatus->repaint();
}

QString TfrmMain::StatusText() const { return lblStatus->text(); }

void TfrmMain::PopulateTreeInfo() { RebuildTreeAt(CurrentTreePath()); }

TfrmMain::TTreePath TfrmMain::CurrentTreePath() const {
  TTreePath aPath;
  for (QTreeWidgetItem* pNode = treevwObjects->currentItem(); pNode && pNode->parent();
       pNode = pNode->parent())
    aPath.insert(aPath.begin(), {pNode->text(0), pNode->parent()->indexOfChild(pNode)});
  return aPath;
}

void TfrmMain::RebuildTreeAt(const TTreePath& aPath) {
  treevwObjects->PopulateTreeInfo();
  if (FrContext.HasStore()) pnlDamage->ShowCard(FrContext.Zelto());
  // Down the path as far as it still leads; where a node went, the one that took its
  // place (or the last one of its group) is the nearest.
  QTreeWidgetItem* pNode = treevwObjects->RootNode();
  for (const auto& [strText, intIndex] : aPath) {
    if (!pNode || pNode->childCount() == 0) break;
    QTreeWidgetItem* pNext = nullptr;
    for (int i = 0; i < pNode->childCount() && !pNext; ++i)
      if (pNode->child(i)->text(0) == strText) pNext = pNode->child(i);
    if (!pNext) {
      pNode = pNode->child(std::min(intIndex, pNode->childCount() - 1));
      break;
    }
    pNode = pNext;
  }
  if (pNode && pNode != treevwObjects->RootNode()) {
    treevwObjects->setCurrentItem(pNode, 0, QItemSelectionModel::ClearAndSelect);
    treevwObjects->scrollToItem(pNode);
  }
  if (isVisible()) treevwObjects->setFocus(Qt::OtherFocusReason);
  TakeKeyboardBack();
}

void TfrmMain::TakeKeyboardBack() {
  if (!isVisible() || QApplication::activeModalWidget() || QApplication::activePopupWidget()) return;
  // A progress dialog that was shown and hidden at once can leave the keyboard with
  // a window that is gone, and without a window manager with no window at all.
  // (activateWindow would do nothing: Qt counts the window active while a dialog of
  // its own, even a hidden one, has the keyboard.)
  const QWindow* pFocusWindow = QGuiApplication::focusWindow();
  if ((!pFocusWindow || !pFocusWindow->isVisible()) && windowHandle()) windowHandle()->requestActivate();
  const QWidget* pFocus = focusWidget();
  if (!pFocus || !pFocus->isVisible() || !pFocus->isEnabled()) treevwObjects->setFocus(Qt::OtherFocusReason);
}

void TfrmMain::ShowCacheState() {
  if (!FrContext.HasStore()) return;
  const TRCacheIndicator rCache = CacheIndicatorState(FrContext.Zelto().lAnyBytesUnwritten());
  grpbxMMCInfo->ShowCacheState(rCache);
  actnReloadDrive->setEnabled(rCache.lReloadEnabled);
}

void TfrmMain::UpdateTopbarInfo() {
  if (!FrContext.HasStore()) return;
  const TZelto& rZelto = FrContext.Zelto();
  ShowCacheState();

  // A card that was not read, or is damaged, is never offered for formatting or restoring.
  actnFormatMMC->setEnabled(rZelto.lFormatAllowed());
  actnRestoreZelto->setEnabled(rZelto.lFormatAllowed());
  actnBackupZelto->setEnabled(rZelto.rGlobalHeader().intCatalogueEntries > 0);
  const TMyTreeNode* pDeletedGroup = treevwObjects->KindGroup(TObjectTree::kDeletedObjects);
  actnRemoveDeletedObjects->setEnabled(treevwObjects->HasAtLeastTwoNodes() && pDeletedGroup &&
                                       pDeletedGroup->childCount() > 0);

  const QSize size = grpbxMMCInfo->BarSize();
  grpbxMMCInfo->ShowBar(DrawUsageBar(UsageBarInput(rZelto, size.width(), size.height(), FlUsageZoomed),
                                     QLocale().decimalPoint().toStdString()));
}

void TfrmMain::UpdateObjectInfo(const TRZelto_CatalogueEntry* pCatEntry) {
  grpbxObjectInfo->UpdateObjectInfo(pCatEntry);
}

void TfrmMain::UpdateObjectDetails(const TRZelto_CatalogueEntry* pCatEntry, bool lLoadNow) {
  grpbxObjectInfo->UpdateObjectDetails(pCatEntry, lLoadNow);
}

void TfrmMain::ShowObject(const TRZelto_CatalogueEntry* pEntry) {
  UpdateObjectInfo(pEntry);
  UpdateObjectDetails(pEntry, objSettings().lAutoviewObjectDetails());
}

void TfrmMain::ShowCurrentNode() {
  if (TMyTreeNode* pCurrent = treevwObjects->CurrentNode()) {
    treevwObjectsChange(pCurrent);
    return;
  }
  // The focused node went with the objects: the pane no longer shows any of them.
  ShowObject(nullptr);
  UpdateTopbarInfo();
}

QAction& TfrmMain::CardAction(TCardAction action) {
  switch (action) {
    case TCardAction::AddObjects:
      return *actnAddObjects;
    case TCardAction::DeleteObjects:
      return *actnDeleteObjects;
    case TCardAction::RemoveDeletedObjects:
      return *actnRemoveDeletedObjects;
    case TCardAction::FormatMMC:
      return *actnFormatMMC;
    case TCardAction::BackupZelto:
      return *actnBackupZelto;
    case TCardAction::RestoreZelto:
      return *actnRestoreZelto;
  }
  return *actnAddObjects;
}

void TfrmMain::AddToObjectMenu(QAction* pAction) {
  // The commands' items stand ahead of the window's own (Refresh Tree).
  if (pAction)
    mnuPopup->insertAction(actnRefreshTree, pAction);
  else
    mnuPopup->insertSeparator(actnRefreshTree);
}

void TfrmMain::AddToToolsMenu(QAction* pAction) { mnuTools->addAction(pAction); }

void TfrmMain::OnObjectMenuShow(std::function<void()> fnHandler) {
  connect(mnuPopup, &QMenu::aboutToShow, this, [this, fnHandler = std::move(fnHandler)] { Guarded(fnHandler); });
}

void TfrmMain::treevwObjectsChange(TMyTreeNode* pNode) {
  if (!pNode || !FrContext.HasStore()) return;
  const PRZelto_CatalogueEntry pEntry = pNode->Data();
  const bool lAutoview = objSettings().lAutoviewObjectDetails();
  UpdateObjectInfo(pEntry);
  if (lAutoview) QApplication::setOverrideCursor(Qt::WaitCursor);
  UpdateObjectDetails(pEntry, lAutoview);
  UpdateTopbarInfo();
  if (lAutoview) QApplication::restoreOverrideCursor();
}

void TfrmMain::actnReloadDriveExecute() {
  const TTreePath aPath = CurrentTreePath();
  SetStatusText(QStringLiteral("Closing down MMC..."));
  // The nodes point into the store that goes now; they go first.
  treevwObjects->clear();
  UpdateObjectInfo(nullptr);
  FrContext.ReleaseStore();
  SetStatusText(QStringLiteral("Refreshing, please wait..."));
  FrContext.CreateStore();
  InitializeStore();
  RebuildTreeAt(aPath);
  UpdateTopbarInfo();
  SetStatusText(QString());
}

void TfrmMain::actnRefreshTreeExecute() {
  PopulateTreeInfo();
  UpdateTopbarInfo();
}

void TfrmMain::pnlCacheStatusClick() {
  if (!FrContext.HasStore() || !objZelto().lAnyBytesUnwritten()) return;
  TProgress& rProgress = FrContext.Progress();
  rProgress.Start("Flushing cache...", false, true);
  rProgress.UpdateProgress(100.0f, {});
  objZelto().FlushMMCDevice(true);
  UpdateTopbarInfo();
  rProgress.Finish();
}

void TfrmMain::imgMMCBlockUsageClick() {
  FlUsageZoomed = !FlUsageZoomed;
  UpdateTopbarInfo();
}

void TfrmMain::RunCommand(const std::function<void()>& fnHandler) {
  if (FrContext.lOperationRunning()) return;
  Guarded(fnHandler);
  TakeKeyboardBack();
}

void TfrmMain::Guarded(const std::function<void()>& fnHandler) {
  try {
    fnHandler();
  } catch (const std::bad_alloc&) {
    FrContext.Messages().Error("There is not enough memory to finish the command.");
  } catch (const std::exception& e) {
    FrContext.Messages().Error(e.what());
  } catch (...) {
    FrContext.Messages().Error("The command failed with an unexpected error.");
  }
}

bool TfrmMain::eventFilter(QObject* pWatched, QEvent* pEvent) {
  if (pWatched == mnuTools && (pEvent->type() == QEvent::ActionAdded || pEvent->type() == QEvent::ActionRemoved)) {
    // The event may come before the list changes: count what stays.
    const QAction* pGoing =
        pEvent->type() == QEvent::ActionRemoved ? static_cast<QActionEvent*>(pEvent)->action() : nullptr;
    bool lAny = pEvent->type() == QEvent::ActionAdded;
    for (const QAction* pAction : mnuTools->actions()) lAny = lAny || pAction != pGoing;
    mnuTools->menuAction()->setVisible(lAny);
  }
  return QMainWindow::eventFilter(pWatched, pEvent);
}
