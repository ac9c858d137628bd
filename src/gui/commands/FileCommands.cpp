/*
 * Works on the single files inside the disc or tape object that the details pane shows: saves,
 * lists, deletes, renames and locks them, and lets them be dragged out or dropped in. It also
 * makes new discs and tapes and finds files by name. Actions, key presses and drops reach the
 * methods through the host's RunOnTrigger or RunCommand. A command on the table's files first asks
 * the pane for the entry, side and selected names, then hands them to a short-lived TObjectFiles;
 * after a successful change AfterChange brings the pane up to date. Between commands the class
 * keeps the search index and the folder of the last drag.
 */
#include "gui/commands/FileCommands.h"

#include <QAction>
#include <QComboBox>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/common/HexText.h"
#include "core/files/FilesFromPC.h"
#include "core/files/ObjectFiles.h"
#include "core/formats/BBCBasic.h"
#include "core/formats/InfFile.h"
#include "core/pcfiles/OutputFile.h"
#include "core/view/CatalogueText.h"
#include "gui/commands/DragObjects.h"
#include "gui/add/DroppedFiles.h"
#include "gui/shell/CoreText.h"
#include "gui/view/FileTable.h"
#include "gui/view/ObjectDetails.h"
#include "gui/view/ObjectTree.h"

namespace {

// The parent owns the action. The object name is what findChild looks for, so it is separate from
// the caption the user reads.
QAction* NewAction(QObject* pParent, const char* strName, const char* strCaption) {
  auto* pAction = new QAction(QString::fromLatin1(strCaption), pParent);
  pAction->setObjectName(QString::fromLatin1(strName));
  return pAction;
}

// Names go to the core as single bytes, so a character outside Latin-1 is lost here.
std::string Latin1(const QString& str) { return str.toLatin1().toStdString(); }

// The PC name of a file inside an object: a disc's "$.NAME" as NAME; characters a file
// name cannot hold as "_".
QString PCName(const std::string& strFile) {
  // "$.MENU" gives "MENU", while "A.PROG" keeps its prefix. A bare "$." is not longer than two
  // characters and stays whole, so the cut never leaves an empty name.
  std::string str = strFile.size() > 2 && strFile.rfind("$.", 0) == 0 ? strFile.substr(2) : strFile;
  for (char& c : str)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32 || std::string("<>:\"|?*").find(c) != std::string::npos)
      c = '_';
  // An empty name or one of dots only has no character to find: "$..." is cut to ".." above, which
  // as a path would mean the parent folder, and becomes "_".
  if (str.find_first_not_of('.') == std::string::npos) str = "_";
  return FromLatin1(str);
}

// Enter on the table opens the file (while a name is edited, keys go to the editor);
// the table's own keys (F2, arrows) stay.
class TEnterFilter final : public QObject {
 public:
  // The callback is run straight from the event filter, so whoever installs it must wrap longer
  // work in RunCommand.
  TEnterFilter(QObject* pParent, std::function<void()> fnEnter) : QObject(pParent), FfnEnter(std::move(fnEnter)) {}
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override {
    if (pEvent->type() == QEvent::KeyPress) {
      const int intKey = static_cast<QKeyEvent*>(pEvent)->key();
      // Key_Return is the main key and Key_Enter the one on the number pad. Returning true keeps
      // the key from the table's own handling.
      if ((intKey == Qt::Key_Return || intKey == Qt::Key_Enter)) {
        FfnEnter();
        return true;
      }
    }
    return QObject::eventFilter(pWatched, pEvent);
  }

 private:
  std::function<void()> FfnEnter;
};

// Below this many bytes a drop is put before a progress window could be seen.
constexpr qint64 kProgressFromBytes = 1024 * 1024;

// PC files dragged from the file manager onto the table go into its disc or tape;
// anything else goes on to the window, which adds objects.
class TFileTableDropFilter final : public QObject {
 public:
  // The commands object is the parent, so the filter never outlives the reference it holds.
  TFileTableDropFilter(TFileCommands& rCommands, const QWidget* pTable)
      : QObject(&rCommands), FrCommands(rCommands), FpTable(pTable) {}

 protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override {
    QDropEvent* pDrop = DragOrDrop(pEvent);
    if (!pDrop) return QObject::eventFilter(pWatched, pEvent);
    // Rows dragged out of the table are the files it holds already.
    if (pDrop->source() == FpTable) {
      pDrop->ignore();
      return true;
    }
    TFileCommands* pCommands = &FrCommands;
    if (!TakeFileDrop(
            *pDrop, pCommands, [pCommands] { return pCommands->lFileDropAllowed(); },
            [pCommands](const QStringList& aPaths) { pCommands->DropFiles(aPaths); }))
      pDrop->ignore();
    // True for a refused drop too: the table's own drop handling must not see it. The ignored
    // event is what makes Qt offer the drag to the parent widgets.
    return true;
  }

 private:
  TFileCommands& FrCommands;
  const QWidget* FpTable;
};

// OK and Cancel below the form's rows; true when the user chose OK.
bool RunForm(QDialog& rDialog, QFormLayout* pForm) {
  // The buttons become the last row at the moment of this call, so a caller adds its own rows
  // first. Cancel, Esc and closing the dialog all give false.
  auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &rDialog);
  QObject::connect(pButtons, &QDialogButtonBox::accepted, &rDialog, &QDialog::accept);
  QObject::connect(pButtons, &QDialogButtonBox::rejected, &rDialog, &QDialog::reject);
  pForm->addRow(pButtons);
  return rDialog.exec() == QDialog::Accepted;
}

}  // namespace

// Destroying the held QTemporaryDir removes the last drag's files from the disk. It is defined
// here because deleting that object needs its complete type, which this file includes.
TFileCommands::~TFileCommands() = default;

// The window must already hold its details pane and file table when this runs: Table() is
// dereferenced at once. The window is also the QObject parent and so deletes this object.
TFileCommands::TFileCommands(TObjectCommandHost& rHost, std::function<TFileDialogs&()> fnDialogs)
    : QObject(&rHost.DialogParent()), FrHost(rHost), FfnDialogs(std::move(fnDialogs)) {
  QWidget* pOwner = &FrHost.DialogParent();
  QTableWidget& rTable = Table();
  actnSaveFiles = NewAction(&rTable, "actnSaveFiles", "Save file(s)...");
  actnListBasic = NewAction(&rTable, "actnListBasic", "List BASIC");
  actnDeleteFiles = NewAction(&rTable, "actnDeleteFiles", "Delete");
  actnDeleteFiles->setShortcut(QKeySequence::Delete);
  // Limited to the table's own focus, so that Delete pressed elsewhere in the window does not
  // delete files.
  actnDeleteFiles->setShortcutContext(Qt::WidgetShortcut);
  actnRenameFile = NewAction(&rTable, "actnRenameFile", "Rename");
  actnRenameFile->setShortcut(Qt::Key_F2);
  actnRenameFile->setShortcutContext(Qt::WidgetShortcut);
  actnLockFiles = NewAction(&rTable, "actnLockFiles", "Lock");
  actnUnlockFiles = NewAction(&rTable, "actnUnlockFiles", "Unlock");
  // Adding the actions to the table makes their shortcuts work there and also fills its context
  // menu, in this order, through the ActionsContextMenu policy below.
  for (QAction* p : {actnSaveFiles, actnListBasic, actnDeleteFiles, actnRenameFile, actnLockFiles, actnUnlockFiles})
    rTable.addAction(p);
  rTable.setContextMenuPolicy(Qt::ActionsContextMenu);
  FrHost.RunOnTrigger(actnSaveFiles, [this] { actnSaveFilesExecute(); });
  FrHost.RunOnTrigger(actnListBasic, [this] { actnListBasicExecute(); });
  FrHost.RunOnTrigger(actnDeleteFiles, [this] { actnDeleteFilesExecute(); });
  // This only opens the editor on the name cell of the current row. The rename itself follows when
  // the edit ends and itemChanged calls RenameEdited.
  FrHost.RunOnTrigger(actnRenameFile, [this] {
    QTableWidget& r = Table();
    if (r.currentRow() >= 0) r.editItem(r.item(r.currentRow(), 0));
  });
  FrHost.RunOnTrigger(actnLockFiles, [this] { actnLockFilesExecute(true); });
  FrHost.RunOnTrigger(actnUnlockFiles, [this] { actnLockFilesExecute(false); });
  rTable.installEventFilter(new TEnterFilter(this, [this] { FrHost.RunCommand([this] { OpenFile(); }); }));
  // Only a TFileTable can ask for drag data; with a plain QTableWidget the rest still works but
  // nothing can be dragged out.
  if (auto* pFileTable = qobject_cast<TFileTable*>(&rTable))
    pFileTable->SetDragDataMaker([this] { return MakeDragMimeData(); });
  // In an item view the mouse and drop events arrive at the viewport, not at the table, so the
  // filter has to sit there.
  rTable.viewport()->setAcceptDrops(true);
  rTable.viewport()->installEventFilter(new TFileTableDropFilter(*this, &rTable));
  // The signal comes for any changed cell, whether the user or the program changed it;
  // RenameEdited picks out the real renames.
  connect(&rTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* pItem) {
    FrHost.RunCommand([this, pItem] { RenameEdited(pItem); });
  });

  // These three do not depend on the table or its selection, so they belong to the window. Ctrl+F
  // takes effect once the action has been added to a widget.
  actnNewDisc = NewAction(pOwner, "actnNewDisc", "New disc...");
  actnNewTape = NewAction(pOwner, "actnNewTape", "New tape from files...");
  actnFindFiles = NewAction(pOwner, "actnFindFiles", "Find in discs...");
  actnFindFiles->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  FrHost.RunOnTrigger(actnNewDisc, [this] { actnNewDiscExecute(); });
  FrHost.RunOnTrigger(actnNewTape, [this] { actnNewTapeExecute(); });
  FrHost.RunOnTrigger(actnFindFiles, [this] { actnFindFilesExecute(); });
}

