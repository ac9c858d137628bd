#pragma once
// The commands on the files inside a disc or tape, from the file table of the details
// pane: save with .inf files, list BASIC, delete, rename, lock and unlock; and, in the
// menus, "New disc..." and "Find in discs..." across the whole card. Each runs through
// the host, so none starts while an operation runs, and every change rewrites the
// object through the core and shows it at once.

#include <QObject>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/files/FileIndex.h"
#include "gui/commands/FileDialogs.h"
#include "gui/commands/ObjectCommandHost.h"

class QAction;
class QMimeData;
class QTemporaryDir;
class QTableWidget;
class QTableWidgetItem;
class TObjectDetails;

class TFileCommands final : public QObject {
  Q_OBJECT

 public:
  TFileCommands(TObjectCommandHost& rHost, std::function<TFileDialogs&()> fnDialogs);
  ~TFileCommands() override;

  void actnSaveFilesExecute();
  void actnListBasicExecute();
  void actnDeleteFilesExecute();
  void actnLockFilesExecute(bool lLocked);
  // The name cell of a row was edited: the file is renamed, or the old name shown again.
  void RenameEdited(QTableWidgetItem* pItem);
  // Enter on a file: its listing when it is a BASIC program, else Save.
  void OpenFile();
  void actnNewDiscExecute();
  // A new tape object made of PC files the user chooses, named and addressed by their
  // .inf files.
  void actnNewTapeExecute();
  void actnFindFilesExecute();
  // Shows the object of a found file, on its side, with the file selected.
  void ShowFoundFile(const zelto::TRFoundFile& rFound);
  // The selected files dragged out of the table: each written with its .inf into a
  // private folder that lives until the next drag or the program's end, offered as
  // file URLs. Null (no drag) while an operation runs or after a failed read.
  std::unique_ptr<QMimeData> MakeDragMimeData();
  // PC files dropped on the table go into the disc side or tape it shows, named and
  // addressed by their .inf files; a same-named file is replaced only after a question.
  void DropFiles(const QStringList& aPaths);
  // True while the table shows the files of a disc side or tape and no operation runs.
  bool lFileDropAllowed();

  QAction* actnSaveFiles;
  QAction* actnListBasic;
  QAction* actnDeleteFiles;
  QAction* actnRenameFile;
  QAction* actnLockFiles;
  QAction* actnUnlockFiles;
  QAction* actnNewDisc;
  QAction* actnNewTape;
  QAction* actnFindFiles;

 private:
  TObjectDetails& Details();
  QTableWidget& Table();
  PRZelto_CatalogueEntry FilesEntry();
  void AfterChange(PRZelto_CatalogueEntry pEntry);
  // The bytes of the first selected file; nothing (after a message if it failed) otherwise.
  std::optional<std::vector<std::uint8_t>> ReadFirstSelected();

  // Writes the file under a passing name that takes the final one once it is whole;
  // never onto the card or through a link.
  // Shows the new object selected in the tree.
  void ShowNewObject(PRZelto_CatalogueEntry pEntry);
  void PutDroppedFiles(const QStringList& aPaths);
  bool WritePCFile(const QString& strPath, const std::vector<std::uint8_t>& aBytes, bool lReplace);

  TObjectCommandHost& FrHost;
  std::function<TFileDialogs&()> FfnDialogs;
  zelto::TFileIndex FrIndex;
  std::unique_ptr<QTemporaryDir> FpDragFolder;
};
