#pragma once
// frmAddFile, "ZeltoExplorer - Add objects": the pending objects of the add list, one
// row each, whose kind, name and squash flag the user corrects before OK writes them
// all to the card in one import. The opener fills the list (AddPaths or SetAddList),
// runs exec() and, after OK, reads ImportResult().

#include <QDialog>
#include <QStringList>
#include <vector>

#include "core/add/ImportObjects.h"
#include "core/add/RawCatalogueEntry.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class QFrame;
class TAddListModel;
class TObjectIconList;
class TProgress;
class TUserMessages;
class TZelto;
class TZeltoExplorerSettings;

class TfrmAddFile final : public QDialog {
  Q_OBJECT

 public:
  TfrmAddFile(TZelto& objZelto, const TZeltoExplorerSettings& rSettings, TUserMessages& rMessages, TProgress& rProgress,
              const TObjectIconList* pIcons = nullptr, QWidget* pParent = nullptr);
  ~TfrmAddFile() override;

  // Entries the opener hands over: unanalysed ones are analysed when the dialog opens,
  // analysed ones (a restore's) pass as they are.
  void SetAddList(TAddList aAddList);
  // Files and folders to add, walked as dropped files are.
  void AddPaths(const QStringList& aPaths);
  const TAddList& AddList() const { return FaAddList; }
  // What the import on OK did; empty before an import.
  const zelto::TImportResult& ImportResult() const { return FrImportResult; }
  bool lImporting() const { return FlImporting; }

 protected:
  // Each showing analyses what is pending and shows the first row.
  void showEvent(QShowEvent* pEvent) override;
  void reject() override;
  void closeEvent(QCloseEvent* pEvent) override;
  void dragEnterEvent(QDragEnterEvent* pEvent) override;
  void dragMoveEvent(QDragMoveEvent* pEvent) override;
  void dropEvent(QDropEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

 private:
  void CreateControls();
  QWidget* CreateFilingsystemPage();
  QWidget* CreateDiscTapePage();
  void PrepareShowing();

  bool ShowRow(int a);
  void StoreRow(int i);
  void RemoveRow(int a);
  bool CheckObjectName();
  void AddFileByDialog();
  // Accepts a drag or drop of local files as a copy; false (ignored) for anything else.
  bool TakeFileDrop(QDropEvent* pEvent);
  void AddDroppedPaths(const QStringList& aPaths);
  void SetSquashForAll(bool lValue);
  void SelectFilingSystem(std::uint8_t intUnpatched, std::uint8_t intPatched);
  void UpdateSpaceTotals();
  void RefreshGrid();
  void RefreshGridRow(int i);
  void SetGridRow(int i);
  void EnableBulkButtons(bool lEnabled);
  void LockForImport(bool lLocked);
  TRZelto_RawCatalogueEntry* CurrentEntry();
  std::string ThousandsSeparator() const;

  void strnggrdObjectsRowChanged(int intRow);
  void strnggrdObjectsContextMenu(const QPoint& rPos);
  void edtZeltoNameChange(const QString& strText);
  void pgctrlObjecttypeChange(int intPage);
  void chkbxPatchedClick(bool lChecked);
  void rdbtnDiscKindClick(std::uint8_t intSubtype);
  void chkbxSquashClick(bool lChecked);
  void btnSquashAllClick();
  void btnExpandAllClick();
  void btbtnOKClick();

  TZelto& FobjZelto;
  const TZeltoExplorerSettings& FrSettings;
  TUserMessages& FrMessages;
  TProgress& FrProgress;
  TAddList FaAddList;
  zelto::TImportResult FrImportResult;
  int intCurrentRow = -1;
  bool FlLoading = false;    // ShowRow sets the controls: their handlers stay quiet
  QString FstrShownName;     // the name box as ShowRow filled it: a row is renamed only when it differs
  bool FlImporting = false;  // the import holds the list: nothing may change it or close the dialog

  TAddListModel* FpModel = nullptr;
  QTableView* strnggrdObjects = nullptr;
  QMenu* mnuAddFile = nullptr;
  QAction* mnuAddFileToList = nullptr;
  QAction* mnuRemoveFileFromList = nullptr;
  QPushButton* btnSquashAll = nullptr;
  QPushButton* btnExpandAll = nullptr;
  QGroupBox* grpbxDetails = nullptr;
  QLabel* lblFilenameTxt = nullptr;
  QLabel* lblFilesizeTxt = nullptr;
  QLineEdit* edtZeltoName = nullptr;
  QTabWidget* pgctrlObjecttype = nullptr;
  QCheckBox* chkbxPatched = nullptr;
  std::vector<QRadioButton*> FaRomButtons;  // in the order of the release table
  QButtonGroup* FpRomGroup = nullptr;
  QRadioButton* rdbtnDFS = nullptr;
  QRadioButton* rdbtnADFS = nullptr;
  QRadioButton* rdbtnTAPE = nullptr;
  QCheckBox* chkbxSquash = nullptr;
  QFrame* pnlNeeded = nullptr;
  QLabel* lblNeeded = nullptr;
  QFrame* pnlFree = nullptr;
  QLabel* lblFree = nullptr;
  QPushButton* btbtnOK = nullptr;
  QPushButton* btbtnCancel = nullptr;
};