// The pane is looked up by its object name on each call and dereferenced unchecked: renaming that
// widget, or calling this before it exists, would crash.
TObjectDetails& TFileCommands::Details() {
  return *FrHost.DialogParent().findChild<TObjectDetails*>(QStringLiteral("grpbxObjectInfo"));
}

// As with Details(), the object name ties this to the window's layout and a missing widget is not
// caught.
QTableWidget& TFileCommands::Table() {
  return *FrHost.DialogParent().findChild<QTableWidget*>(QStringLiteral("strnggrdObjectFiles"));
}

// Turns the pane's read-only pointer into the catalogue's own, which the changing calls need. Only
// addresses are compared, so an entry that has left the catalogue is never read through; the
// result is then null, as it is when the pane shows none. Callers must test for null.
PRZelto_CatalogueEntry TFileCommands::FilesEntry() {
  // The pane holds the entry as it was shown; it is the store's own record.
  const TRZelto_CatalogueEntry* p = Details().FilesEntry();
  for (const PRZelto_CatalogueEntry pEntry : FrHost.Context().Zelto().aCatalogue())
    if (pEntry == p) return pEntry;
  return nullptr;
}

// For use after a change that succeeded. The object stays the same, so its file list is read again
// but the tree is not rebuilt.
void TFileCommands::AfterChange(PRZelto_CatalogueEntry pEntry) {
  FrHost.ShowCardState();
  Details().ReloadFiles(pEntry);
}

// Reads the files one by one and writes each with its .inf text. The first failed read or write
// ends the command, and files written before it stay in the folder.
void TFileCommands::actnSaveFilesExecute() {
  const PRZelto_CatalogueEntry pEntry = FilesEntry();
  const QStringList aNames = Details().SelectedFileNames();
  if (!pEntry || aNames.isEmpty()) return;
  TRFileDialogSetup rSetup;
  rSetup.strTitle = QStringLiteral("Save file(s) with their .inf files into...");
  const QString strFolder = FfnDialogs().FolderName(rSetup);
  // An empty folder name means the dialog was cancelled.
  if (strFolder.isEmpty()) return;
  TUserMessages& rMessages = FrHost.Context().Messages();
  zelto::TObjectFiles objFiles(FrHost.Context().Zelto(), rMessages);
  const std::string strSide = Details().strFilesSide();
  for (const QString& strName : aNames) {
    zelto::TRObjectFile rInfo;
    const auto aData = objFiles.Read(*pEntry, strSide, Latin1(strName), &rInfo);
    if (!aData) return;
    const std::string strInf = zelto::InfText(rInfo.strName, rInfo.intLoad, rInfo.intExec, rInfo.lLocked, *aData);
    const QString strPath = QDir(strFolder).filePath(PCName(rInfo.strName));
    // The data and the .inf file are asked about separately: answering No skips just that one, so
    // an old "MENU" may stay while "MENU.inf" is replaced. Two names that PCName makes equal, such
    // as "A?B" and "A*B", meet here as well, and the second asks before it replaces the first.
    for (const auto& [strFile, aBytes] : {std::pair{strPath, *aData},
                                          std::pair{strPath + QStringLiteral(".inf"), std::vector<std::uint8_t>(strInf.begin(), strInf.end())}}) {
      if (QFileInfo::exists(strFile) &&
          rMessages.AskCarefully("The file '" + strFile.toStdString() + "' exists already.\n\nDo you want to replace it?") !=
              TMsgAnswer::Yes)
        continue;
      // Replacing is allowed at this point because the file either did not exist or the user has
      // just agreed.
      if (!WritePCFile(strFile, aBytes, true)) return;
    }
  }
  FrHost.ShowCardState();
}

