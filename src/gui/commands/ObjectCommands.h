#pragma once
// The commands of the object menu and the Tools menu: saving objects to PC files,
// deleting them (into "Deleted objects" or for good), removing deleted objects,
// formatting the card, squashing and expanding DFS images, and the backup. It adds
// its actions to the host's menus and shows every change at once in the tree, the
// usage bar, the cache indicator and the details pane, through the host alone.

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "core/add/ImportObjects.h"
#include "core/add/RawCatalogueEntry.h"
#include "core/commands/SquashExpand.h"
#include "gui/commands/FileDialogs.h"
#include "gui/commands/ObjectCommandHost.h"

class QAction;
class QMimeData;
class QTemporaryDir;
class TFileCommands;
class TMyTreeNode;
struct TRObjectMenuState;

class TObjectCommands final : public QObject {
  Q_OBJECT

 public:
  explicit TObjectCommands(TObjectCommandHost& rHost);
  ~TObjectCommands() override;

  // Replaces the file dialogs (tests answer them without a window); none restores
  // the platform's dialogs.
  void SetFileDialogs(TFileDialogs* pDialogs);
  // The local time the backup is stamped with.
  void SetClock(std::function<QDateTime()> fnNow) { FfnNow = std::move(fnNow); }

  void mnuPopupPopup();
  void mnuPopupSaveObjectClick();
  void actnDeleteObjectsExecute();
  void DeleteNodeObjects(TMyTreeNode* pNode);
  void actnRemoveDeletedObjectsExecute();
  void actnFormatMMCExecute();
  void actnSquashDiscExecute();
  void actnExpandDiscExecute();
  void actnBackupZeltoExecute();
  void actnAddObjectsExecute();
  void actnRestoreZeltoExecute();
  // Files and folders dropped on the window, added through the add dialog.
  void DropFiles(const QStringList& aPaths);
  // Whether a drop of files may start now: no operation and no adding is running.
  bool lDropAllowed() const;
  void mnuPopupOpenInEmulatorClick();
  // What a drag of these nodes out of the tree carries: the objects Save would write,
  // as files in a private folder that stays until the next drag or the end, offered
  // as file URLs. None, with the reason shown, when a read failed or was cancelled,
  // or when the card is being changed.
  std::unique_ptr<QMimeData> MakeDragMimeData(const std::vector<TMyTreeNode*>& aNodes);

  QAction* actnSquashDisc;
  QAction* actnExpandDisc;
  QAction* mnuPopupSaveObject;
  QAction* mnuPopupRemoveDeletedObjects;  // the object menu's items of the Tools commands
  QAction* mnuPopupFormatMMC;
  QAction* mnuPopupOpenInEmulator;

 private:
  void CreateActions();
  void AddToMenus();
  void ApplyMenuState(const TRObjectMenuState& rState);
  void ConvertSelectedDiscs(TDiscConversion conversion);
  // The add dialog on the list; the import's result when it closed with OK.
  std::optional<zelto::TImportResult> ShowAddDialog(TAddList& aAddList);
  void AddDroppedFiles(const QStringList& aPaths);
  // After the add dialog: the tree and the card state anew, and then, when the import
  // was cancelled, what it wrote.
  void ShowAddOutcome(const std::optional<zelto::TImportResult>& rResult, const TAddList& aAddList);
  void InstallFileDrops();
  void InstallDragOut();
  TFileDialogs& FileDialogs() { return FpDialogs ? *FpDialogs : *FpQtDialogs; }

  TObjectCommandHost& FrHost;
  std::unique_ptr<TQtFileDialogs> FpQtDialogs;
  TFileDialogs* FpDialogs = nullptr;
  std::function<QDateTime()> FfnNow;
  // The entries still in the catalogue while a delete runs (found without a search).
  std::unordered_set<PRZelto_CatalogueEntry> FaLiveEntries;
  std::unique_ptr<QTemporaryDir> FpDragFolder;  // the files of the last drag out
  TFileCommands* FpFileCommands = nullptr;      // the files inside discs and tapes (a child)
  bool FlAdding = false;                        // the add dialog is open: a second drop would open another
};
