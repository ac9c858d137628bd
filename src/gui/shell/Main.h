#pragma once
// frmMain, the main window and the spine of the program: it owns the settings,
// the card store and the icons for the whole run, loads the card when first shown,
// reloads it on request and writes back what is unwritten when it goes. The tree,
// the usage bar and the details pane live inside it.
//
// Commands on objects and on the whole card reach the window only as their
// TObjectCommandHost: the services, the tree's nodes, the menus and the refresh.
// The widgets and actions stay private; tests find them by their object names
// (treevwObjects, grpbxObjectInfo, mnuPopup, actnDeleteObjects, ...).

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/card/BlockDevice.h"
#include "core/settings/CandidateDrives.h"
#include "core/settings/SettingsKey.h"
#include "gui/commands/ObjectCommandHost.h"
#include "gui/shell/ExplorerContext.h"

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class TfrmCheckUpdates;
class TfrmSplash;
class TMyTreeNode;
class TObjectDetails;
class TObjectTree;
class TUsageBarPanel;
class TDamageBanner;

// What the window is given from outside, so that tests can hand it fakes.
struct TRMainWindowServices {
  TUserMessages* pMessages = nullptr;    // message boxes; required
  TSettingsKey* pSettingsKey = nullptr;  // the per-user settings key; required
  TBlockDeviceFactory fnDeviceFactory = OpenPlatformBlockDevice;
  // The default of a missing "MMCDrive": the preselected candidate drive.
  std::function<std::string()> fnPreselectedDrive;
  // The candidate card drives the settings dialog offers (found once, at start-up).
  std::function<TRCandidateDrives()> fnCandidateDrives;
  QString strExeFolder;  // the folder that holds imgs/
  // A device or card image to open in this run instead of the configured drive;
  // the stored setting stays as it is.
  std::string strDriveOverride;
  // "E&xit": ends the message loop (QCoreApplication::quit unless replaced).
  std::function<void()> fnExit;
};

class TfrmMain final : public QMainWindow, private TObjectCommandHost {
  Q_OBJECT

 public:
  explicit TfrmMain(TRMainWindowServices rServices, QWidget* pParent = nullptr);
  // Releases the card store, which writes back unwritten changes without asking.
  ~TfrmMain() override;

  // frmWait is created after the main window.
  void SetProgress(TProgress* pProgress) { FrContext.SetProgress(pProgress); }
  void SetSplash(TfrmSplash* pSplash);

  TExplorerContext& Context() override { return FrContext; }
  TZeltoExplorerSettings& objSettings() { return FrContext.objSettings; }
  TZelto& objZelto() { return FrContext.Zelto(); }
  TSettingsKey& SettingsKey() { return *FrServices.pSettingsKey; }

  // The steps of the first showing; run once, before the window becomes visible.
  void FormShow();
  bool lMainWindowReady() const { return FlMainWindowReady; }
  bool lUsageZoomed() const { return FlUsageZoomed; }

  // Builds the tree anew; the node that was current (or the nearest one left, when
  // it went) is current again and the tree has the keyboard.
  void PopulateTreeInfo();
  // Redraws the cache indicator and the usage bar and sets the availability of the
  // actions that depend on the card.
  void UpdateTopbarInfo();
  void UpdateObjectInfo(const TRZelto_CatalogueEntry* pCatEntry);
  void UpdateObjectDetails(const TRZelto_CatalogueEntry* pCatEntry, bool lLoadNow);

  void actnReloadDriveExecute();
  void actnRefreshTreeExecute();
  void pnlCacheStatusClick();
  void imgMMCBlockUsageClick();
  void treevwObjectsChange(TMyTreeNode* pNode);

  // Showing the window the first time runs FormShow before it becomes visible.
  void setVisible(bool lVisible) override;

  QString StatusText() const;
  // Runs a command handler; an error that escapes it is shown in an error box and
  // the program runs on.
  void Guarded(const std::function<void()>& fnHandler);
  // The cache indicator and "Reload MMC" from the store's unwritten state.
  void ShowCacheState();

 signals:
  // The first card load is done; the splash window may close.
  void MainWindowReady();
  // The setting asks for the update check at start-up; a handler shows it modally.
  // Emitted after the first card load when "CheckForUpdates" is on; the window
  // then opens the update check once the event loop runs, after its first paint.
  void CheckForUpdatesAtStart();

 protected:
  void closeEvent(QCloseEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

 private:
  void CreateActionsAndMenus();
  void CreateLayout();
  void RestorePlacement();
  void SetStatusText(const QString& strText);
  void InitializeStore();
  void AddSettingsAndUpdateMenus();
  void ShowSettings();
  void ShowUpdateCheck(bool lAtStart);
  // Where the current node is: the texts and positions of the nodes from the root's
  // child down to it (empty for the root).
  using TTreePath = std::vector<std::pair<QString, int>>;
  TTreePath CurrentTreePath() const;
  void RebuildTreeAt(const TTreePath& aPath);
  // The keyboard returns to the window, and to the tree when no control of the
  // window has it, once nothing modal stands in front.
  void TakeKeyboardBack();
  // Whether the update check has a server to ask: without one the start-up check is
  // left out and the menu item says why.
  void ShowUpdateCheckAvailability();

  // TObjectCommandHost
  QWidget& DialogParent() override { return *this; }
  TObjectTree& ObjectTree() override { return *treevwObjects; }
  void RebuildTree() override { PopulateTreeInfo(); }
  void ReloadCard() override { actnReloadDriveExecute(); }
  void ShowCardState() override { UpdateTopbarInfo(); }
  void ShowObject(const TRZelto_CatalogueEntry* pEntry) override;
  void ShowCurrentNode() override;
  QAction& CardAction(TCardAction action) override;
  void AddToObjectMenu(QAction* pAction) override;
  void AddToToolsMenu(QAction* pAction) override;
  void OnObjectMenuShow(std::function<void()> fnHandler) override;
  void RunCommand(const std::function<void()>& fnHandler) override;

  TRMainWindowServices FrServices;
  TExplorerContext FrContext;
  QPointer<TfrmSplash> FpSplash;
  bool FlShownOnce = false;
  bool FlMainWindowReady = false;
  bool FlUsageZoomed = false;
  bool FlExiting = false;  // "Exit" ends the program: no placement is saved

  TObjectTree* treevwObjects;
  TObjectDetails* grpbxObjectInfo;
  TUsageBarPanel* grpbxMMCInfo;
  TDamageBanner* pnlDamage;  // what is wrong with a damaged card, above the tree
  QSplitter* splttrMain;
  QLabel* lblStatus;

  QMenu* mnuFile;
  QMenu* mnuTools;
  QMenu* mnuHelp;
  QMenu* mnuPopup;  // the object menu of the tree

  QAction* actnReloadDrive;
  QAction* actnRefreshTree;
  QAction* actnAddObjects;
  QAction* actnDeleteObjects;
  QAction* actnRemoveDeletedObjects;
  QAction* actnFormatMMC;
  QAction* actnBackupZelto;
  QAction* actnRestoreZelto;
  QAction* actnWriteCache;  // File, "Write changes to card" (Ctrl+S): the CACHE click from the keyboard
  QAction* mnuFileExit;
  QAction* mnuHelpAbout;
  QAction* mnuToolsSettings;
  QAction* mnuHelpCheckUpdates;
  TfrmCheckUpdates* frmCheckUpdates = nullptr;  // made when first shown
};