// Reads the first selected file only, however many are selected. Nothing comes back when no entry
// is shown, no row is selected or the read fails.
std::optional<std::vector<std::uint8_t>> TFileCommands::ReadFirstSelected() {
  const PRZelto_CatalogueEntry pEntry = FilesEntry();
  const QStringList aNames = Details().SelectedFileNames();
  if (!pEntry || aNames.isEmpty()) return std::nullopt;
  zelto::TObjectFiles objFiles(FrHost.Context().Zelto(), FrHost.Context().Messages());
  return objFiles.Read(*pEntry, Details().strFilesSide(), Latin1(aNames.front()));
}

void TFileCommands::actnListBasicExecute() {
  const auto aData = ReadFirstSelected();
  if (!aData) return;
  // front() below relies on ReadFirstSelected having succeeded, which it does only with at least
  // one name selected.
  const QStringList aNames = Details().SelectedFileNames();
  TUserMessages& rMessages = FrHost.Context().Messages();
  if (!zelto::IsBBCBasic(*aData)) {
    rMessages.Error("The file '" + Latin1(aNames.front()) + "' is no BBC BASIC program.");
    return;
  }
  // The window is not modal and outlives this method, hence the heap and WA_DeleteOnClose. Its
  // text is a copy, so later changes to the card do not touch an open listing.
  auto* pDialog = new QDialog(&FrHost.DialogParent());
  pDialog->setObjectName(QStringLiteral("frmBasicListing"));
  pDialog->setAttribute(Qt::WA_DeleteOnClose);
  pDialog->setWindowTitle(aNames.front() + QStringLiteral(" - BASIC listing"));
  auto* pText = new QPlainTextEdit(pDialog);
  pText->setObjectName(QStringLiteral("memoBasicListing"));
  pText->setReadOnly(true);
  pText->setLineWrapMode(QPlainTextEdit::NoWrap);
  pText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  QStringList aLines;
  for (const std::string& strLine : zelto::ListBBCBasic(*aData)) aLines.append(FromLatin1(strLine));
  pText->setPlainText(aLines.join(QLatin1Char('\n')));
  auto* pLayout = new QVBoxLayout(pDialog);
  pLayout->addWidget(pText);
  pDialog->resize(640, 480);
  pDialog->show();
}

// One question covers the whole selection, and the names go to the core in one call, so the pane
// is reloaded once and not per file.
void TFileCommands::actnDeleteFilesExecute() {
  const PRZelto_CatalogueEntry pEntry = FilesEntry();
  const QStringList aNames = Details().SelectedFileNames();
  if (!pEntry || aNames.isEmpty()) return;
  TUserMessages& rMessages = FrHost.Context().Messages();
  const std::string strWhere = zelto::WhereText(*pEntry, Details().strFilesSide());
  const std::string strQuestion =
      aNames.size() == 1 ? "The file '" + Latin1(aNames.front()) + "' will be deleted from " + strWhere + ".\n\nDo you want to delete it?"
                         : std::to_string(aNames.size()) + " files will be deleted from " + strWhere + ".\n\nDo you want to delete them?";
  if (rMessages.AskCarefully(strQuestion) != TMsgAnswer::Yes) return;
  std::vector<std::string> aFiles;
  for (const QString& str : aNames) aFiles.push_back(Latin1(str));
  zelto::TObjectFiles objFiles(FrHost.Context().Zelto(), rMessages);
  if (objFiles.Delete(pEntry, Details().strFilesSide(), aFiles)) AfterChange(pEntry);
}

