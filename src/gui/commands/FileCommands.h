#pragma once
// The commands on the files inside a disc or tape, from the file table of the details
// pane: save with .inf files, list BASIC, delete, rename, lock and unlock; and, in the
// menus, "New disc..." and "Find in discs..." across the whole card. Each runs through
// the host, so none starts while an operation runs, and every change rewrites the
// object through the core and shows it at once.

#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/files/FileIndex.h"
#include "gui/commands/FileDialogs.h"
#include "gui/commands/ObjectCommandHost.h"

class QAction;
class QTableWidget;
class QTableWidgetItem;
class TObjectDetails;

class TFileCommands final : public QObject {
  Q_OBJECT

 public:
  TFileCommands(TObjectCommandHost& rHost, std::function<TFileDialogs&()> fnDialogs);

  void actnSaveFilesExecute();
  void actnListBasicExecute();
  void actnDeleteFilesExecute();
  void actnLockFilesExecute(bool lLocked);
  // The name cell of a row was edited: the file is renamed, or the old name shown again.
  void RenameEdited(QTableWidgetItem* pItem);
  // Enter on a file: its listing when it is a BASIC program, else Save.
  void OpenFile();
  void actnNewDiscExecute();
  void actnFindFilesExecute();
  // Shows the object of a found file, on its side, with the file selected.
  void ShowFoundFile(const zelto::TRFoundFile& rFound);

  QAction* actnSaveFiles;
  QAction* actnListBasic;
  QAction* actnDeleteFiles;
  QAction* actnRenameFile;
  QAction* actnLockFiles;
  QAction* actnUnlockFiles;
  QAction* actnNewDisc;
  QAction* actnFindFiles;

 private:
  TObjectDetails& Details();
  QTableWidget& Table();
  PRZelto_CatalogueEntry FilesEntry();
  void AfterChange(PRZelto_CatalogueEntry pEntry);
  // The bytes of the first selected file; nothing (after a message if it failed) otherwise.
  std::optional<std::vector<std::uint8_t>> ReadFirstSelected();

  TObjectCommandHost& FrHost;
  std::function<TFileDialogs&()> FfnDialogs;
  zelto::TFileIndex FrIndex;
};