// Serves both Lock and Unlock. The selected files are all set to the given state, whatever each
// one had before.
void TFileCommands::actnLockFilesExecute(bool lLocked) {
  const PRZelto_CatalogueEntry pEntry = FilesEntry();
  const QStringList aNames = Details().SelectedFileNames();
  if (!pEntry || aNames.isEmpty()) return;
  std::vector<std::string> aFiles;
  for (const QString& str : aNames) aFiles.push_back(Latin1(str));
  zelto::TObjectFiles objFiles(FrHost.Context().Zelto(), FrHost.Context().Messages());
  if (objFiles.SetLocked(pEntry, Details().strFilesSide(), aFiles, lLocked)) AfterChange(pEntry);
}

// Column 0 holds the file name and its UserRole data the name as it was before the edit. An
// unchanged text ends here, so leaving the editor without typing writes nothing.
void TFileCommands::RenameEdited(QTableWidgetItem* pItem) {
  if (!pItem || pItem->column() != 0) return;
  const QString strOld = pItem->data(Qt::UserRole).toString();
  const QString strNew = pItem->text();
  const PRZelto_CatalogueEntry pEntry = FilesEntry();
  if (!pEntry || strNew == strOld) return;
  zelto::TObjectFiles objFiles(FrHost.Context().Zelto(), FrHost.Context().Messages());
  if (objFiles.Rename(pEntry, Details().strFilesSide(), Latin1(strOld), Latin1(strNew))) {
    AfterChange(pEntry);
    return;
  }
  // Puts the old name back after a failed rename. Without the blocker setText would send
  // itemChanged and start this command again.
  const QSignalBlocker block(&Table());
  pItem->setText(strOld);
}

void TFileCommands::OpenFile() {
  const auto aData = ReadFirstSelected();
  if (!aData) return;
  // Only a single selected BASIC program is listed. With two files selected both go to Save, even
  // if the first is BASIC.
  if (Details().SelectedFileNames().size() == 1 && zelto::IsBBCBasic(*aData))
    actnListBasicExecute();
  else
    actnSaveFilesExecute();
}

void TFileCommands::actnNewDiscExecute() {
  TZelto& rZelto = FrHost.Context().Zelto();
  // Asked before the form, so that nobody fills it in for a card that cannot be written.
  if (!rZelto.CheckWritable()) return;
  QDialog dialog(&FrHost.DialogParent());
  dialog.setObjectName(QStringLiteral("frmNewDisc"));
  dialog.setWindowTitle(QStringLiteral("New disc"));
  auto* pName = new QLineEdit(&dialog);
  pName->setObjectName(QStringLiteral("edtNewDiscName"));
  auto* pTitle = new QLineEdit(&dialog);
  pTitle->setObjectName(QStringLiteral("edtNewDiscTitle"));
  pTitle->setMaxLength(12);
  auto* pTracks = new QComboBox(&dialog);
  pTracks->setObjectName(QStringLiteral("cmboNewDiscTracks"));
  // The first item of each box is the default: 80 tracks and one side. The chosen text is turned
  // into a number further down, so the items must stay bare digits.
  pTracks->addItems({QStringLiteral("80"), QStringLiteral("40")});
  auto* pSides = new QComboBox(&dialog);
  pSides->setObjectName(QStringLiteral("cmboNewDiscSides"));
  pSides->addItems({QStringLiteral("1"), QStringLiteral("2")});
  auto* pForm = new QFormLayout(&dialog);
  pForm->addRow(QStringLiteral("Name:"), pName);
  pForm->addRow(QStringLiteral("Title:"), pTitle);
  pForm->addRow(QStringLiteral("Tracks:"), pTracks);
  pForm->addRow(QStringLiteral("Sides:"), pSides);
  if (!RunForm(dialog, pForm)) return;
  zelto::TObjectFiles objFiles(rZelto, FrHost.Context().Messages());
  ShowNewObject(objFiles.NewDisc(Latin1(pName->text()), Latin1(pTitle->text()), pTracks->currentText().toInt(),
                                 pSides->currentText().toInt()));
}

// Null means that making the object failed or was refused, and the window stays as it is. The tree
// is rebuilt first because the new entry has no node to select until then.
void TFileCommands::ShowNewObject(PRZelto_CatalogueEntry pEntry) {
  if (!pEntry) return;
  FrHost.RebuildTree();
  FrHost.ObjectTree().SelectTreeNode(pEntry);
  FrHost.ShowCardState();
}

void TFileCommands::actnNewTapeExecute() {
  TZelto& rZelto = FrHost.Context().Zelto();
  if (!rZelto.CheckWritable()) return;
  TRFileDialogSetup rSetup;
  rSetup.strTitle = QStringLiteral("New tape from files");
  rSetup.strFilter = QStringLiteral("All files (*.*)|*.*");
  // The files are chosen before the name is asked; cancelling either dialog leaves the card
  // unchanged.
  const QStringList aPaths = FfnDialogs().OpenFileNames(rSetup);
  if (aPaths.isEmpty()) return;
  QDialog dialog(&FrHost.DialogParent());
  dialog.setObjectName(QStringLiteral("frmNewTape"));
  dialog.setWindowTitle(QStringLiteral("New tape"));
  auto* pName = new QLineEdit(&dialog);
  pName->setObjectName(QStringLiteral("edtNewTapeName"));
  auto* pForm = new QFormLayout(&dialog);
  pForm->addRow(QStringLiteral("Name:"), pName);
  if (!RunForm(dialog, pForm)) return;
  std::vector<std::string> aFiles;
  for (const QString& strPath : aPaths) aFiles.push_back(QDir::toNativeSeparators(strPath).toStdString());
  TUserMessages& rMessages = FrHost.Context().Messages();
  // The second argument tells that the files are for a tape; PutDroppedFiles passes IsTapeImage in
  // the same place. A null result ends the command before anything is written.
  const auto aNew = zelto::FilesFromPC(aFiles, true, 0, 0, rMessages);
  if (!aNew) return;
  zelto::TObjectFiles objFiles(rZelto, rMessages);
  ShowNewObject(objFiles.NewTape(Latin1(pName->text()), *aNew));
}

// Opens a search window that stays up beside the main window, so the user can open one result
// after another. The index belongs to this class and not to the window, so a later search or a new
// window starts from what was read before.
void TFileCommands::actnFindFilesExecute() {
  auto* pDialog = new QDialog(&FrHost.DialogParent());
  pDialog->setObjectName(QStringLiteral("frmFindFiles"));
  pDialog->setAttribute(Qt::WA_DeleteOnClose);
  pDialog->setWindowTitle(QStringLiteral("Find in discs"));
  auto* pPattern = new QLineEdit(pDialog);
  pPattern->setObjectName(QStringLiteral("edtFindPattern"));
  pPattern->setPlaceholderText(QStringLiteral("File name: * any characters, # one"));
  auto* pFind = new QPushButton(QStringLiteral("&Find"), pDialog);
  pFind->setObjectName(QStringLiteral("btnFind"));
  // As the default button, Find is also pressed by Enter in the pattern field.
  pFind->setDefault(true);
  auto* pFound = new QTableWidget(0, 6, pDialog);
  pFound->setObjectName(QStringLiteral("strnggrdFoundFiles"));
  pFound->setHorizontalHeaderLabels({QStringLiteral("Object"), QStringLiteral("Side"), QStringLiteral("File"),
                                     QStringLiteral("Load"), QStringLiteral("Exec"), QStringLiteral("Length")});
  pFound->setSelectionBehavior(QAbstractItemView::SelectRows);
  pFound->setEditTriggers(QAbstractItemView::NoEditTriggers);
  pFound->verticalHeader()->hide();
  CompactRows(*pFound);
  pFound->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // Found files come in the card's order until the user sorts otherwise; the header's
  // own first order would turn them round.
  pFound->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
  auto* pLayout = new QVBoxLayout(pDialog);
  auto* pRow = new QHBoxLayout;
  pRow->addWidget(pPattern, 1);
  pRow->addWidget(pFind);
  pLayout->addLayout(pRow);
  pLayout->addWidget(pFound, 1);
  // Both lambdas below need the results after this method has returned. They share ownership, so
  // the vector goes when the dialog and its connections do.
  auto aResults = std::make_shared<std::vector<zelto::TRFoundFile>>();
  connect(pFind, &QPushButton::clicked, pDialog, [this, pPattern, pFound, aResults] {
    FrHost.RunCommand([this, pPattern, pFound, aResults] {
      TExplorerContext& rContext = FrHost.Context();
      rContext.Progress().Start("Reading the catalogues of the discs and tapes", true, true);
      const bool lDone = FrIndex.Refresh(rContext.Zelto(), rContext.Progress());
      rContext.Progress().Finish();
      // A refresh that was cancelled or failed leaves the earlier results and their rows as they
      // were, still matching each other.
      if (!lDone) return;
      *aResults = FrIndex.Find(rContext.Zelto(), Latin1(pPattern->text()));
      // With sorting on, a row would move as soon as its sort cell is set, and its remaining cells
      // would land in another row.
      pFound->setSortingEnabled(false);
      pFound->setRowCount(static_cast<int>(aResults->size()));
      for (std::size_t i = 0; i < aResults->size(); ++i) {
        const zelto::TRFoundFile& r = (*aResults)[i];
        const QStringList aCells = {FromLatin1(zelto::EntryName(*r.pEntry)), FromLatin1(r.strSide),
                                    FromLatin1(r.rFile.strName), FromLatin1(zelto::HexText(r.rFile.intLoad, 6)),
                                    FromLatin1(zelto::HexText(r.rFile.intExec, 6)), FromLatin1(zelto::HexText(r.rFile.intLength, 6))};
        for (int c = 0; c < aCells.size(); ++c) {
          auto* pItem = new QTableWidgetItem(aCells[c]);
          // Each cell carries the index into the results, because the row number stops matching
          // after a sort: result 3 moved to row 0 still opens result 3, whichever cell is
          // activated.
          pItem->setData(Qt::UserRole, static_cast<qulonglong>(i));
          pFound->setItem(static_cast<int>(i), c, pItem);
        }
      }
      pFound->setSortingEnabled(true);
      FrHost.ShowCardState();
    });
  });
  connect(pFound, &QTableWidget::itemActivated, pDialog, [this, aResults](QTableWidgetItem* pItem) {
    const std::size_t i = pItem->data(Qt::UserRole).toULongLong();
    // The result is copied into the command, so a new search that replaces the vector cannot
    // change what is being opened.
    if (i < aResults->size()) FrHost.RunCommand([this, r = (*aResults)[i]] { ShowFoundFile(r); });
  });
  pDialog->resize(640, 420);
  pDialog->show();
}

void TFileCommands::ShowFoundFile(const zelto::TRFoundFile& rFound) {
  // The card may have changed since the search: only an entry still listed is shown.
  const auto& aCatalogue = FrHost.Context().Zelto().aCatalogue();
  // The pointer is compared and not followed, since the entry it named may have been removed after
  // the search.
  if (std::find(aCatalogue.begin(), aCatalogue.end(), rFound.pEntry) == aCatalogue.end()) return;
  if (!FrHost.ObjectTree().SelectTreeNode(rFound.pEntry)) return;
  // The tab is the side's index plus one: a match with DFSSideLabel(1) gives tab 2. A side that
  // matches none of the five labels stays on tab 1.
  std::size_t intTab = 1;
  for (std::size_t i = 0; i < 5; ++i)
    if (zelto::DFSSideLabel(i) == rFound.strSide) intTab = i + 1;
  // The order matters: the side's tab comes first, then its file list, and only then can the file
  // be selected by name in that list.
  Details().SetDetailsTab(static_cast<std::uint8_t>(intTab));
  Details().ReloadFiles(rFound.pEntry);
  Details().SelectFile(FromLatin1(rFound.rFile.strName));
  Table().setFocus();
}

// Creates, writes and commits in turn; the first step that fails skips the rest, so true means the
// file was committed. With lReplace false an existing file is refused.
bool TFileCommands::WritePCFile(const QString& strPath, const std::vector<std::uint8_t>& aBytes, bool lReplace) {
  TUserMessages& rMessages = FrHost.Context().Messages();
  zelto::TOutputFile rFile;
  return rFile.Create(QDir::toNativeSeparators(strPath).toStdString(), lReplace,
                      FrHost.Context().Zelto().strDeviceName(), rMessages) &&
         rFile.Write(aBytes.data(), aBytes.size(), rMessages) && rFile.Commit(rMessages);
}

// Writes each selected file and its .inf into a new temporary folder before the drag begins, and
// offers both as file URLs. Null means no drag.
std::unique_ptr<QMimeData> TFileCommands::MakeDragMimeData() {
  // Nothing is read while the card is being changed.
  if (FrHost.Context().lOperationRunning()) return nullptr;
  const PRZelto_CatalogueEntry pEntry = FilesEntry();
  const QStringList aNames = Details().SelectedFileNames();
  if (!pEntry || aNames.isEmpty()) return nullptr;
  TUserMessages& rMessages = FrHost.Context().Messages();
  std::unique_ptr<QTemporaryDir> pFolder = NewDragFolder(rMessages, "files");
  if (!pFolder) return nullptr;
  zelto::TObjectFiles objFiles(FrHost.Context().Zelto(), rMessages);
  QList<QUrl> aUrls;
  for (const QString& strName : aNames) {
    zelto::TRObjectFile rInfo;
    const auto aData = objFiles.Read(*pEntry, Details().strFilesSide(), Latin1(strName), &rInfo);
    // Leaving early destroys the local folder together with the files already written to it; the
    // folder of the previous drag is still held and stays.
    if (!aData) return nullptr;
    const std::string strInf = zelto::InfText(rInfo.strName, rInfo.intLoad, rInfo.intExec, rInfo.lLocked, *aData);
    const QString strPath = pFolder->filePath(PCName(rInfo.strName));
    // A file of the same PC name (a tape may hold two) is refused by the writer: files
    // are read by name, so the second would get the first one's bytes.
    if (!WritePCFile(strPath, *aData, false) ||
        !WritePCFile(strPath + QStringLiteral(".inf"), std::vector<std::uint8_t>(strInf.begin(), strInf.end()), false))
      return nullptr;
    aUrls.append(QUrl::fromLocalFile(strPath));
    aUrls.append(QUrl::fromLocalFile(strPath + QStringLiteral(".inf")));
  }
  // Reading moves the cache window, which the zoomed bar shows.
  FrHost.ShowCardState();
  // The previous drag's folder is deleted here, and the new one is kept because a file manager may
  // copy only after the drag has ended.
  FpDragFolder = std::move(pFolder);
  auto pMime = std::make_unique<QMimeData>();
  pMime->setUrls(aUrls);
  return pMime;
}

// Decides between the table and the window: with a command running, the table hidden or no entry
// shown, the table refuses the drop and it can go to the window instead.
bool TFileCommands::lFileDropAllowed() {
  return !FrHost.Context().lOperationRunning() && !Table().isHidden() && FilesEntry() != nullptr;
}

// The paths are captured by value, so the command does not depend on the caller's list staying
// alive.
void TFileCommands::DropFiles(const QStringList& aPaths) {
  FrHost.RunCommand([this, aPaths] { PutDroppedFiles(aPaths); });
}

void TFileCommands::PutDroppedFiles(const QStringList& aPaths) {
  // Looked up anew when the command runs, and not taken over from the moment the drop was allowed.
  const PRZelto_CatalogueEntry pEntry = FilesEntry();
  if (!pEntry || aPaths.isEmpty()) return;
  TExplorerContext& rContext = FrHost.Context();
  const std::string strSide = Details().strFilesSide();
  std::vector<std::string> aFiles;
  qint64 intTotal = 0;
  for (const QString& strPath : aPaths) {
    aFiles.push_back(QDir::toNativeSeparators(strPath).toStdString());
    // A path that does not exist counts as 0 bytes. The total only decides whether progress is
    // shown; it does not limit what is put.
    intTotal += QFileInfo(strPath).size();
  }
  TNoProgress rNoProgress;
  TProgress& rProgress = intTotal >= kProgressFromBytes ? rContext.Progress() : rNoProgress;
  rProgress.Start("Putting files into " + zelto::WhereText(*pEntry, strSide) + "...", true, true);
  bool lDone = false;
  // UpdateProgress returns true when the user has cancelled. It is asked before the PC files are
  // read and again at 50, before Put; a cancel at either point leaves the object unchanged.
  if (!rProgress.UpdateProgress(0, "")) {
    const auto aNew = zelto::FilesFromPC(aFiles, zelto::IsTapeImage(*pEntry), 0, 0, rContext.Messages());
    if (aNew && !rProgress.UpdateProgress(50, "")) {
      zelto::TObjectFiles objFiles(rContext.Zelto(), rContext.Messages());
      lDone = objFiles.Put(pEntry, strSide, *aNew, zelto::TReplaceFiles::Ask);
    }
  }
  // Reached after success, failure and cancel alike, so a started progress is always finished. The
  // file list is read again only if the files went in.
  rProgress.Finish();
  if (lDone)
    AfterChange(pEntry);
  else
    FrHost.ShowCardState();
}
